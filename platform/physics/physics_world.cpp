#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/internal/bullet_state.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"

namespace platform {

using namespace physics_detail;

namespace {

std::string ObjectPath(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

std::string Vec(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

bool IsIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(q.w()) - 1.f) < 1e-7f;
}

float DampingFromRate(float perSecond) {
    // Bullet scales velocity by (1 - d)^dt per step; exp(-rate dt) needs d = 1 - exp(-rate).
    const float d = 1.f - std::exp(-std::max(0.f, perSecond));
    return std::clamp(d, 0.f, 1.f);
}

int depthOf(const SceneObject& o) {
    int d = 0;
    for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// Only what the categories allow, and never two objects of the same body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const int a0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
        const int a1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
        return a0 == 0 || a0 != a1;
    }
};

}  // namespace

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

    explicit Impl(PhysicsWorld& o) : owner(o) {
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

    // ---- lookups ----
    static Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
        if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
        if (o->getUserIndex() != kBodyObject) return nullptr;
        const BodyState& bs = *static_cast<RigidBody*>(o->getUserPointer())->m_state;
        const auto& list = bs.triggerBody ? bs.triggers : bs.solids;
        if (list.empty()) return nullptr;
        if (!bs.compound || childIndex < 0) return list.front();
        return childIndex < static_cast<int>(list.size()) ? list[childIndex] : nullptr;
    }

    RigidBody* FindBody(const Collider& c) const {
        for (const SceneObject* o = &c.sceneObject(); o; o = o->parent()) {
            std::vector<RigidBody*> found;
            o->GetComponents(found);
            for (RigidBody* b : found)
                if (b->m_physics == &owner && b->m_state) return b;
        }
        return nullptr;
    }

    static btTransform ColliderFrame(const Collider& c) {
        const Transform& t = c.transform();
        return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.Describe().center)));
    }

    // ---- shapes ----
    bool BuildShape(Collider& c, ColliderState& s) {
        s.shape.reset();
        const ShapeDesc d = c.Describe();
        const glm::vec3 sc = glm::abs(c.transform().lossyScale());
        const std::string where = "physics: " + ObjectPath(c.sceneObject()) + ": ";
        auto fail = [&](const std::string& what) {
            LogErr(where + what + "; left out of the physics world", &c);
            return false;
        };
        switch (d.kind) {
            case ShapeDesc::Kind::Box: {
                const glm::vec3 half = d.size * sc * 0.5f;
                if (!Finite(half) || !(half.x > 0.f && half.y > 0.f && half.z > 0.f))
                    return fail("box collider of size " + Vec(d.size * sc) + " has no volume");
                s.shape = std::make_unique<btBoxShape>(ToBt(half));
                s.extent = std::min({half.x, half.y, half.z});
                break;
            }
            case ShapeDesc::Kind::Sphere: {
                const float r = d.radius * std::max({sc.x, sc.y, sc.z});
                if (!std::isfinite(r) || !(r > 0.f)) return fail("sphere collider of radius " + std::to_string(r) + " has no volume");
                s.shape = std::make_unique<btSphereShape>(r);
                s.extent = r;
                break;
            }
            case ShapeDesc::Kind::Capsule: {
                const int axis = std::clamp(d.direction, 0, 2);
                const float r = d.radius * std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
                const float h = d.height * sc[axis];
                if (!std::isfinite(r) || !std::isfinite(h) || !(r > 0.f) || h < 0.f)
                    return fail("capsule collider of radius " + std::to_string(r) + " and height " + std::to_string(h) + " has no volume");
                const float cylinder = std::max(0.f, h - 2.f * r);
                if (axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
                else if (axis == 1) s.shape = std::make_unique<btCapsuleShape>(r, cylinder);
                else s.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
                s.extent = r;
                break;
            }
            case ShapeDesc::Kind::ConvexHull: {
                if (!d.points || d.points->empty()) return fail("convex hull collider has no points");
                if (d.concave) LogWarn(where + "only convex mesh colliders are supported; using the convex hull", &c);
                glm::vec3 lo(INFINITY), hi(-INFINITY);
                auto hull = std::make_unique<btConvexHullShape>();
                for (const glm::vec3& p : *d.points) {
                    const glm::vec3 q = p * sc;
                    if (!Finite(q)) return fail("convex hull collider has a point that is not a number");
                    lo = glm::min(lo, q);
                    hi = glm::max(hi, q);
                    hull->addPoint(ToBt(q), false);
                }
                const glm::vec3 span = hi - lo;
                if (std::max({span.x, span.y, span.z}) <= 0.f) return fail("convex hull collider's points span no volume");
                const float minSpan = std::min({span.x, span.y, span.z});
                // The margin pads the hull on every side; keep it small so hulls rest where their points say.
                hull->setMargin(std::clamp(minSpan * 0.1f, 0.001f, 0.01f));
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                s.extent = std::max(minSpan * 0.5f, hull->getMargin());
                s.shape = std::move(hull);
                break;
            }
        }
        return true;
    }

    // ---- attachment ----
    void RemoveBodyFromWorld(BodyState& bs) {
        if (bs.rb && bs.inWorld) world.removeRigidBody(bs.rb.get());
        bs.inWorld = false;
        // The compound may point at a shape about to be freed; hold a harmless one until rebuilt.
        if (bs.rb) bs.rb->setCollisionShape(&placeholder);
        bs.compound.reset();
        bs.dirty = true;
        structureDirty = true;
    }

    void RemoveOwnObject(ColliderState& s) {
        if (s.object) {
            world.removeCollisionObject(s.object.get());
            if (s.builtTrigger) --triggerObjects;
        }
        s.object.reset();
        s.needsObject = false;
    }

    void Detach(Collider& c) {
        ColliderState& s = *c.m_state;
        RemoveOwnObject(s);
        if (s.body && s.body->m_state) {
            BodyState& bs = *s.body->m_state;
            std::erase(bs.solids, &c);
            std::erase(bs.triggers, &c);
            RemoveBodyFromWorld(bs);
        }
        s.body = nullptr;
        s.childIndex = -1;
        s.attached = false;
    }

    void Resolve(Collider& c) {
        ColliderState& s = *c.m_state;
        s.dirty = false;
        RigidBody* body = FindBody(c);
        const bool trigger = c.isTrigger();
        if (s.attached && !s.shapeDirty && body == s.body && trigger == s.builtTrigger) return;
        Detach(c);
        if (s.shapeDirty) {
            s.valid = BuildShape(c, s);
            s.shapeDirty = false;
        }
        if (!s.valid) return;
        s.body = body;
        s.builtTrigger = trigger;
        if (body) {
            const btTransform bodyFrame = PoseOf(body->transform());
            s.local = bodyFrame.inverse() * ColliderFrame(c);
            BodyState& bs = *body->m_state;
            (trigger ? bs.triggers : bs.solids).push_back(&c);
            bs.dirty = true;
        }
        s.needsObject = !body;  // a body decides for its triggers when it is built
        s.attached = true;
    }

    void SetUser(btCollisionObject& o, ObjectKind kind, void* p, int actor) {
        o.setUserIndex(kind);
        o.setUserPointer(p);
        o.setUserIndex2(actor);
    }

    void BuildOwnObject(Collider& c) {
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
            obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            obj->setActivationState(DISABLE_DEACTIVATION);
            s.category = s.body->isKinematic() ? kKinematicTrigger : kDynamicTrigger;
            obj->setWorldTransform(bs.rb ? bs.rb->getWorldTransform() * s.local : PoseOf(s.body->transform()) * s.local);
            SetUser(*obj, kColliderObject, &c, bs.actorId);
            world.addCollisionObject(obj.get(), s.category, MaskOf(s.category));
        }
        s.object = std::move(obj);
        if (s.builtTrigger) ++triggerObjects;
    }

    void RefreshFollowers(RigidBody& b) {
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

    // ---- bodies ----
    void ApplyProperties(RigidBody& b) {
        BodyState& bs = *b.m_state;
        btRigidBody& rb = *bs.rb;
        rb.setDamping(DampingFromRate(b.m_drag), DampingFromRate(b.m_angularDrag));
        if (b.m_useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world.getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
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
            rb.setMassProps(0.f, btVector3(0, 0, 0));
            rb.forceActivationState(DISABLE_DEACTIVATION);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            const float mass = std::max(b.m_mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(mass, inertia);
            rb.setMassProps(mass, inertia);
            rb.forceActivationState(ACTIVE_TAG);
            rb.setDeactivationTime(0.f);
        }
        rb.updateInertiaTensor();
    }

    void BuildBody(RigidBody& b) {
        BodyState& bs = *b.m_state;
        bs.dirty = false;
        if (bs.rb && bs.inWorld) world.removeRigidBody(bs.rb.get());
        bs.inWorld = false;

        // Shape: the solids. A body of triggers only is itself the trigger; otherwise each of
        // its triggers is an object of its own that follows it.
        bs.triggerBody = bs.solids.empty() && !bs.triggers.empty();
        for (Collider* c : bs.triggers) {
            ColliderState& cs = *c->m_state;
            if (bs.triggerBody) RemoveOwnObject(cs);
            else if (!cs.object) cs.needsObject = true;
        }
        const auto& list = bs.triggerBody ? bs.triggers : bs.solids;
        btCollisionShape* shape = &placeholder;
        std::unique_ptr<btCompoundShape> compound;
        bs.extent = 0.f;
        if (list.size() == 1 && IsIdentity(list[0]->m_state->local)) {
            shape = list[0]->m_state->shape.get();
            list[0]->m_state->childIndex = -1;
        } else if (!list.empty()) {
            compound = std::make_unique<btCompoundShape>(list.size() > 8);
            for (std::size_t i = 0; i < list.size(); ++i) {
                compound->addChildShape(list[i]->m_state->local, list[i]->m_state->shape.get());
                list[i]->m_state->childIndex = static_cast<int>(i);
            }
            shape = compound.get();
        }
        for (Collider* c : bs.solids) bs.extent = bs.extent == 0.f ? c->m_state->extent : std::min(bs.extent, c->m_state->extent);
        for (Collider* c : bs.triggers) bs.extent = bs.extent == 0.f ? c->m_state->extent : std::min(bs.extent, c->m_state->extent);

        const bool kinematic = b.m_isKinematic;
        Transform& t = b.transform();
        if (!bs.rb) {
            btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, shape, btVector3(1, 1, 1));
            bs.rb = std::make_unique<btRigidBody>(info);
            bs.actorId = nextActorId++;
            SetUser(*bs.rb, kBodyObject, &b, bs.actorId);
            const btTransform pose = PoseOf(t);
            bs.rb->setWorldTransform(pose);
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
            if (bs.builtKinematic != kinematic) {
                bs.builtKinematic = kinematic;
                if (kinematic) {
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
        bs.compound = std::move(compound);
        // A body of one collider names it directly: contact scans then skip the body's lists.
        if (bs.compound || list.empty()) SetUser(*bs.rb, kBodyObject, &b, bs.actorId);
        else SetUser(*bs.rb, kColliderObject, list.front(), bs.actorId);
        ApplyProperties(b);
        if (!kinematic) {
            bs.rb->applyCentralForce(ToBt(b.m_pendingForce));
            bs.rb->applyTorque(ToBt(b.m_pendingTorque));
        }
        b.m_pendingForce = b.m_pendingTorque = glm::vec3(0.f);
        bs.category = bs.triggerBody ? (kinematic ? kKinematicTrigger : kDynamicTrigger)
                      : bs.solids.empty() ? kNoPairs
                      : (kinematic ? kKinematicSolid : kDynamicSolid);
        if (bs.triggerBody) bs.rb->setCollisionFlags(bs.rb->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        else bs.rb->setCollisionFlags(bs.rb->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(bs.rb.get(), bs.category, MaskOf(bs.category));
        if (!b.m_useGravity) bs.rb->setGravity(btVector3(0, 0, 0));
        bs.inWorld = true;
        bs.depth = depthOf(b.sceneObject());
    }

    void RecordWritten(RigidBody& b) {
        BodyState& bs = *b.m_state;
        bs.writtenChangeCount = b.transform().changeCount();
    }

    // Body properties or the kinematic flag changed: takes effect now.
    void RebuildNow(RigidBody& b) {
        BodyState& bs = *b.m_state;
        if (!bs.rb) return;  // not built yet: built with the new values before the next step
        bs.dirty = true;
        BuildBody(b);
        RefreshFollowers(b);
        if (!b.m_isKinematic) bs.rb->activate(true);
    }

    // ---- joints ----
    void RemoveConstraint(Joint& j) {
        JointState& s = *j.m_state;
        if (s.constraint) world.removeConstraint(s.constraint.get());
        s.constraint.reset();
        s.a = s.b = nullptr;
    }

    void DetachJointsOf(RigidBody& b) {
        for (Joint* j : joints)
            if (j->m_state->constraint && (j->m_state->a == &b || j->m_state->b == &b)) {
                RemoveConstraint(*j);
                structureDirty = true;
            }
    }

    static bool BodyReady(const RigidBody* b, const PhysicsWorld& w) {
        return b && b->m_physics == &w && b->m_state && b->m_state->rb && b->m_state->inWorld;
    }

    void TryBuildJoint(Joint& j) {
        JointState& s = *j.m_state;
        if (s.constraint) return;
        RigidBody* a = j.body();
        RigidBody* b = j.connectedBody.get();
        if (!BodyReady(a, owner)) return;
        if (b && !BodyReady(b, owner)) return;
        if (s.framesSet && s.framesWithConnected && !b) return;  // its partner is gone
        if (a == b) {
            if (!s.reportedSelf) LogErr("physics: " + ObjectPath(j.sceneObject()) + ": joint is connected to its own body", &j);
            s.reportedSelf = true;
            return;
        }
        btRigidBody& ra = *a->m_state->rb;
        if (!s.framesSet) {
            const Transform& t = j.transform();
            const glm::vec3 w = t.TransformPoint(j.anchor);
            glm::vec3 x = t.TransformDirection(j.axis);
            if (glm::dot(x, x) < 1e-12f) x = t.TransformDirection(glm::vec3(1, 0, 0));
            x = glm::normalize(x);
            glm::vec3 y0(0, 1, 0);
            if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) y0 = t.TransformDirection(cj->swingAxis);
            glm::vec3 y = y0 - glm::dot(y0, x) * x;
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
            s.frameB = b ? b->m_state->rb->getWorldTransform().inverse() * frame : frame;
            s.framesSet = true;
            s.framesWithConnected = b != nullptr;
        }
        constexpr float kDeg = SIMD_PI / 180.f;
        if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
            // Asymmetric twist: turn frame A to the middle of the range, limit by half its width.
            const float lo = std::min(cj->lowTwistLimit, cj->highTwistLimit);
            const float hi = std::max(cj->lowTwistLimit, cj->highTwistLimit);
            btTransform fa = s.frameA;
            fa.setBasis(fa.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), (lo + hi) * 0.5f * kDeg)));
            auto c = std::make_unique<btConeTwistConstraint>(ra, b ? *b->m_state->rb : btTypedConstraint::getFixedBody(), fa,
                                                             s.frameB);
            c->setLimit(std::max(cj->swing2Limit, 0.f) * kDeg, std::max(cj->swing1Limit, 0.f) * kDeg, (hi - lo) * 0.5f * kDeg);
            s.constraint = std::move(c);
        } else if (auto* hj = dynamic_cast<HingeJoint*>(&j)) {
            auto c = std::make_unique<btHingeConstraint>(ra, b ? *b->m_state->rb : btTypedConstraint::getFixedBody(), s.frameA,
                                                         s.frameB);
            if (hj->useLimits) c->setLimit(std::min(hj->minLimit, hj->maxLimit) * kDeg, std::max(hj->minLimit, hj->maxLimit) * kDeg);
            else c->setLimit(1.f, -1.f);
            s.constraint = std::move(c);
        } else {
            return;
        }
        s.a = a;
        s.b = b;
        world.addConstraint(s.constraint.get(), !j.enableCollision);
        ra.activate(true);
        if (b) b->m_state->rb->activate(true);
    }

    // ---- per step ----
    void Sync() {
        if (structureDirty) {
            structureDirty = false;
            for (Collider* c : colliders)
                if (c->m_state->dirty || c->m_state->shapeDirty) Resolve(*c);
            for (RigidBody* b : bodies)
                if (b->m_state->dirty) BuildBody(*b);
            for (Collider* c : colliders)
                if (c->m_state->needsObject) BuildOwnObject(*c);
            writeOrder = bodies;
            std::stable_sort(writeOrder.begin(), writeOrder.end(),
                             [](const RigidBody* x, const RigidBody* y) { return x->m_state->depth < y->m_state->depth; });
            for (Joint* j : joints) TryBuildJoint(*j);
        }
        SyncTransforms();
    }

    void SyncTransforms() {
        for (Collider* c : colliders) {
            ColliderState& s = *c->m_state;
            if (!s.object || s.body) continue;
            const Transform& t = c->transform();
            const glm::vec3 p = t.position();
            const glm::quat q = t.rotation();
            if (p == s.syncedPos && q == s.syncedRot) continue;
            s.syncedPos = p;
            s.syncedRot = q;
            s.object->setWorldTransform(ColliderFrame(*c));
            world.updateSingleAabb(s.object.get());
        }
        for (RigidBody* b : bodies) {
            BodyState& s = *b->m_state;
            if (!s.rb || !s.inWorld) continue;
            const Transform& t = b->transform();
            if (b->m_isKinematic) {
                s.target = PoseOf(t);
            } else if (t.changeCount() != s.writtenChangeCount) {
                // Code moved the transform of a dynamic body: teleport it, keeping its velocity.
                const btTransform pose = PoseOf(t);
                s.rb->setWorldTransform(pose);
                s.rb->setInterpolationWorldTransform(pose);
                s.rb->activate(true);
                RecordWritten(*b);
            }
        }
    }

    static void PreTickThunk(btDynamicsWorld* w, btScalar dt) { static_cast<Impl*>(w->getWorldUserInfo())->PreTick(dt); }
    static void PostTickThunk(btDynamicsWorld* w, btScalar dt) { static_cast<Impl*>(w->getWorldUserInfo())->PostTick(dt); }

    void PreTick(btScalar dt) {
        for (RigidBody* b : bodies) {
            BodyState& s = *b->m_state;
            if (!s.rb || !s.inWorld) continue;
            btRigidBody& rb = *s.rb;
            s.prevPose = rb.getWorldTransform();
            if (b->m_isKinematic) {
                // Moved here, at the start of the step, so contacts see it where it now is.
                s.preVelocity = dt > 0 ? (s.target.getOrigin() - s.prevPose.getOrigin()) / dt : btVector3(0, 0, 0);
                rb.setWorldTransform(s.target);
                rb.setInterpolationWorldTransform(s.target);
                rb.setLinearVelocity(btVector3(0, 0, 0));
                rb.setAngularVelocity(btVector3(0, 0, 0));
            } else {
                s.preVelocity = rb.getLinearVelocity();
            }
            for (Collider* c : s.triggers)
                if (c->m_state->object) c->m_state->object->setWorldTransform(rb.getWorldTransform() * c->m_state->local);
        }
    }

    static std::uint64_t Id(const Collider* c) { return c->instanceId(); }

    void AddPair(Collider* c0, Collider* c1, const btPersistentManifold* m) {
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

    // Finds triggers a fast collider passed through during the step (or, for a fast trigger,
    // anything it passed through): the discrete test sees only the poses at each step.
    struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
        Impl* impl;
        Collider* self;
        int category, actor;
        bool selfTrigger;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!(proxy->m_collisionFilterGroup & MaskOf(category)) || !(category & proxy->m_collisionFilterMask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex2() == actor) return false;
            return selfTrigger || !o->hasContactResponse();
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
    static btTransform StepMotion(const btCollisionObject& o) {
        const RigidBody* body = nullptr;
        if (o.getUserIndex() == kBodyObject) body = static_cast<const RigidBody*>(o.getUserPointer());
        else if (o.getUserIndex() == kColliderObject) body = static_cast<const Collider*>(o.getUserPointer())->m_state->body;
        if (!body || !body->m_state || !body->m_state->rb) return btTransform::getIdentity();
        const BodyState& bs = *body->m_state;
        return bs.rb->getWorldTransform() * bs.prevPose.inverse();
    }

    // Candidates come from a box query over the swept bounds, cheaper than a ray walk of
    // the broadphase. Each candidate that may pair gets the exact swept-shape test in its own
    // frame (its motion during the step taken off), so two bodies moving together are not
    // taken for a pass-through; a relative move within `extent` metres needs no sweep, the
    // discrete test sees that overlap.
    void Sweep(Collider& c, int category, int actor, float extent, const btTransform& from, const btTransform& to) {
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
            if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) continue;
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            const btTransform start = StepMotion(*o) * from;
            if ((to.getOrigin() - start.getOrigin()).length2() <= limit) continue;
            btCollisionWorld::objectQuerySingle(shape, start, to, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0.f);
        }
    }

    void PostTick(btScalar) {
        current.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() <= 0) continue;
            const btManifoldPoint& pt = m->getContactPoint(0);
            AddPair(ColliderOf(m->getBody0(), pt.m_index0), ColliderOf(m->getBody1(), pt.m_index1), m);
        }
        int triggers = triggerObjects;
        for (const RigidBody* b : bodies) triggers += b->m_state->triggerBody && b->m_state->inWorld;
        for (RigidBody* b : bodies) {
            BodyState& s = *b->m_state;
            if (!s.rb || !s.inWorld || !b->m_continuous || s.extent <= 0.f) continue;
            const btTransform& now = s.rb->getWorldTransform();
            if ((now.getOrigin() - s.prevPose.getOrigin()).length2() <= s.extent * s.extent) continue;
            if (triggers > 0)
                for (Collider* c : s.solids)
                    Sweep(*c, s.category, s.actorId, s.extent, s.prevPose * c->m_state->local, now * c->m_state->local);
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
        current.erase(std::unique(current.begin(), current.end(),
                                  [](const PairEntry& x, const PairEntry& y) { return x.lo == y.lo && x.hi == y.hi; }),
                      current.end());
        auto less = [](const PairEntry& x, const PairEntry& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; };
        std::size_t j = 0;
        for (const PairEntry& e : current) {
            while (j < previous.size() && less(previous[j], e)) ++j;
            if (j < previous.size() && !less(e, previous[j])) continue;  // touching before: not new
            QueueEvent(e);
        }
        std::swap(current, previous);
    }

    static glm::vec3 VelocityBefore(const Collider& c) {
        const ColliderState& s = *c.m_state;
        return s.body ? ToGlm(s.body->m_state->preVelocity) : glm::vec3(0.f);
    }

    void QueueEvent(const PairEntry& e) {
        if (e.a->IsDestroyRequested() || e.b->IsDestroyRequested()) return;
        Pending& p = events.emplace_back();
        p.a = e.a;
        p.b = e.b;
        p.trigger = e.a->m_state->builtTrigger || e.b->m_state->builtTrigger;
        p.velA = VelocityBefore(*e.a);
        p.velB = VelocityBefore(*e.b);
        p.count = 0;
        if (p.trigger || !e.manifold) return;
        const int n = std::min(e.manifold->getNumContacts(), Collision::kMaxContacts);
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = e.manifold->getContactPoint(k);
            RawContact& rc = p.contacts[p.count++];
            const glm::vec3 on0 = ToGlm(pt.getPositionWorldOnA()), on1 = ToGlm(pt.getPositionWorldOnB());
            const glm::vec3 toward0 = ToGlm(pt.m_normalWorldOnB);
            rc.onA = e.aIsBody0 ? on0 : on1;
            rc.onB = e.aIsBody0 ? on1 : on0;
            rc.normalTowardA = e.aIsBody0 ? toward0 : -toward0;
            rc.separation = pt.getDistance();
        }
    }

    void WriteBack() {
        for (RigidBody* b : writeOrder) {
            BodyState& s = *b->m_state;
            if (!s.rb || !s.inWorld || b->m_isKinematic) continue;
            const bool active = s.rb->isActive();
            if (!active && !s.wasActive) continue;
            s.wasActive = active;
            const btTransform& w = s.rb->getWorldTransform();
            b->transform().SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
            RecordWritten(*b);
        }
    }

    bool Live(const Collider* c) const {
        return c && c->m_physics == &owner && c->m_state && c->m_state->attached && c->isActiveAndEnabled() &&
               !c->IsDestroyRequested() && !c->sceneObject().IsDestroyRequested();
    }

    void Collect(const Collider& self) {
        receivers.clear();
        const SceneObject& o = self.sceneObject();
        for (const auto& comp : o.components()) receivers.emplace_back(comp.get());
        const RigidBody* body = self.m_state->body;
        if (body && &body->sceneObject() != &o)
            for (const auto& comp : body->sceneObject().components()) receivers.emplace_back(comp.get());
    }

    template <class Fn>
    void CallEach(const Collider& self, const Ref<Collider>& a, const Ref<Collider>& b, Fn&& fn) {
        Collect(self);
        for (std::size_t i = 0; i < receivers.size(); ++i) {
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

    Collision MakeCollision(const Pending& p, bool forA) const {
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

    void Deliver() {
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Pending& p = events[i];
            for (int side = 0; side < 2; ++side) {
                Collider* self = side == 0 ? p.a.get() : p.b.get();
                Collider* other = side == 0 ? p.b.get() : p.a.get();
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

    void Purge(const Collider& c) {
        const std::uint64_t id = c.instanceId();
        std::erase_if(previous, [id](const PairEntry& e) { return e.lo == id || e.hi == id; });
    }
};

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(World& world, int priority) : m_world(&world), m_impl(std::make_unique<Impl>(*this)) {
    m_world->AddSystem(this, priority);
}

PhysicsWorld::~PhysicsWorld() {
    if (m_world) m_world->RemoveSystem(this);
    while (!m_impl->joints.empty()) Unregister(*m_impl->joints.back());
    while (!m_impl->colliders.empty()) Unregister(*m_impl->colliders.back());
    while (!m_impl->bodies.empty()) Unregister(*m_impl->bodies.back());
}

glm::vec3 PhysicsWorld::gravity() const { return ToGlm(m_impl->world.getGravity()); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    m_impl->world.setGravity(ToBt(g));
    for (RigidBody* b : m_impl->bodies)
        if (b->m_state->rb && !b->m_useGravity) b->m_state->rb->setGravity(btVector3(0, 0, 0));
}

std::int64_t PhysicsWorld::stepCount() const { return m_impl->steps; }

int PhysicsWorld::objectCount() {
    m_impl->Sync();
    return m_impl->world.getNumCollisionObjects();
}

void PhysicsWorld::Sync() { m_impl->Sync(); }

void PhysicsWorld::OnFixedStep(float dt) {
    Impl& im = *m_impl;
    im.Sync();
    im.stepDt = dt;
    im.world.stepSimulation(dt, 0);
    ++im.steps;
    im.WriteBack();
    im.Deliver();
}

void PhysicsWorld::OnWorldDestroyed() { m_world = nullptr; }

void PhysicsWorld::OnComponentDestroyed(GameComponent& component) {
    if (auto* c = dynamic_cast<Collider*>(&component); c && c->m_physics == this) Unregister(*c);
    else if (auto* b = dynamic_cast<RigidBody*>(&component); b && b->m_physics == this) Unregister(*b);
    else if (auto* j = dynamic_cast<Joint*>(&component); j && j->m_physics == this) Unregister(*j);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                bool hitTriggers) {
    if (!(glm::dot(direction, direction) > 0.f) || !(maxDistance > 0.f) || !Finite(origin)) return std::nullopt;
    Impl& im = *m_impl;
    im.Sync();
    const glm::vec3 dir = glm::normalize(direction);
    const float reach = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool triggers = false;
        int child = -1;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (proxy->m_collisionFilterGroup == kNoPairs) return false;
            return triggers || static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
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
    hit.distance = cb.m_closestHitFraction * reach;
    return hit;
}

// ---- registration ----

void PhysicsWorld::Register(Collider& c) {
    if (c.m_physics) return;
    c.m_physics = this;
    c.m_state = std::make_unique<ColliderState>();
    m_impl->colliders.push_back(&c);
    m_impl->structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c.m_physics != this) return;
    m_impl->Detach(c);
    m_impl->Purge(c);
    std::erase(m_impl->colliders, &c);
    c.m_state.reset();
    c.m_physics = nullptr;
}

void PhysicsWorld::MarkDirty(Collider& c) {
    if (c.m_physics != this) return;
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
    im.DetachJointsOf(b);
    BodyState& bs = *b.m_state;
    for (Collider* c : bs.solids) {
        c->m_state->body = nullptr;
        c->m_state->attached = false;
        c->m_state->dirty = true;
    }
    for (Collider* c : bs.triggers) {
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
    m_impl->RemoveConstraint(j);
    std::erase(m_impl->joints, &j);
    j.m_state.reset();
    j.m_physics = nullptr;
}

void PhysicsWorld::MarkDirty(Joint& j) {
    if (j.m_physics != this) return;
    m_impl->RemoveConstraint(j);
    j.m_state->framesSet = false;
    j.m_state->reportedSelf = false;
    m_impl->structureDirty = true;
}

}  // namespace platform
