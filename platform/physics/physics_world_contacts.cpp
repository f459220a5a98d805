// Contact events: queued from new pairs during the step, delivered after it to the hooks of
// the components on both sides.
#include "platform/physics/internal/physics_world_impl.h"

namespace platform {

// Uses the velocity PreTick saved before the solver ran, because by the time a pair is queued the
// collision may already have changed the body's velocity. A collider without a body counts as
// standing still.
glm::vec3 PhysicsWorld::Impl::VelocityBefore(const Collider& c) {
    const ColliderState& s = *c.m_state;
    return s.body ? ToGlm(s.body->m_state->preVelocity) : glm::vec3(0.f);
}

// Copies what the hooks will need out of the manifold now, since Bullet owns the contact points
// and the event is delivered later. Nothing is queued if either side is already due for
// destruction.
void PhysicsWorld::Impl::QueueEvent(const PairEntry& e) {
    if (e.a->IsDestroyRequested() || e.b->IsDestroyRequested()) return;
    Pending& p = events.emplace_back();
    p.a = e.a;
    p.b = e.b;
    p.trigger = e.a->m_state->builtTrigger || e.b->m_state->builtTrigger;
    p.velA = VelocityBefore(*e.a);
    p.velB = VelocityBefore(*e.b);
    p.count = 0;
    // Trigger events carry no contact points, and neither do pairs found by Sweep, whose manifold
    // is null; count stays 0 for both.
    if (p.trigger || !e.manifold) return;
    const int n = std::min(e.manifold->getNumContacts(), Collision::kMaxContacts);
    for (int k = 0; k < n; ++k) {
        const btManifoldPoint& pt = e.manifold->getContactPoint(k);
        RawContact& rc = p.contacts[p.count++];
        const glm::vec3 on0 = ToGlm(pt.getPositionWorldOnA()),
                        on1 = ToGlm(pt.getPositionWorldOnB());
        // Bullet's normal on its second body points toward its first. When a is the second body,
        // the two points swap and the normal flips, so that it still points toward a.
        const glm::vec3 toward0 = ToGlm(pt.m_normalWorldOnB);
        rc.onA = e.aIsBody0 ? on0 : on1;
        rc.onB = e.aIsBody0 ? on1 : on0;
        rc.normalTowardA = e.aIsBody0 ? toward0 : -toward0;
        rc.separation = pt.getDistance();
    }
}

bool PhysicsWorld::Impl::Live(const Collider* c) const {
    return c && c->m_physics == &owner && c->m_state && c->m_state->attached &&
           c->isActiveAndEnabled() && !c->IsDestroyRequested() &&
           !c->sceneObject().IsDestroyRequested();
}

// Takes a snapshot of the components, so hooks can change the object's component list while
// CallEach walks receivers. The body's object is added only when it differs from the collider's
// own, or its components would be called twice.
void PhysicsWorld::Impl::Collect(const Collider& self) {
    receivers.clear();
    const SceneObject& o = self.sceneObject();
    for (const auto& comp : o.components()) receivers.emplace_back(comp.get());
    const RigidBody* body = self.m_state->body;
    if (body && &body->sceneObject() != &o)
        for (const auto& comp : body->sceneObject().components())
            receivers.emplace_back(comp.get());
}

template <class Fn>
void PhysicsWorld::Impl::CallEach(const Collider& self, const Ref<Collider>& a,
                                  const Ref<Collider>& b, Fn&& fn) {
    Collect(self);
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        // Tested again before each hook, because the previous one may have destroyed or disabled
        // either collider; the remaining receivers are then skipped.
        if (!Live(a.get()) || !Live(b.get())) return;
        GameComponent* g = receivers[i].get();
        if (!g || !g->isActiveAndEnabled() || g->IsDestroyRequested()) continue;
        try {
            fn(*g);
        } catch (const std::exception& ex) {
            LogErr(std::string("physics: contact hook failed: ") + ex.what(), g);
        }
    }
}

// Builds one side's view. If a moves at (2, 0, 0) and b rests, a gets relativeVelocity (-2, 0, 0)
// and b gets (2, 0, 0). Both colliders must have passed Live, as other's state is read unchecked.
Collision PhysicsWorld::Impl::MakeCollision(const Pending& p, bool forA) const {
    Collision c;
    Collider* self = forA ? p.a.get() : p.b.get();
    Collider* other = forA ? p.b.get() : p.a.get();
    c.collider = other;
    c.rigidbody = other->m_state->body;
    c.relativeVelocity = forA ? p.velB - p.velA : p.velA - p.velB;
    c.contactCount = p.count;
    for (int k = 0; k < p.count; ++k) {
        const RawContact& rc = p.contacts[k];
        ContactPoint& cp = c.contacts[k];
        cp.point = forA ? rc.onB : rc.onA;
        cp.normal = forA ? rc.normalTowardA : -rc.normalTowardA;
        cp.separation = rc.separation;
        cp.thisCollider = self;
        cp.otherCollider = other;
    }
    return c;
}

void PhysicsWorld::Impl::Deliver() {
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Pending& p = events[i];
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? p.a.get() : p.b.get();
            Collider* other = side == 0 ? p.b.get() : p.a.get();
            // Side a goes first. If its hooks end either collider, b gets no call for this pair.
            if (!Live(self) || !Live(other)) break;
            if (p.trigger) {
                CallEach(*self, p.a, p.b, [&](GameComponent& g) { g.onTriggerContact(*other); });
            } else {
                const Collision c = MakeCollision(p, side == 0);
                CallEach(*self, p.a, p.b, [&](GameComponent& g) { g.onCollisionContact(c); });
            }
        }
    }
    events.clear();
    receivers.clear();
}

// Forgets the collider's touching pairs, so a contact found after this counts as new in PostTick.
void PhysicsWorld::Impl::Purge(const Collider& c) {
    const std::uint64_t id = c.instanceId();
    std::erase_if(previous, [id](const PairEntry& e) { return e.lo == id || e.hi == id; });
}

}  // namespace platform
