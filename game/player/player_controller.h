#pragma once
// PlayerController: the one-finger throw. While the pointer is held, time eases into slow
// motion and the chef is locked onto the shuriken; on release the shuriken gets the drag
// velocity and a spin about the view axis, and a fast throw frees the chef. Every press
// re-locks and every release re-throws from wherever the shuriken is. It caps the
// shuriken's spin every frame and shows the knife model the knife upgrade selects. Acts
// only while InGame, and ignores presses that went down on an interface button. The fixed
// physics step follows the time scale (timeScale / 60), so physics keeps 60 steps per real
// second in slow motion.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "framework/audio/sound_asset.h"
#include "game/character/character_visuals.h"
#include "game/core/dependency_behaviour.h"
#include "game/upgrades/upgrade_so.h"
#include "platform/physics/rigid_body.h"

class PlayerController : public ServiceDependencyBehaviour<PlayerController> {
    KESTREL_CLASS(PlayerController, ServiceDependencyBehaviour<PlayerController>)
public:
    static void Reflect(TypeBuilder<PlayerController>& t);

    // Spin of the shuriken is capped to this length, radians per second.
    static constexpr float kMaxSpin = 30.f;
    // A release slower than this (units per second) throws nothing.
    static constexpr float kMinThrowSpeed = 0.1f;

    // The drag from the press point, in world units (read by the aim arrow).
    [[nodiscard]] glm::vec3 GetArrowDirection() const;
    [[nodiscard]] platform::RigidBody* GetShurikenRigid() const { return shurikenRigid.get(); }
    // Between press and release.
    [[nodiscard]] bool isAiming() const { return m_isAiming; }
    // The velocity a release would give now: drag x speed, capped at maxMagnitude (z is 0).
    [[nodiscard]] glm::vec3 GetPotentialVelocity() const;
    // Shows exactly the knife at the knife upgrade's integer value (none when out of range).
    void UpgradeKnife();

    void onCreated() override;
    void onDestroyed() override;
    void onFrame() override;
    // A slow-motion or normal time scale that is not positive would stop time for good:
    // it is reported and raised to kMinTimeScale.
    void onValuesEdited() override;

    static constexpr float kMinTimeScale = 0.01f;

    Ref<platform::RigidBody> shurikenRigid;
    Ref<CharacterVisuals> visuals;         // may be empty: then no chef lock or unlock
    float ragdollUnlockVelocity = 3.f;     // throw speed (units/s) above which the chef is freed
    float speed = 20.f;                    // drag (world units) to velocity (units/s)
    float maxMagnitude = 20.f;             // largest throw speed, units/s
    float smoothTime = 5.f;                // time-scale smoothing factor (x scaled frame time)
    glm::vec2 timeScaleMinMax{0.1f, 1.f};  // x: while held (slow motion), y: otherwise
    std::vector<Ref<SceneObject>> knifes;  // exactly the one at the knife level is shown
    Ref<UpgradeSO> knifeUpgrade;
    Ref<SoundAsset> throwSound;

protected:
    bool m_isAiming = false;
    float timeScaleVel = 0.f;
    static constexpr float baseFixedTimeStep = 1.f / 60.f;  // physics step at time scale 1
};
