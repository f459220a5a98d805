#pragma once
// Values handed to contact hooks and returned by queries. Pointers in them are valid during
// the hook call (or until the next physics change after a query): do not store them; hold
// a Ref<Collider> / Ref<RigidBody> instead.
#include <array>
#include <span>

#include <glm/vec3.hpp>

namespace platform {

class Collider;
class RigidBody;
class SceneObject;
class Transform;

// How RigidBody::AddForce / AddTorque interpret their vector.
enum class ForceMode {
    Force,           // newtons (newton-metres for torque), spread over the next step
    Acceleration,    // metres per second squared, spread over the next step, mass ignored
    Impulse,         // newton-seconds, applied at once
    VelocityChange,  // metres per second (radians per second), applied at once, mass ignored
};

// One point of a solid contact, seen from the collider that receives the hook.
struct ContactPoint {
    glm::vec3 point{0.f};   // world position on the other collider's surface, metres
    glm::vec3 normal{0.f};  // unit, pointing from the other collider towards this one
    float separation = 0.f; // metres; negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A solid contact that began during the last physics step, seen from one side.
struct Collision {
    static constexpr int kMaxContacts = 4;

    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other collider's body; null when it is static
    glm::vec3 relativeVelocity{0.f};   // other body's velocity minus this one's, before the step, m/s
    int contactCount = 0;
    std::array<ContactPoint, kMaxContacts> contacts{};

    [[nodiscard]] std::span<const ContactPoint> GetContacts() const { return {contacts.data(), static_cast<std::size_t>(contactCount)}; }
    // The i-th contact; throws std::out_of_range outside [0, contactCount).
    [[nodiscard]] const ContactPoint& GetContact(int i) const;
    // The other collider's object and transform.
    [[nodiscard]] SceneObject& sceneObject() const;
    [[nodiscard]] Transform& transform() const;
};

// The closest hit of a ray.
struct RaycastHit {
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  // null when the collider is static
    glm::vec3 point{0.f};            // world, metres
    glm::vec3 normal{0.f};           // unit surface normal at the hit
    float distance = 0.f;            // metres from the ray's origin
};

}  // namespace platform
