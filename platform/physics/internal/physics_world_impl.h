#pragma once
// The Bullet side of PhysicsWorld, shared by its sources:
//   physics_world.cpp           the system: set-up, gravity, the fixed step
//   physics_world_build.cpp     shapes, bodies, own objects and joints built from components
//   physics_world_step.cpp      poses in and out, tick callbacks, pairs and sweeps, ray casts
//   physics_world_contacts.cpp  contact events delivered to the components' hooks
// Included only by platform/physics sources.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/internal/bullet_state.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace platform {
namespace physics_detail {

inline std::string ObjectPath(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

inline std::string Vec(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

inline bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline btTransform PoseOf(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

inline bool IsIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(q.w()) - 1.f) < 1e-7f;
}

inline float DampingFromRate(float perSecond) {
    // Bullet scales velocity by (1 - d)^dt per step; exp(-rate dt) needs d = 1 - exp(-rate).
    const float d = 1.f - std::exp(-std::max(0.f, perSecond));
    return std::clamp(d, 0.f, 1.f);
}

inline int depthOf(const SceneObject& o) {
    int d = 0;
    for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// Only what the categories allow, and never two objects of the same body.
// Only what the categories allow, never two objects of the same body, and no pair code
// asked to ignore (IgnoreCollision, IgnoreLayerCollision).
struct PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace physics_detail

// Internal to platform/physics: its sources name the Bullet-side types unqualified.
using namespace physics_detail;

struct PhysicsWorld::Impl {
    // One touching collider pair of a tick; `lo`/`hi` are the colliders' instance ids.
    struct PairEntry {
        std::uint64_t lo, hi;
        Collider* a;  // collider with id lo
        Collider* b;
        const btPersistentManifold* manifold;  // null for a pair found by a sweep
        bool aIsBody0;
    };
    struct RawContact {
        glm::vec3 onA, onB, normalTowardA;
        float separation;
    };
    struct Pending {
        Ref<Collider> a, b;
        bool trigger = false;
        int count = 0;
        std::array<RawContact, Collision::kMaxContacts> contacts{};
        glm::vec3 velA{0.f}, velB{0.f};
    };

    explicit Impl(PhysicsWorld& o);
    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    btSphereShape placeholder{0.5f};

    std::vector<RigidBody*> bodies;      // registration order
    std::vector<RigidBody*> writeOrder;  // parents before children
    std::vector<Collider*> colliders;
    std::vector<Joint*> joints;
    bool structureDirty = false;
    int nextActorId = 1;
    std::int64_t steps = 0;
    float stepDt = 1.f / 60.f;

    std::vector<PairEntry> current, previous;
    std::vector<Pending> events;
    std::vector<Ref<GameComponent>> receivers;
    std::vector<const btBroadphaseProxy*> candidates;
    int triggerObjects = 0;  // own objects of triggers in the world

    // Layer pairs that never touch (IgnoreLayerCollision): bit j of row i.
    std::array<std::uint32_t, 32> layerIgnore{};
    bool anyLayerIgnored = false;
    // Collider pairs whose collision objects never pair (IgnoreCollision).
    struct IgnoredPair {
        Ref<Collider> a, b;
    };
    std::vector<IgnoredPair> ignored;

    // The collision object a collider takes part through: its own (static colliders, triggers
    // of bodies with solids), else its body's. Also while that object is being added to the
    // world: the broadphase pairs a new proxy at once.
    static const btCollisionObject* ObjectOf(const Collider& c) {
        const ColliderState* s = c.m_state.get();
        if (!s) return nullptr;
        if (s->object) return s->object.get();
        const RigidBody* b = s->body;
        return b && b->m_state ? b->m_state->rb.get() : nullptr;
    }
    // The layer a collision object takes part with: its collider's object's, or the body's
    // object's for a compound body.
    static int LayerOf(const btCollisionObject* o) {
        if (o->getUserIndex() == kColliderObject)
            return static_cast<const Collider*>(o->getUserPointer())->sceneObject().layer();
        if (o->getUserIndex() == kBodyObject)
            return static_cast<const RigidBody*>(o->getUserPointer())->sceneObject().layer();
        return 0;
    }
    bool LayersIgnored(const btCollisionObject* o0, const btCollisionObject* o1) const {
        const int l0 = LayerOf(o0), l1 = LayerOf(o1);
        return l0 >= 0 && l0 < 32 && l1 >= 0 && l1 < 32 &&
               (layerIgnore[static_cast<std::size_t>(l0)] >> l1 & 1u);
    }
    bool IsIgnored(const btCollisionObject* o0, const btCollisionObject* o1) const {
        for (const IgnoredPair& p : ignored) {
            const Collider* a = p.a.get();
            const Collider* b = p.b.get();
            if (!a || !b) continue;
            const btCollisionObject* oa = ObjectOf(*a);
            const btCollisionObject* ob = ObjectOf(*b);
            if ((oa == o0 && ob == o1) || (oa == o1 && ob == o0)) return true;
        }
        return false;
    }
    bool Ignored(const btCollisionObject* o0, const btCollisionObject* o1) const {
        return (anyLayerIgnored && LayersIgnored(o0, o1)) || (!ignored.empty() && IsIgnored(o0, o1));
    }

    // ---- lookups ----
    static Collider* ColliderOf(const btCollisionObject* o, int childIndex);
    RigidBody* FindBody(const Collider& c) const;
    static btTransform ColliderFrame(const Collider& c);

    // ---- shapes ----
    bool BuildShape(Collider& c, ColliderState& s);

    // ---- attachment ----
    void RemoveBodyFromWorld(BodyState& bs);
    void RemoveOwnObject(ColliderState& s);
    void Detach(Collider& c);
    void Resolve(Collider& c);
    void SetUser(btCollisionObject& o, ObjectKind kind, void* p, int actor);
    void BuildOwnObject(Collider& c);
    void RefreshFollowers(RigidBody& b);

    // ---- bodies ----
    void ApplyProperties(RigidBody& b);
    void BuildBody(RigidBody& b);
    void RecordWritten(RigidBody& b);

    // Body properties or the kinematic flag changed: takes effect now.
    void RebuildNow(RigidBody& b);

    // ---- joints ----
    void RemoveConstraint(Joint& j);
    void DetachJointsOf(RigidBody& b);
    static bool BodyReady(const RigidBody* b, const PhysicsWorld& w);
    void TryBuildJoint(Joint& j);

    // ---- per step ----
    void Sync();
    void SyncTransforms();

    static void PreTickThunk(btDynamicsWorld* w, btScalar dt) {
        static_cast<Impl*>(w->getWorldUserInfo())->PreTick(dt);
    }
    static void PostTickThunk(btDynamicsWorld* w, btScalar dt) {
        static_cast<Impl*>(w->getWorldUserInfo())->PostTick(dt);
    }

    void PreTick(btScalar dt);

    static std::uint64_t Id(const Collider* c) { return c->instanceId(); }

    void AddPair(Collider* c0, Collider* c1, const btPersistentManifold* m);

    // Finds triggers a fast collider passed through during the step (or, for a fast trigger,
    // anything it passed through): the discrete test sees only the poses at each step.
    struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
        Impl* impl;
        Collider* self;
        int category, actor;
        bool selfTrigger;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!(proxy->m_collisionFilterGroup & MaskOf(category)) ||
                !(category & proxy->m_collisionFilterMask))
                return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex2() == actor) return false;
            if (!selfTrigger && o->hasContactResponse()) return false;
            const btCollisionObject* own = ObjectOf(*self);
            return !own || !impl->Ignored(own, o);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            impl->AddPair(self, ColliderOf(r.m_hitCollisionObject, child), nullptr);
            return m_closestHitFraction;  // keep collecting every hit, not only the closest
        }
    };

    struct AabbCollector final : btBroadphaseAabbCallback {
        std::vector<const btBroadphaseProxy*>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            out->push_back(proxy);
            return true;
        }
    };

    // Motion of a candidate's object during the running step (identity for static objects):
    // maps its pose at the start of the step to its pose now.
    static btTransform StepMotion(const btCollisionObject& o);

    // Candidates come from a box query over the swept bounds, cheaper than a ray walk of
    // the broadphase. Each candidate that may pair gets the exact swept-shape test in its own
    // frame (its motion during the step taken off), so two bodies moving together are not
    // taken for a pass-through; a relative move within `extent` metres needs no sweep, the
    // discrete test sees that overlap.
    void Sweep(Collider& c, int category, int actor, float extent, const btTransform& from,
               const btTransform& to);
    void PostTick(btScalar);
    static glm::vec3 VelocityBefore(const Collider& c);
    void QueueEvent(const PairEntry& e);
    void WriteBack();
    bool Live(const Collider* c) const;
    void Collect(const Collider& self);
    template <class Fn>
    void CallEach(const Collider& self, const Ref<Collider>& a, const Ref<Collider>& b, Fn&& fn);
    Collision MakeCollision(const Pending& p, bool forA) const;
    void Deliver();
    void Purge(const Collider& c);
};

}  // namespace platform
