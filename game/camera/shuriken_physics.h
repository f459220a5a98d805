#pragma once
// ShurikenPhysics: on the shuriken; a collision with an object tagged "Wall" gives one smoke
// puff at the first contact point (turned to the contact normal), the wall-hit sound and
// one short vibration. Other collisions do nothing.
#include "framework/audio/sound_asset.h"
#include "game/core/dependency_behaviour.h"

namespace platform {
struct Collision;
}

class ShurikenPhysics : public DependencyBehaviour {
    KESTREL_CLASS(ShurikenPhysics, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<ShurikenPhysics>& t);

    void onCollisionContact(const platform::Collision& collision) override;

    Ref<SoundAsset> wallHitSound;
};
