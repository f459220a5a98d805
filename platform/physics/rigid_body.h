#pragma once
// RigidBody: makes its object (and the colliders on it and on descendants without a body of
// their own) a simulated body. A dynamic body drives its transform after each physics step;
// moving the transform from code teleports it. A kinematic body is moved only by code: it
// follows its transform at each step and pushes dynamic bodies, but no force moves it.
// Setters take effect at once. Small fast bodies get continuous collision detection, so
// they neither tunnel through thin solids nor skip thin triggers.
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/contact.h"
#include "platform/scene/game_component.h"

namespace platform {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
}

class RigidBody : public GameComponent {
    KESTREL_CLASS(RigidBody, GameComponent)
public:
    static void Reflect(TypeBuilder<RigidBody>& t) {
        t.field("mass", &RigidBody::m_mass);
        t.field("drag", &RigidBody::m_drag);
        t.field("angularDrag", &RigidBody::m_angularDrag);
        t.field("useGravity", &RigidBody::m_useGravity);
        t.field("isKinematic", &RigidBody::m_isKinematic);
        t.field("continuousCollision", &RigidBody::m_continuous);
        t.field("linearFactor", &RigidBody::m_linearFactor);
        t.field("angularFactor", &RigidBody::m_angularFactor);
    }

    RigidBody();
    ~RigidBody() override;

    // Kilograms; values below 1e-4 are raised to 1e-4.
    [[nodiscard]] float mass() const { return m_mass; }
    void SetMass(float kg);
    // Linear damping rate per second: without other forces the velocity decays as exp(-drag t).
    [[nodiscard]] float drag() const { return m_drag; }
    void SetDrag(float perSecond);
    // Angular damping rate per second, as drag.
    [[nodiscard]] float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float perSecond);
    [[nodiscard]] bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool on);
    // Making a body kinematic stops it; a velocity set while kinematic is applied when it
    // becomes dynamic again, from the pose its transform has then.
    [[nodiscard]] bool isKinematic() const { return m_isKinematic; }
    void SetKinematic(bool kinematic);
    [[nodiscard]] bool continuousCollision() const { return m_continuous; }
    void SetContinuousCollision(bool on);
    // Per world axis, the share of motion the body takes: 1 free, 0 held on that axis
    // ((1, 1, 0) keeps a body in its plane, whatever joints and contacts push). Velocities
    // set from code are scaled by it too. Angular: the same for rotation about each axis.
    [[nodiscard]] glm::vec3 linearFactor() const { return m_linearFactor; }
    void SetLinearFactor(const glm::vec3& factor);
    [[nodiscard]] glm::vec3 angularFactor() const { return m_angularFactor; }
    void SetAngularFactor(const glm::vec3& factor);

    // World-space linear velocity, m/s. A kinematic body reports the velocity last set on it
    // (zero unless code set one), not the motion its transform makes.
    [[nodiscard]] glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& metresPerSecond);
    // World-space angular velocity, radians per second (same rule for kinematic bodies).
    [[nodiscard]] glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& radiansPerSecond);

    // The pose as the physics engine holds it (the transform's pose before the body joined
    // the world). Setting it teleports the body and moves its transform at once.
    [[nodiscard]] glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    [[nodiscard]] glm::quat rotation() const;
    void SetRotation(const glm::quat& q);

    // At the centre of mass (the object's origin). Ignored for kinematic bodies.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    // A body at rest for a while sleeps until something touches it or code changes it.
    [[nodiscard]] bool IsSleeping() const;
    void WakeUp();
    // In the physics world now (live and a physics world exists).
    [[nodiscard]] bool isInWorld() const;

    void onEnabled() override;
    void onDisabled() override;
    void onValuesEdited() override;

private:
    friend class PhysicsWorld;
    float m_mass = 1.f;
    float m_drag = 0.f;
    float m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    bool m_continuous = true;
    glm::vec3 m_linearFactor{1.f}, m_angularFactor{1.f};
    // Held here while the body is not in the world, and for kinematic bodies.
    glm::vec3 m_velocity{0.f};
    glm::vec3 m_angularVelocity{0.f};
    glm::vec3 m_pendingForce{0.f}, m_pendingTorque{0.f};
    PhysicsWorld* m_physics = nullptr;
    std::unique_ptr<physics_detail::BodyState> m_state;
};

}  // namespace platform
