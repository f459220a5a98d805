#pragma once
// CharacterVisuals: the chef ragdoll hanging from the shuriken. Lock re-attaches it: after a
// short delay of game time the ragdoll's bodies are frozen (kinematic), the ragdoll is
// teleported onto the shuriken with a trail of sparkles from where its anchor was, and the
// bodies are released again at the end of the following frame, so the jump never strains
// the joints. A jump of kSparkleDistance or more also puts the chef back in the pose he
// hangs in, so no limb lands inside a wall or the floor. Unlock hands the anchor to a free body
// that starts with a small upward push, so the chef stays behind and dangles on its own. The throw
// controller locks on every press and unlocks after a fast throw; start-up attaches at once (delay
// 0, no sound). The chef's limbs never collide with the shuriken he hangs from (they still meet
// walls and pieces).
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "framework/audio/sound_asset.h"
#include "game/character/replicate_transform.h"
#include "game/core/dependency_behaviour.h"
#include "platform/physics/rigid_body.h"

class PlayerController;

class CharacterVisuals : public DependencyBehaviour {
    KESTREL_CLASS(CharacterVisuals, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<CharacterVisuals>& t);

    // Requests a (re)attachment of the chef to the shuriken after teleportDelay. A lock still
    // pending is told to hurry: it finishes its steps at once, without sparkles.
    void Lock();
    // Frees the chef at once; ignored while a lock started by Lock is pending.
    void Unlock();
    // A lock started by Lock has not finished yet.
    [[nodiscard]] bool IsLockPending() const;
    // The chef follows the shuriken (attached) rather than the free body.
    [[nodiscard]] bool IsAttached() const { return m_attached; }
    // The ragdoll's bodies, hierarchy order (the root first); filled at onStarted.
    [[nodiscard]] const std::vector<Ref<platform::RigidBody>>& RagdollBodies() const {
        return ragdollRigidbodies;
    }

    void onStarted() override;

    // Teleports shorter than this (world units) show no sparkles and keep the chef's pose.
    static constexpr float kSparkleDistance = 0.25f;

    Ref<PlayerController> playerController;
    Ref<platform::RigidBody> rootRagdollRigid;      // root of the ragdoll hierarchy
    Ref<platform::RigidBody> ragdollFreeMoveRigid;  // what the anchor follows once freed
    Ref<platform::RigidBody> stabilizer;            // the anchor the ragdoll hangs from
    float teleportDelay = 0.01f;                    // seconds of game time before a lock acts
    Ref<ReplicateTransformTo> chefReplicate;        // keeps the chef's container on it while free
    Ref<ReplicateTransformTo> stabilizeReplicate;   // moves the anchor
    Ref<SoundAsset> appearSound;                    // a lock completed during play

private:
    // Cancelling tells that lock's routine to hurry (it still runs its steps).
    struct CancelSource {
        bool cancelled = false;
    };

    FrameTask LockRoutine(std::shared_ptr<CancelSource> cancel, float delay);
    void PlaySparkles(glm::vec3 prev, glm::vec3 curr);
    void SetRagdollKinematic(bool kinematic);
    // The chef hangs from the shuriken's centre: his limbs and the shuriken never collide.
    void IgnoreShurikenCollisions();
    [[nodiscard]] Transform* ShurikenTransform() const;
    // The references every lock and unlock needs; reported once when missing.
    [[nodiscard]] bool Ready();

    // The pose the chef hangs in, as authored: each body's local pose under its parent.
    struct RestPose {
        Ref<Transform> transform;
        glm::vec3 localPosition;
        glm::quat localRotation;
    };
    void RestoreRestPose();

    platform::TaskHandle lockCoro;
    std::vector<RestPose> m_restPose;
    std::shared_ptr<CancelSource> cancelToken;
    std::vector<Ref<platform::RigidBody>> ragdollRigidbodies;
    bool m_attached = false;
    bool m_checked = false, m_ready = false;
};
