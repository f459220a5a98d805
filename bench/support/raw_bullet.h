#pragma once
// Raw Bullet baselines for the physics benchmarks: a discrete dynamics world with Bullet's
// default configuration, DBVT broadphase and sequential-impulse solver, holding its shapes,
// motion states and objects; and the timing loop that runs a platform frame and a raw step
// in turn, so load from other processes falls on both sides alike.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/alloc_counter.h"

namespace benchsupport {

class RawBullet {
public:
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    int touching = 0;  // manifolds with contacts after the last step

    RawBullet() { world.setGravity(btVector3(0, -9.81f, 0)); }
    RawBullet(const RawBullet&) = delete;
    RawBullet& operator=(const RawBullet&) = delete;
    virtual ~RawBullet() {
        for (auto& c : constraints) world.removeConstraint(c.get());
        for (auto& o : objects) {
            if (auto* rb = btRigidBody::upcast(o.get()))
                world.removeRigidBody(rb);
            else
                world.removeCollisionObject(o.get());
        }
    }

    btCollisionShape* Keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }

    // A body of `mass` (0: static, or kinematic when asked), CCD sized by `extent` when it moves.
    btRigidBody* AddBody(btCollisionShape* shape, const btTransform& at, float mass, bool kinematic,
                         bool trigger, float extent, int group = -1, int mask = -1) {
        const bool moving = mass > 0.f && !kinematic;
        btVector3 inertia(0, 0, 0);
        if (moving) shape->calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(at));
        btRigidBody::btRigidBodyConstructionInfo info(moving ? mass : 0.f, states.back().get(), shape,
                                                      inertia);
        auto rb = std::make_unique<btRigidBody>(info);
        int flags = rb->getCollisionFlags();
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            rb->setActivationState(DISABLE_DEACTIVATION);
        }
        rb->setCollisionFlags(flags);
        if (moving && extent > 0.f) {
            rb->setCcdMotionThreshold(extent);
            rb->setCcdSweptSphereRadius(extent * 0.8f);
        }
        btRigidBody* p = rb.get();
        if (group < 0)
            world.addRigidBody(p);
        else
            world.addRigidBody(p, group, mask);
        objects.push_back(std::move(rb));
        return p;
    }

    // A static object that is not a body (static colliders, moved by hand if at all).
    btCollisionObject* AddObject(btCollisionShape* shape, const btTransform& at, bool trigger,
                                 int group, int mask) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(at);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        btCollisionObject* p = o.get();
        world.addCollisionObject(p, group, mask);
        objects.push_back(std::move(o));
        return p;
    }

    // One step of `dt`, then the manifold scan any contact report needs.
    void Step(float dt) {
        world.stepSimulation(dt, 1, dt);
        int n = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++n;
        touching = n;
    }
};

// Totals of frames timed in turn: side a (the platform) and side b (raw Bullet).
struct InTurn {
    double a = 0, b = 0;          // seconds
    std::uint64_t allocsA = 0;    // heap allocations during side a
    int framesAllocatingA = 0;    // side a's frames that allocated at all
    int frames = 0;

    // Runs one frame of each; which goes first alternates. Returns side a's seconds.
    template <class A, class B>
    double Frame(A&& runA, B&& runB) {
        using Clock = std::chrono::steady_clock;
        double secsA = 0, secsB = 0;
        for (int side = 0; side < 2; ++side) {
            const bool aNow = (side == 0) == (frames % 2 == 0);
            const std::uint64_t n0 = testsupport::AllocationCount();
            const auto t0 = Clock::now();
            if (aNow)
                runA();
            else
                runB();
            const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
            if (aNow) {
                secsA = secs;
                const std::uint64_t made = testsupport::AllocationCount() - n0;
                allocsA += made;
                framesAllocatingA += made > 0;
            } else {
                secsB = secs;
            }
        }
        ++frames;
        a += secsA;
        b += secsB;
        return secsA;
    }
    [[nodiscard]] double ratio() const { return b > 0 ? a / b : 0.0; }
    [[nodiscard]] double usA() const { return frames ? a / frames * 1e6 : 0.0; }
    [[nodiscard]] double usB() const { return frames ? b / frames * 1e6 : 0.0; }
    [[nodiscard]] double allocsPerFrame() const {
        return frames ? static_cast<double>(allocsA) / frames : 0.0;
    }
};

}  // namespace benchsupport
