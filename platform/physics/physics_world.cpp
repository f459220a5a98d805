/*
 * Runs one Bullet simulation in step with the World and decides which objects may touch. A fixed
 * step first syncs the engine with the components, then simulates, writes poses back and delivers
 * contacts, in that order. The ignore calls keep a list of collider pairs and a table of layer
 * bits. The pair filter consults these when the broadphase forms a pair, so a new rule must also
 * drop the pairs that already exist.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/internal/physics_world_impl.h"

namespace platform {

bool physics_detail::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // A body and the triggers that follow it share one actor id, so they do not pair with each
    // other. Colliders without a body carry 0, which is exempt from this test.
    const int a0 = o0->getUserIndex2();
    if (a0 != 0 && a0 == o1->getUserIndex2()) return false;
    return !impl->Ignored(o0, o1);
}

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    filter.impl = this;
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // The last argument picks the slot: true runs the callback before the internal step, false
    // after it.
    world.setInternalTickCallback(&Impl::PreTickThunk, this, true);
    world.setInternalTickCallback(&Impl::PostTickThunk, this, false);
    current.reserve(256);
    previous.reserve(256);
    events.reserve(64);
    receivers.reserve(32);
    candidates.reserve(64);
}

PhysicsWorld::PhysicsWorld(World& world, int priority)
    : m_world(&world), m_impl(std::make_unique<Impl>(*this)) {
    m_world->AddSystem(this, priority);
}

PhysicsWorld::~PhysicsWorld() {
    // The joints go first because their constraints refer to Bullet bodies, which are freed when
    // the bodies unregister.
    if (m_world) m_world->RemoveSystem(this);
    while (!m_impl->joints.empty()) Unregister(*m_impl->joints.back());
    while (!m_impl->colliders.empty()) Unregister(*m_impl->colliders.back());
    while (!m_impl->bodies.empty()) Unregister(*m_impl->bodies.back());
}

glm::vec3 PhysicsWorld::gravity() const {
    return ToGlm(m_impl->world.getGravity());
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    m_impl->world.setGravity(ToBt(g));
    // Bodies with gravity off are set back to zero after the world's value changes.
    for (RigidBody* b : m_impl->bodies)
        if (b->m_state->rb && !b->m_useGravity) b->m_state->rb->setGravity(btVector3(0, 0, 0));
}

std::int64_t PhysicsWorld::stepCount() const {
    return m_impl->steps;
}

int PhysicsWorld::objectCount() {
    m_impl->Sync();
    return m_impl->world.getNumCollisionObjects();
}

void PhysicsWorld::Sync() {
    m_impl->Sync();
}

void PhysicsWorld::OnFixedStep(float dt) {
    Impl& im = *m_impl;
    im.Sync();
    im.stepDt = dt;
    // Zero substeps makes Bullet take one step of exactly dt, with no accumulator or interpolation
    // of its own.
    im.world.stepSimulation(dt, 0);
    ++im.steps;
    im.WriteBack();
    im.Deliver();
}

void PhysicsWorld::OnWorldDestroyed() {
    // Keeps the destructor from calling RemoveSystem on a World that is gone.
    m_world = nullptr;
}

void PhysicsWorld::OnComponentDestroyed(GameComponent& component) {
    if (auto* c = ComponentCast<Collider>(&component); c && c->m_physics == this)
        Unregister(*c);
    else if (auto* b = ComponentCast<RigidBody>(&component); b && b->m_physics == this)
        Unregister(*b);
    else if (auto* j = ComponentCast<Joint>(&component); j && j->m_physics == this)
        Unregister(*j);
}

}  // namespace platform

namespace platform {

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    Impl& im = *m_impl;
    // Entries whose collider has been destroyed read as null and are swept out on each call.
    std::erase_if(im.ignored, [](const Impl::IgnoredPair& p) { return !p.a || !p.b; });
    auto same = [&](const Impl::IgnoredPair& p) {
        return (p.a.get() == &a && p.b.get() == &b) || (p.a.get() == &b && p.b.get() == &a);
    };
    const bool present = std::any_of(im.ignored.begin(), im.ignored.end(), same);
    if (!ignore) {
        std::erase_if(im.ignored, same);
        return;  // the pair forms again when the broadphase next finds the overlap
    }
    // The pair is matched in either order, so (a, b) after (b, a) adds no second entry.
    if (present || &a == &b) return;
    im.ignored.push_back({&a, &b});
    // A pair that touches now is separated at once.
    auto* oa = const_cast<btCollisionObject*>(Impl::ObjectOf(a));
    auto* ob = const_cast<btCollisionObject*>(Impl::ObjectOf(b));
    // The rule is stored before the pair is removed, so the filter already refuses it if the
    // overlap is found again. An object outside the broadphase has no handle and no pair to
    // remove.
    if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle())
        im.world.getPairCache()->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(),
                                                       &im.dispatcher);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return std::any_of(m_impl->ignored.begin(), m_impl->ignored.end(), [&](const Impl::IgnoredPair& p) {
        return (p.a.get() == &a && p.b.get() == &b) || (p.a.get() == &b && p.b.get() == &a);
    });
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        LogErr("physics: IgnoreLayerCollision: layers are 0..31, not " + std::to_string(layerA) + " and " +
               std::to_string(layerB));
        return;
    }
    Impl& im = *m_impl;
    const auto a = static_cast<std::size_t>(layerA), b = static_cast<std::size_t>(layerB);
    if (ignore) {
        // The table is kept symmetric: layers 10 and 0 set bit 0 in row 10 and bit 10 in row 0, so
        // a lookup works from either side.
        im.layerIgnore[a] |= 1u << layerB;
        im.layerIgnore[b] |= 1u << layerA;
    } else {
        im.layerIgnore[a] &= ~(1u << layerB);
        im.layerIgnore[b] &= ~(1u << layerA);
    }
    // Recomputed from all rows, since lifting one pair may leave others in force.
    im.anyLayerIgnored =
        std::any_of(im.layerIgnore.begin(), im.layerIgnore.end(), [](std::uint32_t r) { return r != 0; });
    if (!ignore) return;
    // Pairs of those layers that touch now are separated at once.
    struct Drop final : btOverlapCallback {
        const Impl* impl = nullptr;
        // Returning true tells Bullet to remove the pair from its cache.
        bool processOverlap(btBroadphasePair& pair) override {
            return impl->LayersIgnored(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                       static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
        }
    } drop;
    drop.impl = &im;
    im.world.getPairCache()->processAllOverlappingPairs(&drop, &im.dispatcher);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return (m_impl->layerIgnore[static_cast<std::size_t>(layerA)] >> layerB & 1u) != 0;
}

}  // namespace platform
