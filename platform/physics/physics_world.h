#pragma once
// PhysicsWorld: the rigid-body simulation of one World, on Bullet. It runs one physics step
// per fixed step of the frame clock (after the onPhysicsStep hooks), then writes dynamic
// bodies back to their transforms and delivers the contacts that began during the step:
// onTriggerContact once when an overlap with a trigger begins, onCollisionContact once when
// a solid contact begins, to every live component on the objects of both colliders (and on
// the body's object for child colliders). Objects deactivated leave at once, destroyed ones
// at the end of the frame; neither reports contacts after the deactivation or the destroy
// request. Gravity defaults to (0, -9.81, 0) m/s².
//
// Create it after its World; it may outlive the World (it then leaves it alone). Components find it through
// World::FindSystem<PhysicsWorld>() when they are enabled.
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "platform/physics/contact.h"
#include "platform/scene/world.h"

namespace platform {

class Collider;
class Joint;
class RigidBody;

class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world, int priority = 0);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    [[nodiscard]] glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& metresPerSecondSquared);

    // Closest collider hit by the ray from `origin` along `direction` (any length, not zero)
    // within `maxDistance` metres. Triggers are skipped unless `hitTriggers`.
    [[nodiscard]] std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                    float maxDistance, bool hitTriggers = false);

    // Physics steps taken so far.
    [[nodiscard]] std::int64_t stepCount() const;
    // Collision objects in the engine after a Sync (bodies, static colliders, triggers).
    [[nodiscard]] int objectCount();
    // Brings the engine in line with the components (structure and moved transforms) now;
    // steps and raycasts do this themselves.
    void Sync();

    // Stops (or, with ignore false, allows again) every contact between the collision
    // objects of `a` and `b`: no collision response, no contact or trigger report. A collider
    // of a body takes part through its body, so for colliders of two bodies this covers the
    // whole bodies (a rider and the thing it hangs from, say). Takes effect at once; the pair
    // is forgotten when either collider is destroyed.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    [[nodiscard]] bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
    // The same for every collider on an object of layer `layerA` against every collider on an
    // object of layer `layerB` (layers 0..31; a compound body takes its body object's layer).
    // Layers are read when a pair forms: move an object to another layer before it touches.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    [[nodiscard]] bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    void OnFixedStep(float dt) override;
    void OnComponentDestroyed(GameComponent& component) override;
    void OnWorldDestroyed() override;

    struct Impl;

private:
    friend class Collider;
    friend class RigidBody;
    friend class Joint;

    void Register(Collider& c);
    void Unregister(Collider& c);
    void MarkDirty(Collider& c);
    void Register(RigidBody& b);
    void Unregister(RigidBody& b);
    void ApplyBodyProperties(RigidBody& b);
    void ApplyKinematic(RigidBody& b);
    void Register(Joint& j);
    void Unregister(Joint& j);
    void MarkDirty(Joint& j);

    World* m_world;  // null once the World is destroyed first
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
