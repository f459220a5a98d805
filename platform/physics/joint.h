#pragma once
// Joints between the body on the joint's own object and `connectedBody` (or a fixed point
// in the world when that is empty). `anchor` and `axis` are in the own object's local space;
// the pose of both bodies when the joint is first built is its rest pose. Angles in degrees.
// A joint waits, inert, while either body is not in the physics world.
#include <memory>

#include <glm/vec3.hpp>

#include "platform/scene/game_component.h"

namespace platform {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct JointState;
}

class Joint : public GameComponent {
    KESTREL_CLASS(Joint, GameComponent)
public:
    static void Reflect(TypeBuilder<Joint>& t) {
        t.abstract();
        t.field("connectedBody", &Joint::connectedBody);
        t.field("anchor", &Joint::anchor);
        t.field("axis", &Joint::axis);
        t.field("enableCollision", &Joint::enableCollision);
        t.field("errorCorrection", &Joint::errorCorrection);
        t.field("solverIterations", &Joint::solverIterations);
    }

    Joint();
    ~Joint() override;

    Ref<RigidBody> connectedBody;
    glm::vec3 anchor{0.f};
    glm::vec3 axis{1.f, 0.f, 0.f};
    // Whether the two connected bodies collide with each other.
    bool enableCollision = false;
    // Fraction of the socket's separation removed in each physics step, 0.05..1 (clamped).
    // The default is soft; near 1 a body hanging from a fast-moving kinematic anchor stays on
    // it (a lower value lets it trail behind by about speed x step / errorCorrection).
    float errorCorrection = 0.2f;
    // Solver passes over this joint in each step; 0 takes the world's (10). A chain of bodies
    // pulled hard (a ragdoll whirled round its anchor) stretches less with more.
    int solverIterations = 0;

    // The body on this object, or null.
    [[nodiscard]] RigidBody* body() const;
    // The constraint exists in the physics world now.
    [[nodiscard]] bool isBuilt() const;
    // Rebuilds the joint, taking the current poses as the rest pose, before the next step.
    // Call after changing fields from code.
    void Refresh();

    void onEnabled() override;
    void onDisabled() override;
    void onValuesEdited() override;

protected:
    [[nodiscard]] physics_detail::JointState* state() const { return m_state.get(); }

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_physics = nullptr;
    std::unique_ptr<physics_detail::JointState> m_state;
};

// Ball and socket with a swing cone and a twist range, for ragdoll limbs. `axis` is the twist
// axis; `swingAxis` the axis of the first swing limit (made perpendicular to `axis`).
class CharacterJoint : public Joint {
    KESTREL_CLASS(CharacterJoint, Joint)
public:
    static void Reflect(TypeBuilder<CharacterJoint>& t) {
        t.field("swingAxis", &CharacterJoint::swingAxis);
        t.field("lowTwistLimit", &CharacterJoint::lowTwistLimit);
        t.field("highTwistLimit", &CharacterJoint::highTwistLimit);
        t.field("swing1Limit", &CharacterJoint::swing1Limit);
        t.field("swing2Limit", &CharacterJoint::swing2Limit);
    }
    glm::vec3 swingAxis{0.f, 1.f, 0.f};
    float lowTwistLimit = -20.f;   // degrees
    float highTwistLimit = 70.f;   // degrees
    float swing1Limit = 40.f;      // degrees about swingAxis
    float swing2Limit = 40.f;      // degrees about axis x swingAxis
};

// A hinge about `axis` through `anchor`, optionally limited to [minLimit, maxLimit].
class HingeJoint : public Joint {
    KESTREL_CLASS(HingeJoint, Joint)
public:
    static void Reflect(TypeBuilder<HingeJoint>& t) {
        t.field("useLimits", &HingeJoint::useLimits);
        t.field("minLimit", &HingeJoint::minLimit);
        t.field("maxLimit", &HingeJoint::maxLimit);
    }
    bool useLimits = false;
    float minLimit = -45.f;  // degrees
    float maxLimit = 45.f;   // degrees
    // Current angle from the rest pose, degrees; 0 when not built.
    [[nodiscard]] float angle() const;
};

}  // namespace platform
