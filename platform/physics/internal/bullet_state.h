#pragma once
// Bullet-side state of the physics components. Included only by platform/physics sources:
// nothing above this module sees a Bullet type.
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform {
class Collider;
class RigidBody;
class Transform;
}  // namespace platform

namespace platform::physics_detail {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Broadphase categories. Each collision object has one; MaskOf says which others it pairs
// with: anything pairs with a dynamic object; triggers also pair with kinematic bodies;
// static and kinematic solids never pair with each other or with themselves.
enum Category : int {
    kNoPairs = 0,
    kDynamicSolid = 1,
    kDynamicTrigger = 2,
    kKinematicSolid = 4,
    kKinematicTrigger = 8,
    kStaticSolid = 16,
    kStaticTrigger = 32,
};
constexpr int kAllCategories = 63;
constexpr int MaskOf(int category) {
    switch (category) {
        case kDynamicSolid:
        case kDynamicTrigger:
        case kKinematicTrigger: return kAllCategories;
        case kKinematicSolid: return kDynamicSolid | kDynamicTrigger | kKinematicTrigger | kStaticTrigger;
        case kStaticSolid: return kDynamicSolid | kDynamicTrigger | kKinematicTrigger;
        case kStaticTrigger: return kDynamicSolid | kDynamicTrigger | kKinematicSolid | kKinematicTrigger;
        default: return 0;
    }
}

// Collision object user index: what its user pointer is (a body with one collider names
// the collider; a compound body names the body, its child index picks the collider).
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

struct ColliderState {
    std::unique_ptr<btCollisionShape> shape;    // the collider's own convex shape
    std::unique_ptr<btCollisionObject> object;  // own object: static collider, or trigger
    RigidBody* body = nullptr;                  // body it moves with; null when static
    btTransform local = btTransform::getIdentity();  // collider frame in the body frame
    int childIndex = -1;                        // index in the body's compound, -1 when direct
    int category = kNoPairs;                    // of the own object
    float extent = 0.f;                         // smallest half extent, metres
    glm::vec3 syncedPos{0.f};                   // transform pose last taken (static own object)
    glm::quat syncedRot{1.f, 0.f, 0.f, 0.f};
    bool dirty = true;        // attachment to resolve again
    bool shapeDirty = true;   // shape to build again
    bool valid = false;       // shape built and usable
    bool attached = false;    // resolved: in a body's lists and/or has its own object
    bool needsObject = false; // own object still to create
    bool builtTrigger = false;
};

struct BodyState {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> solids, triggers;
    int category = kNoPairs;
    int actorId = 0;
    bool inWorld = false;
    bool dirty = true;
    bool builtKinematic = false;
    bool triggerBody = false; // triggers only: the body itself is the trigger (no own objects)
    bool wasActive = true;
    float extent = 0.f;       // smallest collider half extent, metres (CCD threshold)
    int depth = 0;            // ancestors of its object
    btTransform prevPose = btTransform::getIdentity();  // at the start of the running step
    btVector3 preVelocity{0, 0, 0};                      // linear velocity before the step
    btTransform target = btTransform::getIdentity();     // kinematic: pose from the transform
    // Transform change count after the physics world last wrote or read the pose; a
    // different count means code moved the transform (or changed its parent).
    std::uint32_t writtenChangeCount = 0;
};

struct JointState {
    std::unique_ptr<btTypedConstraint> constraint;
    RigidBody* a = nullptr;
    RigidBody* b = nullptr;
    btTransform frameA = btTransform::getIdentity();
    btTransform frameB = btTransform::getIdentity();
    bool framesSet = false;
    bool framesWithConnected = false;
    bool reportedSelf = false;
};

}  // namespace platform::physics_detail
