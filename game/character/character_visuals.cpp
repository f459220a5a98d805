/*
 * Switches the chef ragdoll between hanging from the shuriken and dangling from a free body by
 * changing what stabilizeReplicate follows. onStarted records the bodies and their local poses,
 * then starts a first LockRoutine without delay; Lock starts later ones, and Unlock switches over
 * at once. Each routine shares a CancelSource with cancelToken, which Lock flags when a newer
 * request overtakes a pending one. The start-up attachment, Lock and Unlock all pass Ready first.
 */
#include "game/character/character_visuals.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "framework/audio/sound_manager.h"
#include "framework/utilities/frame_task_extensions.h"
#include "game/core/required_references.h"
#include "game/flow/game_manager.h"
#include "game/player/player_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

void CharacterVisuals::Reflect(TypeBuilder<CharacterVisuals>& t) {
    t.field("playerController", &CharacterVisuals::playerController);
    t.field("rootRagdollRigid", &CharacterVisuals::rootRagdollRigid);
    t.field("ragdollFreeMoveRigid", &CharacterVisuals::ragdollFreeMoveRigid);
    t.field("stabilizer", &CharacterVisuals::stabilizer);
    t.field("teleportDelay", &CharacterVisuals::teleportDelay);
    t.field("chefReplicate", &CharacterVisuals::chefReplicate);
    t.field("stabilizeReplicate", &CharacterVisuals::stabilizeReplicate);
    t.field("appearSound", &CharacterVisuals::appearSound);
    t.method("Lock", &CharacterVisuals::Lock);
    t.method("Unlock", &CharacterVisuals::Unlock);
}

// The first call decides for the component's lifetime: a reference filled in later does not turn a
// failed check into a success, and the error is logged once. The player controller counts as
// present when it can also supply the shuriken's body.
bool CharacterVisuals::Ready() {
    if (m_checked) return m_ready;
    m_checked = true;
    m_ready = CheckRequiredReferences(
        *this,
        {{"playerController", playerController && playerController->GetShurikenRigid()},
         {"rootRagdollRigid", static_cast<bool>(rootRagdollRigid)},
         {"ragdollFreeMoveRigid", static_cast<bool>(ragdollFreeMoveRigid)},
         {"stabilizer", static_cast<bool>(stabilizer)},
         {"chefReplicate", static_cast<bool>(chefReplicate)},
         {"stabilizeReplicate", static_cast<bool>(stabilizeReplicate)}},
        "the chef is neither locked nor unlocked");
    return m_ready;
}

// Looked up afresh on every call and null when the controller or its body is gone, so callers must
// test the result.
Transform* CharacterVisuals::ShurikenTransform() const {
    PlayerController* pc = playerController.get();
    platform::RigidBody* rb = pc ? pc->GetShurikenRigid() : nullptr;
    return rb ? &rb->transform() : nullptr;
}

bool CharacterVisuals::IsLockPending() const {
    // A routine that ended without finishing (its object was deactivated) no longer blocks.
    return lockCoro.valid() && world().tasks().IsRunning(lockCoro);
}

// The poses are taken before the first lock can move anything, so they hold the authored pose.
// Bodies that are inactive or disabled now are left out, and later freezing and pose restoring
// pass them by.
void CharacterVisuals::onStarted() {
    ragdollRigidbodies.clear();
    m_restPose.clear();
    if (platform::RigidBody* root = rootRagdollRigid.get())
        for (platform::RigidBody* rb :
             root->sceneObject().GetComponentsInChildren<platform::RigidBody>())
            if (rb->isActiveAndEnabled()) {
                ragdollRigidbodies.emplace_back(rb);
                Transform& t = rb->transform();
                m_restPose.push_back({&t, t.localPosition(), t.localRotation()});
            }
    if (!Ready()) return;
    IgnoreShurikenCollisions();
    cancelToken = std::make_shared<CancelSource>();
    // The handle is not kept in lockCoro, so IsLockPending does not report this start-up lock and
    // Unlock is not held back by it.
    StartTask(LockRoutine(cancelToken, 0.f));
}

void CharacterVisuals::Lock() {
    if (!Ready()) return;
    // Flags the older routine's own token before a new one replaces it; the routine holds a shared
    // pointer, so it can still read the flag afterwards.
    if (IsLockPending() && cancelToken) cancelToken->cancelled = true;
    cancelToken = std::make_shared<CancelSource>();
    lockCoro = StartTask(LockRoutine(cancelToken, teleportDelay));
}

void CharacterVisuals::Unlock() {
    if (IsLockPending() || !Ready()) return;
    stabilizeReplicate->position = false;
    const glm::vec3 anchor = stabilizer->position();
    // The free body is brought to the anchor before it becomes the source, so the anchor does not
    // jump when the chef is let go.
    ragdollFreeMoveRigid->SetPosition(anchor);
    ragdollFreeMoveRigid->SetVelocity(glm::vec3(0.f, 1.f, 0.f));
    stabilizeReplicate->source = &ragdollFreeMoveRigid->transform();
    // The constant offset is meant for hanging from the shuriken; without it the anchor sits on
    // the free body itself.
    stabilizeReplicate->ignoreConstantOffset = true;
    stabilizeReplicate->position = true;
    chefReplicate->position = true;
    m_attached = false;
}

// Switches collisions off pair by pair, so 10 limb colliders and 2 on the shuriken take 20 calls.
// Colliders added after start-up are not covered. Needs Ready to have succeeded, because
// playerController and rootRagdollRigid are used untested.
void CharacterVisuals::IgnoreShurikenCollisions() {
    auto* physics = world().FindSystem<platform::PhysicsWorld>();
    platform::RigidBody* shuriken = playerController->GetShurikenRigid();
    if (!physics || !shuriken) return;
    const auto blades = shuriken->sceneObject().GetComponentsInChildren<platform::Collider>(true);
    for (platform::Collider* limb :
         rootRagdollRigid->sceneObject().GetComponentsInChildren<platform::Collider>(true))
        for (platform::Collider* blade : blades) physics->IgnoreCollision(*limb, *blade);
}

void CharacterVisuals::SetRagdollKinematic(bool kinematic) {
    for (const auto& body : ragdollRigidbodies)
        if (platform::RigidBody* rb = body.get()) rb->SetKinematic(kinematic);
}

// Runs in stages spread over frames: wait, freeze, teleport, hold, release. Both parameters are
// taken by value because the coroutine outlives the call that started it.
FrameTask CharacterVisuals::LockRoutine(std::shared_ptr<CancelSource> cancel, float delay) {
    // The delay runs on game time, so in slow motion it lasts several frames; a newer lock
    // cuts it short.
    float timer = 0.f;
    const platform::FrameClock& clock = world().clock();
    // A named awaiter: g++ 12 destroys a temporary one twice when it is ready at once.
    const platform::WaitUntilTrue delayOver{[&timer, &cancel, &clock, delay] {
        // Added up at every check: with a delay of 0.01 and scaled steps of 0.004 the sum reaches
        // 0.012 at the third check and the wait ends. A delay of 0 ends at the first.
        timer += clock.deltaTime();
        return timer >= delay || cancel->cancelled;
    }};
    co_await delayOver;

    // Frozen for the jump: the bodies follow their transforms instead of the joints.
    SetRagdollKinematic(true);
    co_await platform::NextFrame{};

    // Tested again after the waits, since objects may have been destroyed meanwhile; the teleport
    // is then skipped but the release below still runs.
    Transform* shuriken = ShurikenTransform();
    if (shuriken && stabilizeReplicate && rootRagdollRigid && chefReplicate) {
        // The container must stop following the ragdoll before the ragdoll is moved.
        chefReplicate->position = false;
        stabilizeReplicate->source = shuriken;
        stabilizeReplicate->position = true;
        stabilizeReplicate->ignoreConstantOffset = false;
        const glm::vec3 target = shuriken->position() + stabilizeReplicate->constantOffset;
        // Without a stabilizer the distance becomes 0, which counts as a short jump and keeps the
        // current pose.
        const glm::vec3 from = stabilizer ? stabilizer->position() : target;
        // Must come before the root is placed: the root's own local position is among the saved
        // poses and would undo the teleport.
        if (glm::distance(from, target) >= kSparkleDistance) RestoreRestPose();
        rootRagdollRigid->transform().SetPosition(target);
        m_attached = true;
        if (!cancel->cancelled && stabilizer) PlaySparkles(from, target);
    }
    // The anchor catches up in its replicator's onFrame, so the bodies stay kinematic until the
    // end of the next frame and the joints do not pull across the gap.
    co_await platform::NextFrame{};
    co_await platform::EndOfFrame{};

    SetRagdollKinematic(false);
    lockCoro = {};
    GameManager* gm = gameManager.get();
    // A lock that completes in any other game state is silent.
    if (gm && gm->CurrentGameState() == GameState::InGame)
        SoundManager::PlayOnce(appearSound.get());
}

// The poses are relative to each parent, so the limbs keep their arrangement wherever the root is
// placed next.
void CharacterVisuals::RestoreRestPose() {
    for (const RestPose& p : m_restPose)
        if (Transform* t = p.transform.get()) {
            t->SetLocalPosition(p.localPosition);
            t->SetLocalRotation(p.localRotation);
        }
}

void CharacterVisuals::PlaySparkles(glm::vec3 prev, glm::vec3 curr) {
    const float d = glm::distance(prev, curr);
    // Besides hiding short jumps, this keeps d above zero for the division below.
    if (d < kSparkleDistance) return;
    GameManager* gm = gameManager.get();
    if (!gm) return;
    platform::ParticleSystem* line = gm->teleportLinePfxFactory.Next().get();
    platform::ParticleSystem* star = gm->teleportStarPfxFactory.Next().get();
    if (line) {
        Transform& t = line->transform();
        // Centres the line on the jump with its +Y axis along it, and d becomes its Y scale. A
        // jump from (0, 0, 0) to (0, 0, 4) gives the centre (0, 0, 2) and the scale (0.75, 4, 1).
        t.SetPositionAndRotation((prev + curr) * 0.5f,
                                 glm::quat(glm::vec3(0.f, 1.f, 0.f), (curr - prev) / d));
        line->SetShapeScale(glm::vec3(0.75f, d, 1.f));
        line->Stop();
        line->Play();
    }
    if (star) {
        star->transform().SetPosition(prev);
        star->Stop();
        star->Play();
        Ref<platform::ParticleSystem> again(star);
        // The same star system bursts at the start now and at the destination a frame later. The
        // callback holds a Ref and tests it, because the system may be gone by then.
        GameComponentExtensions::WaitForFrame(*this, [again, curr] {
            if (platform::ParticleSystem* s = again.get()) {
                s->transform().SetPosition(curr);
                s->Stop();
                s->Play();
            }
        });
    }
}
