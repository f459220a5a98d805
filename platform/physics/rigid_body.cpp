/*
 * Lets game code read and change a simulated body whether or not its Bullet body exists yet.
 * Property setters store the value and, once the component is registered with a PhysicsWorld, ask
 * it to apply the properties. Velocities and forces go straight to Bullet for a built dynamic
 * body; otherwise velocities, and forces that act over time, are held in members. Pose setters
 * move the transform first and then the Bullet body, so that the next sync does not mistake the
 * change for an outside move.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>

#include "platform/physics/internal/bullet_state.h"
#include "platform/physics/physics_world.h"

namespace platform {

using namespace physics_detail;

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
    // The world lists bodies by raw pointer, so a body still registered must leave before its
    // memory goes.
    if (m_physics) m_physics->Unregister(*this);
}

void RigidBody::onEnabled() {
    // Prevents a second registration if the component is already in a world.
    if (m_physics) return;
    if (PhysicsWorld* p = world().FindSystem<PhysicsWorld>()) p->Register(*this);
}

void RigidBody::onDisabled() {
    if (m_physics) m_physics->Unregister(*this);
}

void RigidBody::onValuesEdited() {
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetMass(float kg) {
    m_mass = std::max(kg, 1e-4f);
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetDrag(float perSecond) {
    m_drag = perSecond;
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetAngularDrag(float perSecond) {
    m_angularDrag = perSecond;
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetUseGravity(bool on) {
    if (on == m_useGravity) return;
    m_useGravity = on;
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetContinuousCollision(bool on) {
    if (on == m_continuous) return;
    m_continuous = on;
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetLinearFactor(const glm::vec3& factor) {
    m_linearFactor = factor;
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetAngularFactor(const glm::vec3& factor) {
    m_angularFactor = factor;
    if (m_physics) m_physics->ApplyBodyProperties(*this);
}

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic == m_isKinematic) return;
    m_isKinematic = kinematic;
    if (m_physics) {
        // In the world, the switch is left to PhysicsWorld, which has a Bullet body to change too.
        // Outside it, only the stored velocities need clearing.
        m_physics->ApplyKinematic(*this);
    } else if (kinematic) {
        m_velocity = m_angularVelocity = glm::vec3(0.f);
    }
}

namespace {
// Null means there is no Bullet body to drive, because it is not built or is kinematic; callers
// then fall back on the stored members.
btRigidBody* Dynamic(const RigidBody& b, const BodyState* s) {
    return (s && s->rb && !b.isKinematic()) ? s->rb.get() : nullptr;
}
}  // namespace

glm::vec3 RigidBody::velocity() const {
    if (btRigidBody* rb = Dynamic(*this, m_state.get())) return ToGlm(rb->getLinearVelocity());
    return m_velocity;
}

// Scales by the linear factor, so (3, 4, 5) with factor (1, 1, 0) becomes (3, 4, 0). The member is
// set in either case, and velocity() reads it whenever Dynamic gives null.
void RigidBody::SetVelocity(const glm::vec3& velocity) {
    const glm::vec3 v = velocity * m_linearFactor;
    m_velocity = v;
    if (btRigidBody* rb = Dynamic(*this, m_state.get())) {
        rb->setLinearVelocity(ToBt(v));
        // A sleeping body is not moved by Bullet, so it must be woken for the new velocity to
        // show.
        rb->activate(true);
    }
}

glm::vec3 RigidBody::angularVelocity() const {
    if (btRigidBody* rb = Dynamic(*this, m_state.get())) return ToGlm(rb->getAngularVelocity());
    return m_angularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& angular) {
    const glm::vec3 w = angular * m_angularFactor;
    m_angularVelocity = w;
    if (btRigidBody* rb = Dynamic(*this, m_state.get())) {
        rb->setAngularVelocity(ToBt(w));
        rb->activate(true);
    }
}

// Can differ from the transform: after code moves a kinematic body's transform, this still gives
// the old pose until PreTick applies the move.
glm::vec3 RigidBody::position() const {
    if (m_state && m_state->rb) return ToGlm(m_state->rb->getWorldTransform().getOrigin());
    return transform().position();
}

glm::quat RigidBody::rotation() const {
    if (m_state && m_state->rb) return ToGlm(m_state->rb->getWorldTransform().getRotation());
    return transform().rotation();
}

namespace {
// Expects the transform to have been set already, because it records the change count after that
// write. The target is set as well, so PreTick does not put a kinematic body back at an older one.
void Teleport(RigidBody& b, BodyState* s, const btTransform& pose) {
    if (!s || !s->rb) return;
    s->rb->setWorldTransform(pose);
    s->rb->setInterpolationWorldTransform(pose);
    s->target = pose;
    s->rb->activate(true);
    s->writtenChangeCount = b.transform().changeCount();
}
}  // namespace

void RigidBody::SetPosition(const glm::vec3& p) {
    transform().SetPosition(p);
    if (m_state && m_state->rb) {
        // Starts from Bullet's pose and replaces only the origin, leaving the rotation as it is.
        btTransform pose = m_state->rb->getWorldTransform();
        pose.setOrigin(ToBt(p));
        Teleport(*this, m_state.get(), pose);
    }
}

void RigidBody::SetRotation(const glm::quat& q) {
    transform().SetRotation(q);
    if (m_state && m_state->rb) {
        btTransform pose = m_state->rb->getWorldTransform();
        pose.setRotation(ToBt(q));
        Teleport(*this, m_state.get(), pose);
    }
}

// Force and Acceleration build up until the step uses them, while Impulse and VelocityChange alter
// the velocity at once. For a mass of 2, an acceleration of 10 becomes a force of 20, and an
// impulse of 10 adds 5 m/s before the linear factor.
void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (m_isKinematic) return;
    // SetMass enforces this minimum, but the reflected field can be written without it, and the
    // impulse case divides by mass.
    const float mass = std::max(m_mass, 1e-4f);
    btRigidBody* rb = Dynamic(*this, m_state.get());
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            const glm::vec3 f = mode == ForceMode::Force ? force : force * mass;
            if (rb) {
                rb->applyCentralForce(ToBt(f));
                rb->activate(true);
            } else {
                m_pendingForce += f;
            }
            break;
        }
        case ForceMode::Impulse: SetVelocity(velocity() + force / mass); break;
        case ForceMode::VelocityChange: SetVelocity(velocity() + force); break;
    }
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (m_isKinematic) return;
    btRigidBody* rb = Dynamic(*this, m_state.get());
    switch (mode) {
        case ForceMode::Force:
            if (rb) {
                rb->applyTorque(ToBt(torque));
                rb->activate(true);
            } else {
                m_pendingTorque += torque;
            }
            break;
        case ForceMode::Acceleration:
            // Torque = I a needs the inertia, known once the body is built.
            if (rb) {
                const btMatrix3x3& inv = rb->getInvInertiaTensorWorld();
                if (inv.determinant() != 0.f) {
                    rb->applyTorque(inv.inverse() * ToBt(torque));
                    rb->activate(true);
                }
            }
            break;
        case ForceMode::Impulse:
            if (rb) {
                rb->applyTorqueImpulse(ToBt(torque));
                rb->activate(true);
            }
            break;
        case ForceMode::VelocityChange: SetAngularVelocity(angularVelocity() + torque); break;
    }
}

// False for kinematic bodies and for those not built yet, as Dynamic gives null for both.
bool RigidBody::IsSleeping() const {
    const btRigidBody* rb = Dynamic(*this, m_state.get());
    return rb && !rb->isActive();
}

void RigidBody::WakeUp() {
    if (btRigidBody* rb = Dynamic(*this, m_state.get())) rb->activate(true);
}

// Tells of registration only; the Bullet body may still be waiting to be built at the next Sync.
bool RigidBody::isInWorld() const { return m_physics != nullptr; }

}  // namespace platform
