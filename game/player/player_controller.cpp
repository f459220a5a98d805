/*
 * Turns pointer input into throws and slow motion. Each frame in play caps the shuriken's spin,
 * eases the time scale, then handles a press and after it a release, so a tap within one frame
 * passes through both. The throw uses GetPotentialVelocity, which scales and caps the drag from
 * GetArrowDirection. Apart from that, the knife models follow the upgrade through a callback added
 * at creation and removed at destruction.
 */
#include "game/player/player_controller.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "framework/audio/sound_manager.h"
#include "framework/input/user_input.h"
#include "game/core/required_references.h"
#include "game/core/smooth_damp.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"

void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.field("shurikenRigid", &PlayerController::shurikenRigid);
    t.field("visuals", &PlayerController::visuals);
    t.field("ragdollUnlockVelocity", &PlayerController::ragdollUnlockVelocity);
    t.field("speed", &PlayerController::speed);
    t.field("maxMagnitude", &PlayerController::maxMagnitude);
    t.field("smoothTime", &PlayerController::smoothTime);
    t.field("timeScaleMinMax", &PlayerController::timeScaleMinMax);
    t.field("knifes", &PlayerController::knifes);
    t.field("knifeUpgrade", &PlayerController::knifeUpgrade);
    t.field("throwSound", &PlayerController::throwSound);
    t.method("UpgradeKnife", &PlayerController::UpgradeKnife);
}

glm::vec3 PlayerController::GetArrowDirection() const {
    UserInput* input = UserInput::Instance();
    // Written as "not greater than zero" so that a NaN scale is rejected too; the result is then
    // no drag.
    if (!input || !(input->GetPPU() > 0.f)) return glm::vec3(0.f);
    return input->GetMouseDeltaWithPPU();
}

glm::vec3 PlayerController::GetPotentialVelocity() const {
    glm::vec3 v = GetArrowDirection() * speed;
    // Depth is cleared before the cap, so it takes no share of the allowed speed.
    v.z = 0.f;
    // A drag of (0.9, 1.2) at speed 20 gives (18, 24), length 30, which is cut to (12, 16). A zero
    // drag never reaches normalize, which would divide by zero.
    if (glm::dot(v, v) > maxMagnitude * maxMagnitude) v = glm::normalize(v) * maxMagnitude;
    return v;
}

void PlayerController::UpgradeKnife() {
    // Without an upgrade the index is 0. Empty entries in the list are skipped but still hold
    // their index.
    const int k = knifeUpgrade ? knifeUpgrade->IntValue() : 0;
    for (std::size_t i = 0; i < knifes.size(); ++i)
        if (SceneObject* knife = knifes[i].get()) knife->SetActive(static_cast<int>(i) == k);
}

void PlayerController::onCreated() {
    ServiceDependencyBehaviour<PlayerController>::onCreated();
    CheckRequiredReferences(*this, {{"shurikenRigid", static_cast<bool>(shurikenRigid)}},
                            "nothing is thrown");
    if (!knifeUpgrade)
        CheckRequiredReferences(*this, {{"knifeUpgrade", false}}, "the first knife is shown");
    // Shows the current knife straight away; the callback below covers later upgrades.
    UpgradeKnife();
    if (UpgradeSO* upgrade = knifeUpgrade.get())
        upgrade->OnUpgrade.Add(this, &PlayerController::UpgradeKnife);
}

void PlayerController::onDestroyed() {
    // Undoes the Add from onCreated, so the upgrade keeps no callback to a destroyed controller.
    if (UpgradeSO* upgrade = knifeUpgrade.get())
        upgrade->OnUpgrade.Remove(this, &PlayerController::UpgradeKnife);
}

void PlayerController::onValuesEdited() {
    // Pointers let one loop correct both values in place.
    for (float* scale : {&timeScaleMinMax.x, &timeScaleMinMax.y}) {
        if (*scale >= kMinTimeScale) continue;
        LogError(ContentMessage(*this, "timeScaleMinMax ") +
                     std::to_string(*scale) + " would stop time; raised to " +
                     std::to_string(kMinTimeScale),
                 this);
        *scale = kMinTimeScale;
    }
}

void PlayerController::onFrame() {
    GameManager* gm = gameManager.get();
    // Outside play this returns before anything is changed, including the time scale and the
    // aiming flag.
    if (!gm || gm->CurrentGameState() != GameState::InGame) return;
    World& world = this->world();
    // A press that went down on a button belongs to the interface, from press to release.
    const platform::InputSystem* input =
        platform::UiTookPointerPress(world) ? nullptr : world.FindSystem<platform::InputSystem>();
    const bool held = input && input->PointerHeld();

    if (platform::RigidBody* rb = shurikenRigid.get()) {
        const glm::vec3 spin = rb->angularVelocity();
        // Only the length is cut and the axis kept: a spin of -45 about z becomes -30.
        if (glm::dot(spin, spin) > kMaxSpin * kMaxSpin)
            rb->SetAngularVelocity(glm::normalize(spin) * kMaxSpin);
    }

    platform::FrameClock& clock = world.clock();
    const float dt = clock.deltaTime();
    const float target = held ? timeScaleMinMax.x : timeScaleMinMax.y;
    const float scale =
        SmoothDamp(clock.timeScale(), target, timeScaleVel, smoothTime * dt, kNoSpeedLimit, dt);
    clock.SetTimeScale(scale);
    // At scale 0.1 the step is 0.1/60 s, and one real second holds 0.1 s of game time, so 60 steps
    // still fit.
    clock.SetFixedDeltaTime(scale * baseFixedTimeStep);

    if (input && input->PointerDown()) {
        m_isAiming = true;
        if (CharacterVisuals* v = visuals.get()) v->Lock();
    }
    if (input && input->PointerUp()) {
        // A press and release in one frame is a tap: there is no drag to throw with (the
        // pointer reader records the new press point only after this hook).
        const glm::vec3 v = input->PointerDown() ? glm::vec3(0.f) : GetPotentialVelocity();
        const float s = glm::length(v);
        if (s > kMinThrowSpeed) {
            if (platform::RigidBody* rb = shurikenRigid.get()) {
                // The velocity is replaced, not added to, so earlier motion does not bend the
                // throw.
                rb->SetVelocity(v);
                // The range stays within kMaxSpin, so the cap does not cut a fresh throw's spin.
                rb->SetAngularVelocity(glm::vec3(0.f, 0.f, -platform::Random::Range(20.f, 30.f)));
                SoundManager::PlayOnce(throwSound.get());
                ++GameReport::Counters().throws;
            }
        }
        m_isAiming = false;
        // At the default 3, a release at speed 2 throws the shuriken but leaves the chef locked,
        // as does a tap, whose speed is 0.
        if (s > ragdollUnlockVelocity)
            if (CharacterVisuals* vis = visuals.get()) vis->Unlock();
    }
}
