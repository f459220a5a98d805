/*
 * Passes a joint's enable, disable and edit events on to the physics world, which holds the
 * joint's state and builds its Bullet constraint later, so m_physics doubles as the mark of being
 * registered.
 */
#include "platform/physics/joint.h"

#include "platform/physics/internal/bullet_state.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace platform {

Joint::Joint() = default;

Joint::~Joint() {
    if (m_physics) m_physics->Unregister(*this);
}

RigidBody* Joint::body() const { return GetComponent<RigidBody>(); }

bool Joint::isBuilt() const { return m_state && m_state->constraint; }

void Joint::Refresh() {
    if (m_physics) m_physics->MarkDirty(*this);
}

void Joint::onEnabled() {
    if (m_physics) return;
    if (PhysicsWorld* p = world().FindSystem<PhysicsWorld>()) p->Register(*this);
}

void Joint::onDisabled() {
    if (m_physics) m_physics->Unregister(*this);
}

void Joint::onValuesEdited() { Refresh(); }

float HingeJoint::angle() const {
    if (!isBuilt()) return 0.f;
    // The cast relies on TryBuildJoint, which makes a btHingeConstraint for a HingeJoint.
    auto* hinge = static_cast<btHingeConstraint*>(state()->constraint.get());
    return hinge->getHingeAngle() * 180.f / SIMD_PI;
}

}  // namespace platform
