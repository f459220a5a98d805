// Building the Bullet side from the components: shapes, attachment of colliders to bodies,
// own objects of static colliders and triggers, bodies and joints; and registration.
#include "platform/physics/internal/physics_world_impl.h"

namespace platform {

// Walks from the collider's own object up to the root, so the nearest registered body wins. A body
// that is not registered with this world is passed over, and the collider then falls to an
// ancestor's body or, when null is returned, becomes static.
RigidBody* PhysicsWorld::Impl::FindBody(const Collider& c) const {
    for (const SceneObject* o = &c.sceneObject(); o; o = o->parent()) {
        std::vector<RigidBody*> found;
        o->GetComponents(found);
        for (RigidBody* b : found)
            if (b->m_physics == &owner && b->m_state) return b;
    }
    return nullptr;
}

// The centre goes through the full transform, scale included, but the resulting frame has only
// rotation and position. The size of the shape gets its scale in BuildShape instead.
btTransform PhysicsWorld::Impl::ColliderFrame(const Collider& c) {
    const Transform& t = c.transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.Describe().center)));
}

bool PhysicsWorld::Impl::BuildShape(Collider& c, ColliderState& s) {
    s.shape.reset();
    const ShapeDesc d = c.Describe();
    // The absolute value lets a mirrored object, with a negative scale, still give positive sizes.
    const glm::vec3 sc = glm::abs(c.transform().lossyScale());
    const std::string where = "physics: " + ObjectPath(c.sceneObject()) + ": ";
    auto fail = [&](const std::string& what) {
        LogErr(where + what + "; left out of the physics world", &c);
        return false;
    };
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            // Size (2, 1, 1) under scale (1, 1, 3) gives half sizes (1, 0.5, 1.5) and an extent of
            // 0.5.
            const glm::vec3 half = d.size * sc * 0.5f;
            if (!Finite(half) || !(half.x > 0.f && half.y > 0.f && half.z > 0.f))
                return fail("box collider of size " + Vec(d.size * sc) + " has no volume");
            s.shape = std::make_unique<btBoxShape>(ToBt(half));
            s.extent = std::min({half.x, half.y, half.z});
            break;
        }
        case ShapeDesc::Kind::Sphere: {
            // A Bullet sphere cannot be stretched, so the largest scale is used and the sphere
            // covers the scaled object on every axis.
            const float r = d.radius * std::max({sc.x, sc.y, sc.z});
            if (!std::isfinite(r) || !(r > 0.f))
                return fail("sphere collider of radius " + std::to_string(r) + " has no volume");
            s.shape = std::make_unique<btSphereShape>(r);
            s.extent = r;
            break;
        }
        case ShapeDesc::Kind::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            // The radius scales with the larger of the two axes across the capsule: for direction
            // 1 (y) these are z and x. The height scales along the capsule's own axis.
            const float r = d.radius * std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
            const float h = d.height * sc[axis];
            if (!std::isfinite(r) || !std::isfinite(h) || !(r > 0.f) || h < 0.f)
                return fail("capsule collider of radius " + std::to_string(r) + " and height " +
                            std::to_string(h) + " has no volume");
            // The authored height includes the round caps, while Bullet wants the distance between
            // the cap centres. Height 2 with radius 0.5 gives 1; a height below twice the radius
            // gives 0, which is a sphere.
            const float cylinder = std::max(0.f, h - 2.f * r);
            if (axis == 0)
                s.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 1)
                s.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            else
                s.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            s.extent = r;
            break;
        }
        case ShapeDesc::Kind::ConvexHull: {
            if (!d.points || d.points->empty()) return fail("convex hull collider has no points");
            if (d.concave)
                LogWarn(where + "only convex mesh colliders are supported; using the convex hull",
                        &c);
            // Starting from opposite infinities makes the first point set both bounds.
            glm::vec3 lo(INFINITY), hi(-INFINITY);
            auto hull = std::make_unique<btConvexHullShape>();
            for (const glm::vec3& p : *d.points) {
                const glm::vec3 q = p * sc;
                if (!Finite(q))
                    return fail("convex hull collider has a point that is not a number");
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
                // Passing false puts off the bounds update, which is done once after the loop
                // instead of for each point.
                hull->addPoint(ToBt(q), false);
            }
            const glm::vec3 span = hi - lo;
            if (std::max({span.x, span.y, span.z}) <= 0.f)
                return fail("convex hull collider's points span no volume");
            // A flat hull is accepted, since the check above fails only when all three spans are
            // zero. The margin is a tenth of the thinnest span within 0.001 and 0.01: a span of
            // 0.05 gives 0.005, and 0.4 gives 0.01.
            const float minSpan = std::min({span.x, span.y, span.z});
            // The margin pads the hull on every side; keep it small so hulls rest where their
            // points say.
            hull->setMargin(std::clamp(minSpan * 0.1f, 0.001f, 0.01f));
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            // For a flat hull half the span is 0, so the margin takes over and keeps the extent
            // above zero; ApplyProperties treats 0 as having no size to sweep.
            s.extent = std::max(minSpan * 0.5f, hull->getMargin());
            s.shape = std::move(hull);
            break;
        }
    }
    return true;
}

// Takes the body out of the simulation and marks it for rebuilding, but keeps the btRigidBody, so
// its pose, velocity and actor id carry over to the rebuild.
void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyState& bs) {
    if (bs.rb && bs.inWorld) world.removeRigidBody(bs.rb.get());
    bs.inWorld = false;
    // The compound may point at a shape about to be freed; hold a harmless one until rebuilt.
    if (bs.rb) bs.rb->setCollisionShape(&placeholder);
    // Freed after the body has been given the placeholder, so the body does not point at a dead
    // compound.
    bs.compound.reset();
    bs.dirty = true;
    structureDirty = true;
}

// The count goes down according to builtTrigger, so that flag must still hold the value the object
// was built with. Resolve therefore updates it after Detach, not before.
void PhysicsWorld::Impl::RemoveOwnObject(ColliderState& s) {
    if (s.object) {
        world.removeCollisionObject(s.object.get());
        if (s.builtTrigger) --triggerObjects;
    }
    s.object.reset();
    s.needsObject = false;
}

// Undoes Resolve: frees the collider's own object and pulls it out of its body, which then leaves
// the world until rebuilt. The shape itself is kept, so a collider that merely changes body can
// reuse it.
void PhysicsWorld::Impl::Detach(Collider& c) {
    ColliderState& s = *c.m_state;
    RemoveOwnObject(s);
    if (s.body && s.body->m_state) {
        BodyState& bs = *s.body->m_state;
        // Erased from both lists, because isTrigger may have changed since the collider was added.
        std::erase(bs.solids, &c);
        std::erase(bs.triggers, &c);
        RemoveBodyFromWorld(bs);
    }
    s.body = nullptr;
    s.childIndex = -1;
    s.attached = false;
}

// Decides which body a collider belongs to and queues the work that follows from it. It builds no
// collision object; it sets needsObject or the body's dirty flag for a later step.
void PhysicsWorld::Impl::Resolve(Collider& c) {
    ColliderState& s = *c.m_state;
    s.dirty = false;
    RigidBody* body = FindBody(c);
    const bool trigger = c.isTrigger();
    // A dirty mark alone costs little: when shape, body and trigger state are all unchanged, the
    // collider stays as it is and its body is not rebuilt.
    if (s.attached && !s.shapeDirty && body == s.body && trigger == s.builtTrigger) return;
    // Must come before BuildShape, which frees the shape that the old object or body may still be
    // using.
    Detach(c);
    if (s.shapeDirty) {
        s.valid = BuildShape(c, s);
        s.shapeDirty = false;
    }
    // A collider with a bad shape stays unattached, and is not measured again until shapeDirty is
    // set.
    if (!s.valid) return;
    s.body = body;
    s.builtTrigger = trigger;
    if (body) {
        // A centred collider on the body's own object sits exactly at the body's frame; the
        // computed product would carry rounding, and a body with one such collider then
        // takes the shape itself instead of a compound around it.
        if (&body->sceneObject() == &c.sceneObject() && c.Describe().center == glm::vec3(0.f))
            s.local = btTransform::getIdentity();
        else
            s.local = PoseOf(body->transform()).inverse() * ColliderFrame(c);
        BodyState& bs = *body->m_state;
        (trigger ? bs.triggers : bs.solids).push_back(&c);
        bs.dirty = true;
    }
    s.needsObject = !body;  // a body decides for its triggers when it is built
    s.attached = true;
}

// Tags a Bullet object so that callbacks can find the component behind it. The kind tells what
// type the pointer has, so the two must be set together, and the actor id feeds the pair filter.
void PhysicsWorld::Impl::SetUser(btCollisionObject& o, ObjectKind kind, void* p, int actor) {
    o.setUserIndex(kind);
    o.setUserPointer(p);
    o.setUserIndex2(actor);
}

// Makes a separate collision object for a collider, in one of two forms: a static one when it has
// no body, or a kinematic trigger that follows its body. Solids of a body do not come here, since
// they are part of the body's own shape.
void PhysicsWorld::Impl::BuildOwnObject(Collider& c) {
    ColliderState& s = *c.m_state;
    s.needsObject = false;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s.shape.get());
    if (!s.body) {
        obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                               (s.builtTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        s.category = s.builtTrigger ? kStaticTrigger : kStaticSolid;
        obj->setWorldTransform(ColliderFrame(c));
        s.syncedPos = c.transform().position();
        s.syncedRot = c.transform().rotation();
        SetUser(*obj, kColliderObject, &c, 0);
        world.addCollisionObject(obj.get(), s.category, MaskOf(s.category));
        obj->setActivationState(ISLAND_SLEEPING);
    } else {
        BodyState& bs = *s.body->m_state;
        obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
        obj->setActivationState(DISABLE_DEACTIVATION);
        s.category = s.body->isKinematic() ? kKinematicTrigger : kDynamicTrigger;
        // The simulated pose is preferred over the transform, so the trigger starts where the
        // engine has the body.
        obj->setWorldTransform(bs.rb ? bs.rb->getWorldTransform() * s.local
                                     : PoseOf(s.body->transform()) * s.local);
        SetUser(*obj, kColliderObject, &c, bs.actorId);
        world.addCollisionObject(obj.get(), s.category, MaskOf(s.category));
    }
    // The world keeps a raw pointer and the state owns the object, so it must be removed from the
    // world before it is reset, as RemoveOwnObject does.
    s.object = std::move(obj);
    if (s.builtTrigger) ++triggerObjects;
}

// Moves a body's follower triggers to the category that matches its kinematic state. Bullet takes
// group and mask when an object is added, so a change means removing it and adding it again.
void PhysicsWorld::Impl::RefreshFollowers(RigidBody& b) {
    BodyState& bs = *b.m_state;
    for (Collider* c : bs.triggers) {
        ColliderState& s = *c->m_state;
        if (!s.object) continue;
        const int cat = b.isKinematic() ? kKinematicTrigger : kDynamicTrigger;
        if (cat == s.category) continue;
        world.removeCollisionObject(s.object.get());
        s.category = cat;
        world.addCollisionObject(s.object.get(), cat, MaskOf(cat));
    }
}

// Copies the component's settings to the Bullet body. The shape and bs.extent must be set
// beforehand, because inertia is computed from the one and the sweep settings from the other.
void PhysicsWorld::Impl::ApplyProperties(RigidBody& b) {
    BodyState& bs = *b.m_state;
    btRigidBody& rb = *bs.rb;
    rb.setDamping(DampingFromRate(b.m_drag), DampingFromRate(b.m_angularDrag));
    rb.setLinearFactor(ToBt(b.m_linearFactor));
    rb.setAngularFactor(ToBt(b.m_angularFactor));
    if (b.m_useGravity) {
        // Without the flag, a body with gravity off would be given the world's gravity when it is
        // added to the world.
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world.getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    // Bullet sweeps a body when it moves further than the threshold in one step. An extent of 0.5
    // sweeps a sphere of radius 0.4 for moves beyond 0.5; a threshold of 0 turns sweeping off.
    if (b.m_continuous && bs.extent > 0.f) {
        rb.setCcdMotionThreshold(bs.extent);
        rb.setCcdSweptSphereRadius(bs.extent * 0.8f);
    } else {
        rb.setCcdMotionThreshold(0.f);
        rb.setCcdSweptSphereRadius(0.f);
    }
    const btCollisionShape* shape = rb.getCollisionShape();
    if (b.m_isKinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Zero mass gives the body infinite inertia, so contacts and forces cannot move it.
        rb.setMassProps(0.f, btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The floor keeps a mass of 0 from reaching Bullet, which would treat the body as static.
        const float mass = std::max(b.m_mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        rb.setMassProps(mass, inertia);
        // It has to be forced, because the plain setter does not leave DISABLE_DEACTIVATION, the
        // state a formerly kinematic body is in.
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.f);
    }
    rb.updateInertiaTensor();
}

// Builds the body, or updates it in place, and leaves it in the world. It is taken out first
// because its group, mask and mass are sorted out by Bullet on adding. The colliders must have
// been resolved already, since their shapes and local frames are used as they stand.
void PhysicsWorld::Impl::BuildBody(RigidBody& b) {
    BodyState& bs = *b.m_state;
    bs.dirty = false;
    if (bs.rb && bs.inWorld) world.removeRigidBody(bs.rb.get());
    bs.inWorld = false;

    // Shape: the solids. A body of triggers only is itself the trigger; otherwise each of
    // its triggers is an object of its own that follows it.
    bs.triggerBody = bs.solids.empty() && !bs.triggers.empty();
    for (Collider* c : bs.triggers) {
        ColliderState& cs = *c->m_state;
        if (bs.triggerBody)
            RemoveOwnObject(cs);
        else if (!cs.object)
            cs.needsObject = true;
    }
    // One list makes up the shape, so a body with both solids and triggers leaves its triggers out
    // here.
    const auto& list = bs.triggerBody ? bs.triggers : bs.solids;
    btCollisionShape* shape = &placeholder;
    std::unique_ptr<btCompoundShape> compound;
    bs.extent = 0.f;
    if (list.size() == 1 && IsIdentity(list[0]->m_state->local)) {
        shape = list[0]->m_state->shape.get();
        list[0]->m_state->childIndex = -1;
    } else if (!list.empty()) {
        // The argument turns on Bullet's bounding tree for the children: nine colliders get one,
        // eight are tested one by one.
        compound = std::make_unique<btCompoundShape>(list.size() > 8);
        for (std::size_t i = 0; i < list.size(); ++i) {
            compound->addChildShape(list[i]->m_state->local, list[i]->m_state->shape.get());
            // Kept in step with the order in which children are added, so a child index from a
            // contact can be matched to its collider.
            list[i]->m_state->childIndex = static_cast<int>(i);
        }
        shape = compound.get();
    }
    // Takes the smallest extent of all colliders, with 0 standing for none seen yet: 0.5 and 0.2
    // give 0.2. Triggers count as well, in the loop below.
    for (Collider* c : bs.solids)
        bs.extent = bs.extent == 0.f ? c->m_state->extent : std::min(bs.extent, c->m_state->extent);
    for (Collider* c : bs.triggers)
        bs.extent = bs.extent == 0.f ? c->m_state->extent : std::min(bs.extent, c->m_state->extent);

    const bool kinematic = b.m_isKinematic;
    Transform& t = b.transform();
    if (!bs.rb) {
        btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, shape, btVector3(1, 1, 1));
        bs.rb = std::make_unique<btRigidBody>(info);
        // Given once, when the Bullet body is created, and kept through later rebuilds.
        bs.actorId = nextActorId++;
        SetUser(*bs.rb, kBodyObject, &b, bs.actorId);
        const btTransform pose = PoseOf(t);
        bs.rb->setWorldTransform(pose);
        // Bullet works out a kinematic body's velocity from the difference between these two
        // poses, so both start equal to avoid a false jump.
        bs.rb->setInterpolationWorldTransform(pose);
        bs.target = pose;
        bs.builtKinematic = kinematic;
        if (!kinematic) {
            bs.rb->setLinearVelocity(ToBt(b.m_velocity));
            bs.rb->setAngularVelocity(ToBt(b.m_angularVelocity));
        }
        RecordWritten(b);
    } else {
        bs.rb->setCollisionShape(shape);
        // A rebuild for any other reason leaves pose and velocity alone, so a change of mass or
        // shape does not disturb a moving body.
        if (bs.builtKinematic != kinematic) {
            bs.builtKinematic = kinematic;
            if (kinematic) {
                // Velocities from the dynamic phase are dropped, so a later switch back starts
                // from rest unless code sets new ones.
                b.m_velocity = b.m_angularVelocity = glm::vec3(0.f);
                bs.target = PoseOf(t);
            } else {
                // Resume from where the transform put it, with the velocity code set meanwhile.
                const btTransform pose = PoseOf(t);
                bs.rb->setWorldTransform(pose);
                bs.rb->setInterpolationWorldTransform(pose);
                RecordWritten(b);
                bs.rb->setLinearVelocity(ToBt(b.m_velocity));
                bs.rb->setAngularVelocity(ToBt(b.m_angularVelocity));
            }
        }
    }
    // The previous compound is freed here, after the body has been pointed at the new shape.
    bs.compound = std::move(compound);
    // A body of one collider names it directly: contact scans then skip the body's lists.
    if (bs.compound || list.empty())
        SetUser(*bs.rb, kBodyObject, &b, bs.actorId);
    else
        SetUser(*bs.rb, kColliderObject, list.front(), bs.actorId);
    // Goes before the pending forces, because Bullet multiplies a force by the linear or angular
    // factor at the moment it is applied.
    ApplyProperties(b);
    if (!kinematic) {
        bs.rb->applyCentralForce(ToBt(b.m_pendingForce));
        bs.rb->applyTorque(ToBt(b.m_pendingTorque));
    }
    // Cleared for kinematic bodies too, so forces requested meanwhile are dropped instead of being
    // released on a later switch to dynamic.
    b.m_pendingForce = b.m_pendingTorque = glm::vec3(0.f);
    // A body without colliders still simulates with the placeholder shape, but under kNoPairs.
    bs.category = bs.triggerBody      ? (kinematic ? kKinematicTrigger : kDynamicTrigger)
                  : bs.solids.empty() ? kNoPairs
                                      : (kinematic ? kKinematicSolid : kDynamicSolid);
    if (bs.triggerBody)
        bs.rb->setCollisionFlags(bs.rb->getCollisionFlags() |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
    else
        bs.rb->setCollisionFlags(bs.rb->getCollisionFlags() &
                                 ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world.addRigidBody(bs.rb.get(), bs.category, MaskOf(bs.category));
    if (!b.m_useGravity) bs.rb->setGravity(btVector3(0, 0, 0));
    bs.inWorld = true;
    bs.depth = depthOf(b.sceneObject());
}

// Notes the transform's change count at a moment when the transform and the engine agree on the
// pose.
void PhysicsWorld::Impl::RecordWritten(RigidBody& b) {
    BodyState& bs = *b.m_state;
    bs.writtenChangeCount = b.transform().changeCount();
}

// Applies changed settings at once instead of at the next Sync. The followers are refreshed after
// the body, since their category depends on its kinematic state, and a dynamic body is woken
// because a sleeping one would not respond to the new values.
void PhysicsWorld::Impl::RebuildNow(RigidBody& b) {
    BodyState& bs = *b.m_state;
    if (!bs.rb) return;  // not built yet: built with the new values before the next step
    bs.dirty = true;
    BuildBody(b);
    RefreshFollowers(b);
    if (!b.m_isKinematic) bs.rb->activate(true);
}

// Leaves the stored frames alone, so a joint that is built again later returns to its original
// rest pose. MarkDirty is what discards them.
void PhysicsWorld::Impl::RemoveConstraint(Joint& j) {
    JointState& s = *j.m_state;
    if (s.constraint) world.removeConstraint(s.constraint.get());
    s.constraint.reset();
    s.a = s.b = nullptr;
}

// Must run before a body's Bullet object is freed, since constraints refer to it directly. The
// joints stay registered, and structureDirty has them tried again.
void PhysicsWorld::Impl::DetachJointsOf(RigidBody& b) {
    for (Joint* j : joints)
        if (j->m_state->constraint && (j->m_state->a == &b || j->m_state->b == &b)) {
            RemoveConstraint(*j);
            structureDirty = true;
        }
}

// Being registered is not enough: a body between RemoveBodyFromWorld and its rebuild has a Bullet
// object but is not in the world.
bool PhysicsWorld::Impl::BodyReady(const RigidBody* b, const PhysicsWorld& w) {
    return b && b->m_physics == &w && b->m_state && b->m_state->rb && b->m_state->inWorld;
}

namespace {
// Fraction of a joint's socket separation removed per step, as the joint asks (0.05..1).
btScalar ErrorCorrection(const Joint& j) { return std::clamp(j.errorCorrection, 0.05f, 1.f); }
}  // namespace

// Builds the constraint if both ends are ready, and otherwise returns with nothing changed so that
// it can be tried again. With no connected body, the other end is fixed in the world.
void PhysicsWorld::Impl::TryBuildJoint(Joint& j) {
    JointState& s = *j.m_state;
    if (s.constraint) return;
    RigidBody* a = j.body();
    RigidBody* b = j.connectedBody.get();
    if (!BodyReady(a, owner)) return;
    if (b && !BodyReady(b, owner)) return;
    // Without this test the joint would be pinned to the world by a frame that was measured in the
    // lost partner's space.
    if (s.framesSet && s.framesWithConnected && !b) return;  // its partner is gone
    if (a == b) {
        // Logged once per joint until MarkDirty clears the flag, since a joint that cannot be
        // built may be tried repeatedly.
        if (!s.reportedSelf)
            LogErr(
                "physics: " + ObjectPath(j.sceneObject()) + ": joint is connected to its own body",
                &j);
        s.reportedSelf = true;
        return;
    }
    btRigidBody& ra = *a->m_state->rb;
    // The frames are measured on the first build and reused afterwards, so a body that leaves and
    // returns in another pose does not shift the rest pose.
    if (!s.framesSet) {
        const Transform& t = j.transform();
        const glm::vec3 w = t.TransformPoint(j.anchor);
        glm::vec3 x = t.TransformDirection(j.axis);
        // An axis of practically no length cannot be normalized, so the object's local x is used.
        if (glm::dot(x, x) < 1e-12f) x = t.TransformDirection(glm::vec3(1, 0, 0));
        x = glm::normalize(x);
        glm::vec3 y0(0, 1, 0);
        if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) y0 = t.TransformDirection(cj->swingAxis);
        // Removes the part of y0 that lies along x, leaving a perpendicular: x (1, 0, 0) and y0
        // (1, 1, 0) give (0, 1, 0).
        glm::vec3 y = y0 - glm::dot(y0, x) * x;
        // When y0 runs along x nothing is left, so a world axis well away from x is chosen: for x
        // (0, 1, 0) that is (1, 0, 0).
        if (glm::dot(y, y) < 1e-8f) {
            y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
            y = y - glm::dot(y, x) * x;
        }
        y = glm::normalize(y);
        glm::vec3 z = glm::cross(x, y);
        btMatrix3x3 basis;
        if (dynamic_cast<HingeJoint*>(&j)) {
            // The hinge turns about the frame's z axis.
            basis = btMatrix3x3(y.x, z.x, x.x, y.y, z.y, x.y, y.z, z.z, x.z);
        } else {
            basis = btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        }
        const btTransform frame(basis, ToBt(w));
        s.frameA = ra.getWorldTransform().inverse() * frame;
        // Bullet's fixed body sits at the world origin, so for a joint to the world the world
        // frame serves unchanged.
        s.frameB = b ? b->m_state->rb->getWorldTransform().inverse() * frame : frame;
        s.framesSet = true;
        s.framesWithConnected = b != nullptr;
    }
    constexpr float kDeg = SIMD_PI / 180.f;
    if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
        // Asymmetric twist: turn frame A to the middle of the range, limit by half its width.
        const float lo = std::min(cj->lowTwistLimit, cj->highTwistLimit);
        const float hi = std::max(cj->lowTwistLimit, cj->highTwistLimit);
        // Works on a copy, so the stored frame is not turned again on each rebuild. Limits of -20
        // and 70 turn it by 25 degrees and allow 45 either way.
        btTransform fa = s.frameA;
        fa.setBasis(fa.getBasis() *
                    btMatrix3x3(btQuaternion(btVector3(1, 0, 0), (lo + hi) * 0.5f * kDeg)));
        auto c = std::make_unique<btConeTwistConstraint>(
            ra, b ? *b->m_state->rb : btTypedConstraint::getFixedBody(), fa, s.frameB);
        // Bullet's first swing span is about the frame's z and the second about its y, which is
        // swingAxis, so swing2Limit comes first. Negative limits count as 0.
        c->setLimit(std::max(cj->swing2Limit, 0.f) * kDeg, std::max(cj->swing1Limit, 0.f) * kDeg,
                    (hi - lo) * 0.5f * kDeg);
        c->setParam(BT_CONSTRAINT_ERP, ErrorCorrection(j), 0);  // the socket (linear) part
        s.constraint = std::move(c);
    } else if (auto* hj = dynamic_cast<HingeJoint*>(&j)) {
        auto c = std::make_unique<btHingeConstraint>(
            ra, b ? *b->m_state->rb : btTypedConstraint::getFixedBody(), s.frameA, s.frameB);
        // Bullet takes a lower limit above the upper one as a free hinge, which is what 1 and -1
        // ask for. Ordering the authored limits keeps a swapped pair from freeing the hinge by
        // accident.
        if (hj->useLimits)
            c->setLimit(std::min(hj->minLimit, hj->maxLimit) * kDeg,
                        std::max(hj->minLimit, hj->maxLimit) * kDeg);
        else
            c->setLimit(1.f, -1.f);
        c->setParam(BT_CONSTRAINT_ERP, ErrorCorrection(j), -1);
        s.constraint = std::move(c);
    } else {
        return;
    }
    // Zero or less leaves the world's own number of passes in force.
    if (j.solverIterations > 0) s.constraint->setOverrideNumSolverIterations(j.solverIterations);
    s.a = a;
    s.b = b;
    // Bullet's flag means the opposite, to disable collision between the linked bodies, hence the
    // negation.
    world.addConstraint(s.constraint.get(), !j.enableCollision);
    // A sleeping body would not react to the new constraint until something else woke it.
    ra.activate(true);
    if (b) b->m_state->rb->activate(true);
}

// ---- registration ----

void PhysicsWorld::Register(Collider& c) {
    // A second call is ignored. No Bullet object is made here; the raised structureDirty leaves
    // that to the next Sync.
    if (c.m_physics) return;
    c.m_physics = this;
    c.m_state = std::make_unique<ColliderState>();
    m_impl->colliders.push_back(&c);
    m_impl->structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c.m_physics != this) return;
    // The engine must let go of the shape and object first, because both are owned by the state
    // that is freed below.
    m_impl->Detach(c);
    m_impl->Purge(c);
    std::erase(m_impl->colliders, &c);
    c.m_state.reset();
    c.m_physics = nullptr;
}

void PhysicsWorld::MarkDirty(Collider& c) {
    if (c.m_physics != this) return;
    // Setting shapeDirty gets past the early return in Resolve, so size changes that leave body
    // and trigger state alone still rebuild the shape.
    c.m_state->dirty = c.m_state->shapeDirty = true;
    m_impl->structureDirty = true;
}

void PhysicsWorld::Register(RigidBody& b) {
    if (b.m_physics) return;
    b.m_physics = this;
    b.m_state = std::make_unique<BodyState>();
    m_impl->bodies.push_back(&b);
    // Colliders below it may have been static or on an ancestor's body.
    for (Collider* c : b.sceneObject().GetComponentsInChildren<Collider>(true))
        if (c->m_physics == this) c->m_state->dirty = true;
    m_impl->structureDirty = true;
}

void PhysicsWorld::Unregister(RigidBody& b) {
    if (b.m_physics != this) return;
    Impl& im = *m_impl;
    // Constraints go before the Bullet body they refer to.
    im.DetachJointsOf(b);
    BodyState& bs = *b.m_state;
    for (Collider* c : bs.solids) {
        c->m_state->body = nullptr;
        c->m_state->attached = false;
        // The colliders stay registered and keep their shapes. Marked dirty, they are resolved
        // again, to a body further up or as static objects.
        c->m_state->dirty = true;
    }
    for (Collider* c : bs.triggers) {
        // A follower trigger's object carries the actor id of the body that is leaving, so it is
        // dropped and not reused.
        im.RemoveOwnObject(*c->m_state);
        c->m_state->body = nullptr;
        c->m_state->attached = false;
        c->m_state->dirty = true;
    }
    if (bs.rb && bs.inWorld) im.world.removeRigidBody(bs.rb.get());
    std::erase(im.bodies, &b);
    std::erase(im.writeOrder, &b);
    b.m_state.reset();
    b.m_physics = nullptr;
    b.m_velocity = b.m_angularVelocity = glm::vec3(0.f);
    im.structureDirty = true;
}

void PhysicsWorld::ApplyBodyProperties(RigidBody& b) {
    // A full rebuild is used because mass, inertia, category and sweep settings depend on each
    // other. An unregistered body needs nothing, as its values are read when it is built.
    if (b.m_physics == this) m_impl->RebuildNow(b);
}

void PhysicsWorld::ApplyKinematic(RigidBody& b) {
    if (b.m_physics == this) m_impl->RebuildNow(b);
}

void PhysicsWorld::Register(Joint& j) {
    if (j.m_physics) return;
    j.m_physics = this;
    j.m_state = std::make_unique<JointState>();
    m_impl->joints.push_back(&j);
    m_impl->structureDirty = true;
}

void PhysicsWorld::Unregister(Joint& j) {
    if (j.m_physics != this) return;
    // Taken out of the world before the state, which owns the constraint, is freed.
    m_impl->RemoveConstraint(j);
    std::erase(m_impl->joints, &j);
    j.m_state.reset();
    j.m_physics = nullptr;
}

void PhysicsWorld::MarkDirty(Joint& j) {
    if (j.m_physics != this) return;
    m_impl->RemoveConstraint(j);
    // With the frames forgotten, the next build measures them from the current poses. Clearing
    // reportedSelf allows a joint still connected to itself to be reported again.
    j.m_state->framesSet = false;
    j.m_state->reportedSelf = false;
    m_impl->structureDirty = true;
}

}  // namespace platform
