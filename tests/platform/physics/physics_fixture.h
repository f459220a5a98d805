/*
 * Each test gets its own world and steps it by hand. A test builds objects with the helpers,
 * attaches a probe to those it watches, runs some frames, then checks the hits the probe recorded.
 * Hits carry the physics step count, so a test can also check when a contact came.
 */
#pragma once
// Headless world with a physics world, 60 steps per second, and helpers to build bodies.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/world.h"

namespace physics_test {

using namespace platform;

// Records every contact hook of its object.
class ContactProbe : public GameComponent {
    KESTREL_CLASS(ContactProbe, GameComponent)
public:
    static void Reflect(TypeBuilder<ContactProbe>&) {}

    struct Hit {
        // Kept as text, so it stays readable after the other object is destroyed.
        std::string other;
        Collider* thisCollider = nullptr;  // for collisions; compare only, do not dereference later
        glm::vec3 relativeVelocity{0.f};
        std::vector<ContactPoint> contacts;
        RigidBody* otherBody = nullptr;
        std::int64_t step = 0;
    };
    std::vector<Hit> triggers, collisions;
    std::function<void(Collider&)> onTrigger;
    std::function<void(const Collision&)> onCollision;

    void onTriggerContact(Collider& other) override {
        // Trigger hits carry only the name and the step; the other fields stay null, zero or
        // empty.
        triggers.push_back({other.sceneObject().name(), nullptr, {}, {}, nullptr, Steps()});
        // Runs after the hit is stored, so the callback already finds it in the list.
        if (onTrigger) onTrigger(other);
    }
    void onCollisionContact(const Collision& c) override {
        // A collision without contact points records a null collider, since there is no point 0 to
        // ask.
        Hit h{c.sceneObject().name(), c.contactCount ? c.GetContact(0).thisCollider : nullptr, c.relativeVelocity,
              {c.GetContacts().begin(), c.GetContacts().end()}, c.rigidbody, Steps()};
        collisions.push_back(h);
        if (onCollision) onCollision(c);
    }

private:
    // Needs a PhysicsWorld attached to the object's world.
    std::int64_t Steps() const { return world().system<PhysicsWorld>().stepCount(); }
};

class PhysicsFixture : public ::testing::Test {
protected:
    World world;
    // Built from the world, so it must be declared after it; it is then also destroyed first.
    PhysicsWorld physics{world};
    LogCapture log;

    // Matches the frame length in Run, so 10 frames give 10 steps.
    void SetUp() override { world.clock().SetFixedDeltaTime(1.f / 60.f); }

    // One frame of one physics step.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.RunFrame(1.0 / 60.0);
    }

    SceneObject& Object(const std::string& name, const glm::vec3& pos, Transform* parent = nullptr) {
        SceneObject& o = world.CreateObject(name, parent);
        o.transform().SetPosition(pos);
        return o;
    }
    BoxCollider& AddBox(SceneObject& o, const glm::vec3& size, bool trigger = false) {
        auto& c = o.AddComponent<BoxCollider>();
        c.SetSize(size);
        c.SetTrigger(trigger);
        return c;
    }
    SphereCollider& AddSphere(SceneObject& o, float r, bool trigger = false) {
        auto& c = o.AddComponent<SphereCollider>();
        c.SetRadius(r);
        c.SetTrigger(trigger);
        return c;
    }
    // A static floor whose top face is at y = 0.5.
    SceneObject& Floor(const std::string& name = "Floor") {
        SceneObject& f = Object(name, {0, 0, 0});
        // Height 1 centred on y = 0 puts the top at 0.5; without a RigidBody it stays put.
        AddBox(f, {20, 1, 20});
        return f;
    }
    ContactProbe& Probe(SceneObject& o) { return o.AddComponent<ContactProbe>(); }
};

}  // namespace physics_test
