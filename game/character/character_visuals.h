#pragma once
// CharacterVisuals: the chef ragdoll hanging from the shuriken. Lock re-attaches it to the
// shuriken after a short delay (teleport with sparkles, bodies frozen for the jump); Unlock
// hands its anchor to a free body so that it flies and dangles on its own.
#include "game/core/dependency_behaviour.h"

class CharacterVisuals : public DependencyBehaviour {
    KESTREL_CLASS(CharacterVisuals, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<CharacterVisuals>& t);

    // Requests a (re)attachment of the chef to the shuriken.
    void Lock();
    // Frees the chef; ignored while a lock is pending.
    void Unlock();
};
