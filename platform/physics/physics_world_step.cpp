// One fixed step around Bullet's: poses in, the tick callbacks (kinematic moves, touching
// pairs, sweeps of fast colliders), poses out; and ray casts.
#include "platform/physics/internal/physics_world_impl.h"

namespace platform {

// The collider a collision object (and child shape) stands for.
Collider* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    const BodyState& bs = *static_cast<RigidBody*>(o->getUserPointer())->m_state;
    // A trigger body's children index into triggers, a normal body's into solids. Without a
    // compound shape, or with a negative index, the first collider stands for the object; an index
    // past the end gives null.
    const auto& list = bs.triggerBody ? bs.triggers : bs.solids;
    if (list.empty()) return nullptr;
    if (!bs.compound || childIndex < 0) return list.front();
    return childIndex < static_cast<int>(list.size()) ? list[childIndex] : nullptr;
}

// Brings Bullet up to date with the scene. Rebuilding runs in a fixed order: colliders are
// resolved, then bodies built, then colliders' own objects, and joints last, when the bodies
// exist.
void PhysicsWorld::Impl::Sync() {
    if (structureDirty) {
        // Cleared before the work, so a change flagged during the rebuild is kept for the next
        // call.
        structureDirty = false;
        for (Collider* c : colliders)
            if (c->m_state->dirty || c->m_state->shapeDirty) Resolve(*c);
        for (RigidBody* b : bodies)
            if (b->m_state->dirty) BuildBody(*b);
        for (Collider* c : colliders)
            if (c->m_state->needsObject) BuildOwnObject(*c);
        writeOrder = bodies;
        // WriteBack follows this order, smaller depth first: writing a parent's transform after
        // its child's would carry the child away from its simulated pose. The stable sort keeps
        // equal depths in the order of bodies.
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const RigidBody* x, const RigidBody* y) {
                             return x->m_state->depth < y->m_state->depth;
                         });
        for (Joint* j : joints) TryBuildJoint(*j);
    }
    SyncTransforms();
}

void PhysicsWorld::Impl::SyncTransforms() {
    for (Collider* c : colliders) {
        ColliderState& s = *c->m_state;
        // Handles only colliders without a body; the others get their pose through the body.
        if (!s.object || s.body) continue;
        const Transform& t = c->transform();
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        if (p == s.syncedPos && q == s.syncedRot) continue;
        s.syncedPos = p;
        s.syncedRot = q;
        s.object->setWorldTransform(ColliderFrame(*c));
        // The bounding box must follow the move at once, or a ray cast before the next step would
        // look for the collider at its old place.
        world.updateSingleAabb(s.object.get());
    }
    for (RigidBody* b : bodies) {
        BodyState& s = *b->m_state;
        if (!s.rb || !s.inWorld) continue;
        const Transform& t = b->transform();
        if (b->m_isKinematic) {
            // Only noted here; PreTick does the actual move.
            s.target = PoseOf(t);
        } else if (t.changeCount() != s.writtenChangeCount) {
            // Code moved the transform of a dynamic body: teleport it, keeping its velocity.
            const btTransform pose = PoseOf(t);
            s.rb->setWorldTransform(pose);
            s.rb->setInterpolationWorldTransform(pose);
            s.rb->activate(true);
            // Marks this change as handled. Otherwise the counts would still differ at the next
            // call and the body would be teleported again.
            RecordWritten(*b);
        }
    }
}

// Saves the pose and velocity from before the step, which StepMotion, the sweeps and the contact
// events rely on afterwards.
void PhysicsWorld::Impl::PreTick(btScalar dt) {
    for (RigidBody* b : bodies) {
        BodyState& s = *b->m_state;
        if (!s.rb || !s.inWorld) continue;
        btRigidBody& rb = *s.rb;
        s.prevPose = rb.getWorldTransform();
        // A kinematic body's velocity is derived from its move: 0.1 m in a step of 0.02 s gives 5
        // m/s. A step of zero length gives zero instead of a division by zero.
        if (b->m_isKinematic) {
            // Moved here, at the start of the step, so contacts see it where it now is.
            s.preVelocity =
                dt > 0 ? (s.target.getOrigin() - s.prevPose.getOrigin()) / dt : btVector3(0, 0, 0);
            rb.setWorldTransform(s.target);
            rb.setInterpolationWorldTransform(s.target);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            s.preVelocity = rb.getLinearVelocity();
        }
        // Triggers with an object of their own are carried along here, after the kinematic move
        // above, so they start the step at the body's current pose.
        for (Collider* c : s.triggers)
            if (c->m_state->object)
                c->m_state->object->setWorldTransform(rb.getWorldTransform() * c->m_state->local);
    }
}

// Orders the pair by id, so the same two colliders give the same key whichever way Bullet lists
// them. Ids 7 and 3 become lo 3, hi 7, with aIsBody0 false because a is the second body. Missing
// colliders and a collider paired with itself are dropped.
void PhysicsWorld::Impl::AddPair(Collider* c0, Collider* c1, const btPersistentManifold* m) {
    if (!c0 || !c1 || c0 == c1) return;
    PairEntry e;
    e.manifold = m;
    if (Id(c0) < Id(c1)) {
        e.a = c0, e.b = c1, e.aIsBody0 = true;
    } else {
        e.a = c1, e.b = c0, e.aIsBody0 = false;
    }
    e.lo = Id(e.a);
    e.hi = Id(e.b);
    current.push_back(e);
}

// Returns the world-space transform that takes the body's pose before the step to its pose now.
// Objects without a built body count as unmoved and give identity.
btTransform PhysicsWorld::Impl::StepMotion(const btCollisionObject& o) {
    const RigidBody* body = nullptr;
    if (o.getUserIndex() == kBodyObject)
        body = static_cast<const RigidBody*>(o.getUserPointer());
    else if (o.getUserIndex() == kColliderObject)
        body = static_cast<const Collider*>(o.getUserPointer())->m_state->body;
    if (!body || !body->m_state || !body->m_state->rb) return btTransform::getIdentity();
    const BodyState& bs = *body->m_state;
    return bs.rb->getWorldTransform() * bs.prevPose.inverse();
}

// Looks for colliders that a fast shape passed between from and to. The broadphase first gathers
// what overlaps a box around both end poses, then each candidate gets an exact convex cast. Shapes
// that are not convex are skipped, since Bullet's cast needs a convex one.
void PhysicsWorld::Impl::Sweep(Collider& c, int category, int actor, float extent,
                               const btTransform& from, const btTransform& to) {
    ColliderState& s = *c.m_state;
    if (!s.shape || !s.shape->isConvex()) return;
    const auto* shape = static_cast<const btConvexShape*>(s.shape.get());
    btVector3 lo0, hi0, lo1, hi1;
    shape->getAabb(from, lo0, hi0);
    shape->getAabb(to, lo1, hi1);
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    candidates.clear();
    AabbCollector collect;
    collect.out = &candidates;
    broadphase.aabbTest(lo0, hi0, collect);
    SweepCallback cb;
    cb.impl = this;
    cb.self = &c;
    cb.category = category;
    cb.actor = actor;
    cb.selfTrigger = s.builtTrigger;
    const btScalar limit = extent * extent;
    for (const btBroadphaseProxy* proxy : candidates) {
        // The filter is called by hand because objectQuerySingle tests the one object it is given
        // without asking the callback.
        if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) continue;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The candidate is already at its final pose, so the start is shifted by the candidate's
        // own motion to make the sweep relative. If both moved 3 m along x, a start at x = 0
        // becomes 3, equal to the end, and nothing is cast.
        const btTransform start = StepMotion(*o) * from;
        if ((to.getOrigin() - start.getOrigin()).length2() <= limit) continue;
        btCollisionWorld::objectQuerySingle(shape, start, to, o, o->getCollisionShape(),
                                            o->getWorldTransform(), cb, 0.f);
    }
}

// Gathers the pairs touching in this tick from Bullet's manifolds and from the sweeps, reduces
// them to one entry per pair, and queues an event for those absent from the previous tick.
void PhysicsWorld::Impl::PostTick(btScalar) {
    current.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while bounding boxes overlap, even with no contact points in it.
        if (m->getNumContacts() <= 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(0);
        AddPair(ColliderOf(m->getBody0(), pt.m_index0), ColliderOf(m->getBody1(), pt.m_index1), m);
    }
    int triggers = triggerObjects;
    // The comparison adds 1 for each trigger body in the world. With a total of zero, the sweeps
    // of solids below are skipped.
    for (const RigidBody* b : bodies) triggers += b->m_state->triggerBody && b->m_state->inWorld;
    for (RigidBody* b : bodies) {
        BodyState& s = *b->m_state;
        if (!s.rb || !s.inWorld || !b->m_continuous || s.extent <= 0.f) continue;
        const btTransform& now = s.rb->getWorldTransform();
        // A body that moved no farther than its extent is not swept. With extent 0.25, a move of
        // 0.2 m gives 0.04 against 0.0625 and is skipped, while 0.5 m gives 0.25 and is swept.
        if ((now.getOrigin() - s.prevPose.getOrigin()).length2() <= s.extent * s.extent) continue;
        if (triggers > 0)
            for (Collider* c : s.solids)
                Sweep(*c, s.category, s.actorId, s.extent, s.prevPose * c->m_state->local,
                      now * c->m_state->local);
        for (Collider* c : s.triggers)
            Sweep(*c, s.triggerBody ? s.category : c->m_state->category, s.actorId, s.extent,
                  s.prevPose * c->m_state->local, now * c->m_state->local);
    }
    // Manifold entries sort before sweep entries of the same pair, so they win.
    std::sort(current.begin(), current.end(), [](const PairEntry& x, const PairEntry& y) {
        if (x.lo != y.lo) return x.lo < y.lo;
        if (x.hi != y.hi) return x.hi < y.hi;
        return x.manifold != nullptr && y.manifold == nullptr;
    });
    // Keeps the first entry of each run of equal pairs, so it depends on the sort above having put
    // them side by side.
    current.erase(std::unique(current.begin(), current.end(),
                              [](const PairEntry& x, const PairEntry& y) {
                                  return x.lo == y.lo && x.hi == y.hi;
                              }),
                  current.end());
    auto less = [](const PairEntry& x, const PairEntry& y) {
        return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi;
    };
    // Walks both sorted lists once. With previous (1,2), (1,5) and current (1,5), (2,3), j steps
    // past (1,2), finds (1,5) in both and skips it, then runs off the end and queues (2,3).
    std::size_t j = 0;
    for (const PairEntry& e : current) {
        while (j < previous.size() && less(previous[j], e)) ++j;
        if (j < previous.size() && !less(e, previous[j])) continue;  // touching before: not new
        QueueEvent(e);
    }
    // This tick's sorted list becomes the one to compare with next time; the old one lends its
    // storage and is cleared at the next tick.
    std::swap(current, previous);
}

void PhysicsWorld::Impl::WriteBack() {
    for (RigidBody* b : writeOrder) {
        BodyState& s = *b->m_state;
        if (!s.rb || !s.inWorld || b->m_isKinematic) continue;
        const bool active = s.rb->isActive();
        // A body that has just fallen asleep is written once more, so its transform gets the final
        // resting pose; after that it is left alone until it wakes.
        if (!active && !s.wasActive) continue;
        s.wasActive = active;
        const btTransform& w = s.rb->getWorldTransform();
        b->transform().SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
        // Without this, SyncTransforms would take our own write for a move made by code and
        // teleport the body.
        RecordWritten(*b);
    }
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, bool hitTriggers) {
    // The negated comparisons also reject NaN, which fails any comparison.
    if (!(glm::dot(direction, direction) > 0.f) || !(maxDistance > 0.f) || !Finite(origin))
        return std::nullopt;
    Impl& im = *m_impl;
    // Applies pending scene changes first, so the ray sees transforms moved since the last step.
    im.Sync();
    const glm::vec3 dir = glm::normalize(direction);
    // Keeps the end point finite even if the caller passes infinity.
    const float reach = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool triggers = false;
        int child = -1;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (proxy->m_collisionFilterGroup == kNoPairs) return false;
            return triggers || static_cast<const btCollisionObject*>(proxy->m_clientObject)
                                   ->hasContactResponse();
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            // For a compound shape Bullet reports the child's index in m_triangleIndex. Results
            // arrive only when nearer than the last one, so the final value belongs to the closest
            // hit. With -1, ColliderOf falls back to the first collider.
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    } cb(from, to);
    cb.triggers = hitTriggers;
    im.world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    Collider* c = Impl::ColliderOf(cb.m_collisionObject, cb.child);
    if (!c) return std::nullopt;
    RaycastHit hit;
    hit.collider = c;
    hit.rigidbody = c->m_state->body;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    // The fraction is a share of the clamped length: 0.25 of a 20 m reach is 5 m.
    hit.distance = cb.m_closestHitFraction * reach;
    return hit;
}

}  // namespace platform
