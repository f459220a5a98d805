#include "platform/physics/physics_world.h"

#include "platform/physics/internal/physics_world_impl.h"

namespace platform {

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    world.getPairCache()->setOverlapFilterCallback(&filter);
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
    im.world.stepSimulation(dt, 0);
    ++im.steps;
    im.WriteBack();
    im.Deliver();
}

void PhysicsWorld::OnWorldDestroyed() {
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
