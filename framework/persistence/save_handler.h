#pragma once
// SaveHandler: the persistent owner of the JSON save game.
#include "framework/core/persistent_behaviour.h"

class SaveHandler : public PersistentBehaviour<SaveHandler> {
    KESTREL_CLASS(SaveHandler, PersistentBehaviour<SaveHandler>)
public:
    static void Reflect(TypeBuilder<SaveHandler>&) {}
};
