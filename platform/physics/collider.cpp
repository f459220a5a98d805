/*
 * Carries collider edits to the physics world. Setters store plain values and then mark the
 * collider dirty through MarkShapeChanged; the geometry is read back later through Describe(), so
 * several edits can share one rebuild. The m_physics pointer ties the two sides together: while it
 * is null, edits stay in the members and nothing is notified.
 */
#include "platform/physics/collider.h"

#include <stdexcept>

#include "platform/log/log.h"
#include "platform/physics/contact.h"
#include "platform/physics/internal/bullet_state.h"
#include "platform/physics/physics_world.h"

namespace platform {

// ---- Collision ----

const ContactPoint& Collision::GetContact(int i) const {
    // The bound is contactCount, not the array's size: with 2 contacts, index 2 throws although
    // the array has 4 slots.
    if (i < 0 || i >= contactCount) throw std::out_of_range("contact index out of range");
    return contacts[static_cast<std::size_t>(i)];
}

SceneObject& Collision::sceneObject() const { return collider->sceneObject(); }

Transform& Collision::transform() const { return collider->transform(); }

// ---- Collider ----

Collider::Collider() = default;

Collider::~Collider() {
    // The derived part is already destroyed here, so Unregister must not reach Describe() or
    // ShapeName(), which are pure virtual at this level.
    if (m_physics) m_physics->Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
    // An unchanged value returns early, which spares a needless rebuild.
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    MarkShapeChanged();
}

RigidBody* Collider::attachedRigidbody() const {
    if (!m_physics) return nullptr;
    if (m_state->dirty || m_state->shapeDirty) m_physics->Sync();
    return m_state ? m_state->body : nullptr;
}

bool Collider::isInWorld() const { return m_physics && m_state && (m_state->shapeDirty || m_state->valid); }

void Collider::Refresh() { MarkShapeChanged(); }

void Collider::MarkShapeChanged() {
    if (m_physics) m_physics->MarkDirty(*this);
}

void Collider::onEnabled() {
    // A set m_physics means already registered, so a repeated enable does not register twice.
    if (m_physics) return;
    if (PhysicsWorld* p = world().FindSystem<PhysicsWorld>()) p->Register(*this);
}

void Collider::onDisabled() {
    if (m_physics) m_physics->Unregister(*this);
}

// Reflected fields point straight at the members, so edits made that way bypass the setters and
// need marking here.
void Collider::onValuesEdited() { MarkShapeChanged(); }

// ---- shapes ----

void BoxCollider::SetSize(const glm::vec3& size) {
    m_size = size;
    MarkShapeChanged();
}

void BoxCollider::SetCenter(const glm::vec3& center) {
    m_center = center;
    MarkShapeChanged();
}

ShapeDesc BoxCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.size = m_size;
    d.center = m_center;
    return d;
}

void SphereCollider::SetRadius(float radius) {
    m_radius = radius;
    MarkShapeChanged();
}

void SphereCollider::SetCenter(const glm::vec3& center) {
    m_center = center;
    MarkShapeChanged();
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.radius = m_radius;
    d.center = m_center;
    return d;
}

void CapsuleCollider::SetRadius(float radius) {
    m_radius = radius;
    MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    m_height = height;
    MarkShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    m_direction = axis;
    MarkShapeChanged();
}

void CapsuleCollider::SetCenter(const glm::vec3& center) {
    m_center = center;
    MarkShapeChanged();
}

ShapeDesc CapsuleCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.radius = m_radius;
    // Total length: the default height 2 and radius 0.5 leave a straight part of 2 - 2 x 0.5 = 1.
    d.height = m_height;
    d.direction = m_direction;
    d.center = m_center;
    return d;
}

void MeshCollider::SetPoints(std::vector<glm::vec3> points) {
    m_points = std::move(points);
    MarkShapeChanged();
}

ShapeDesc MeshCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::ConvexHull;
    // Borrowed, not copied: the description must not outlive this collider, and SetPoints changes
    // what it sees.
    d.points = &m_points;
    d.concave = !m_convex;
    return d;
}

}  // namespace platform
