// Whole-game figures on the real content, booted the way `shuriken-chef` boots it (the
// gameplay scene with the kitchen, the chef on the shuriken, the level's spawner, camera,
// UI), each against a baseline measured in the same run.
//   GameplayFrame/1, /0: a busy moment of level 1: 60 whole fruit spinning in the air (each a
//       trigger body with its kinematic pieces riding along), about 200 loose pieces drifting,
//       the shredder turning, the blender, juice glass and pipe live; the spawner stopped, so
//       nothing is made or cut in the frames measured. /1 draws through the null graphics
//       device (the game's headless frame), /0 leaves drawing out. The frame's physics share
//       (the fixed step: sync, Bullet step, write-back, contact delivery) is timed apart and
//       set against raw Bullet stepping the same bodies (same shapes, masses, damping, CCD,
//       joints, pair rules), the riding pieces, turning grips and pieces at rest moved as
//       the platform and the game move them, frame by frame in turn. Heap allocations are counted over the game frames,
//       which include automatic saves: the settings live in a file as in the game, the save interval is cut to
//       0.5 s (every 30th frame) and a savable component changes at every save, so each commits a new document.
//   RenderedFrame/1, /0: the same moment drawn through GL at 720x1280 into an offscreen window
//       (software GL on a machine without a GPU), finished with glFinish, vsync off. Its wall
//       time against the 16.7 ms of a 60 Hz display; main-thread CPU time (the engine, the GL
//       driver's front end and, with software GL, vertex work and binning) and the CPU time
//       of all threads (the rasteriser's workers too) apart; the engine's own share is
//       GameplayFrame/1 (the same frame on the null device). /1 draws as the game does
//       (instanced batches, levels of detail), /0 is the baseline: a draw call per item at
//       full detail; /2 is /1 with the 3D scene at render scale 0.75 (the UI at full size).
//       Draw calls and triangles per frame are counters.
//   Restart: ProgressToNextLevel (what the win panel's Continue does) to the first frame of
//       the new level: main-thread CPU time over those frames against one 8.3 ms frame of a
//       120 Hz display, and a steady frame of the level before the press.
//   Boot/0, /1: a fresh game to its first drawn frame, headless (null device) and windowed
//       (GL, offscreen window), against an empty world with the same systems.
//   Slice, Instantiate: one fruit cut (Slice() to the end of the frame that frees its
//       pieces, minus a frame without a cut) and one fruit template instantiated.
// GL benchmarks need SDL_VIDEODRIVER=offscreen (EGL) or a display; without one they are
// skipped. Run pinned for steady figures:
//   taskset -c 3 build/bench/bench_gameplay --benchmark_repetitions=5
#include <time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench/support/gl_window.h"
#include "bench/support/raw_bullet.h"
#include "framework/persistence/save_handler.h"
#include "game/flow/game_manager.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/cuttable_spawner.h"
#include "game/fruit/sliced_fruit.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/internal/bullet_state.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/gl_device.h"
#include "platform/render/graphics_device.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/scene/world.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/game_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform;
using namespace platform::physics_detail;  // the pair categories the platform gives its objects
constexpr float kDt = 1.f / 60.f;
constexpr int kFrames = 600;
constexpr double kBudget60 = 1.0 / 60.0, kBudget120 = 1.0 / 120.0;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// CPU time of the calling thread: work done on the main thread, not time spent waiting.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// CPU time of every thread of the process: with software GL, the rasteriser's threads too.
double ProcessSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times a frame phase of the world's systems: one stopwatch system starts before every
// other system of the phase, one stops after the last.
struct PhaseTimer {
    double started = 0, total = 0;
    struct Edge final : WorldSystem {
        PhaseTimer* timer;
        bool start, physics;
        Edge(PhaseTimer* t, bool s, bool p) : timer(t), start(s), physics(p) {}
        void Mark() {
            const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
            if (start) timer->started = now;
            else timer->total += now - timer->started;
        }
        void OnFixedStep(float) override {
            if (physics) Mark();
        }
        void OnRender() override {
            if (!physics) Mark();
        }
    };
    Edge first, last;
    PhaseTimer(World& world, bool physics) : first(this, true, physics), last(this, false, physics) {
        world.AddSystem(&first, INT_MIN);
        world.AddSystem(&last, INT_MAX);
    }
};

// ---- the game, at a busy moment ----
struct BusyGame {
    testsupport::GameSession session;
    std::vector<Ref<Cuttable>> fruit;
    std::vector<Ref<SlicedFruit>> pieces;
    std::vector<const Cuttable*> templates;
    bool ok = false;

    explicit BusyGame(Window* window = nullptr, std::string dataDir = {}) : session(Options(window, std::move(dataDir))) {
        if (!session.ok() || !session.StartPlaying()) return;
        if (!session.FramesUntil([&] { return session.gameManager()->GameIsActive(); }, 600)) return;
        // The level spawns nothing more: the frames measured make and cut nothing.
        for (CuttableSpawner* s : world().FindComponents<CuttableSpawner>()) {
            s->StopAllTasks();
            for (const Ref<Cuttable>& c : s->toSpawn)
                if (c) templates.push_back(c.get());
        }
        for (Cuttable* c : world().FindComponents<Cuttable>()) world().Destroy(&c->sceneObject());
        session.Frames(1);
        if (templates.empty()) return;
        ok = Populate();
    }
    static testsupport::GameSessionOptions Options(Window* window, std::string dataDir) {
        testsupport::GameSessionOptions o;
        o.window = window;
        o.dataDir = std::move(dataDir);
        return o;
    }
    World& world() { return session.world(); }
    void Frame() { session.Frames(1); }

    // A fruit hanging in the air (no gravity), spinning from its start.
    Cuttable& AddFruit(int i, const glm::vec3& at) {
        SceneObject& copy = world().Instantiate(templates[static_cast<std::size_t>(i) % templates.size()]->sceneObject());
        copy.transform().SetPosition(at);
        copy.GetComponent<RigidBody>()->SetUseGravity(false);
        return *copy.GetComponent<Cuttable>();
    }
    // Whole fruit in rows above the shuriken (it hangs at (0, 6) with the chef below it).
    static glm::vec3 FruitPos(int i) {
        return {-6.f + static_cast<float>(i % 13), 9.5f + 1.2f * static_cast<float>(i / 13), 0.f};
    }
    // Fruit to cut left and right of the chef, a little in front.
    static glm::vec3 CutPos(int i) {
        const int column = i % 12;
        const float side = column < 6 ? -1.f : 1.f;
        return {side * (1.8f + 0.8f * static_cast<float>(column % 6)), 2.f + 1.4f * static_cast<float>(i / 12), 0.6f};
    }

    bool Populate() {
        for (int i = 0; i < 60; ++i) fruit.emplace_back(&AddFruit(i, FruitPos(i)));
        // About 200 loose pieces: fruit cut by their group of the most pieces, drifting
        // without gravity above the kitchen.
        std::vector<Ref<Cuttable>> toCut;
        for (int i = 0, planned = 0; planned < 200; ++i) {
            Cuttable& f = AddFruit(i, CutPos(i));
            toCut.emplace_back(&f);
            int most = 0;
            for (int g = 0; g < f.subObjectsParent->childCount(); ++g) most = std::max(most, f.subObjectsParent->GetChild(g).childCount());
            if (most == 0) return false;
            planned += most;
        }
        Frame();
        for (auto& c : toCut) {
            Cuttable* f = c.get();
            if (!f) return false;
            int most = 0;
            for (int g = 0; g < f->subObjectsParent->childCount(); ++g) most = std::max(most, f->subObjectsParent->GetChild(g).childCount());
            for (int g = f->subObjectsParent->childCount() - 1; g >= 0; --g)
                if (f->subObjectsParent->GetChild(g).childCount() != most) world().DestroyImmediate(&f->subObjectsParent->GetChild(g).sceneObject());
            f->Slice(nullptr, nullptr);
            for (SlicedFruit* p : f->sceneObject().GetComponentsInChildren<SlicedFruit>(true)) pieces.emplace_back(p);
        }
        Frame();
        int n = 0;
        for (auto& p : pieces) {
            p->rb->SetUseGravity(false);
            const float a = 0.7f * static_cast<float>(n++);
            p->rb->SetVelocity({0.05f * std::cos(a), 0.05f * std::sin(a), 0.f});
        }
        for (int i = 0; i < 30; ++i) Frame();
        return true;
    }
    [[nodiscard]] bool Unchanged(std::size_t piecesBefore) const {
        int alive = 0;
        for (const auto& p : pieces) alive += p ? 1 : 0;
        int fruitAlive = 0;
        for (const auto& f : fruit) fruitAlive += f ? 1 : 0;
        return static_cast<std::size_t>(alive) == piecesBefore && fruitAlive == 60;
    }
};

// ---- raw Bullet: the same bodies ----
struct RawMirror : benchsupport::RawBullet {
    struct Follower {
        btCollisionObject* object;
        btCollisionObject* carrier;  // the body it moves with
        btTransform local;
    };
    std::vector<Follower> followers;
    std::vector<btCollisionObject*> grips;
    std::vector<btRigidBody*> loosePieces;  // nudged as the game nudges a piece at rest
    std::uint32_t layerIgnore[32] = {};
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> ignored;

    // The platform's pair rules: categories and masks, ignored layers and pairs.
    struct Filter final : btOverlapFilterCallback {
        RawMirror* raw = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
                return false;
            const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
            const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
            if (oa->getUserIndex2() == ob->getUserIndex2() && oa->getUserIndex2() != 0) return false;  // one body
            if (raw->layerIgnore[oa->getUserIndex() & 31] >> (ob->getUserIndex() & 31) & 1u) return false;
            for (const auto& [x, y] : raw->ignored)
                if ((x == oa && y == ob) || (x == ob && y == oa)) return false;
            return true;
        }
    } filter;

    static btTransform Pose(const Transform& t) {
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    }
    static btTransform ColliderPose(const Collider& c) {
        btTransform t = Pose(c.transform());
        const glm::vec3 centre = c.transform().TransformPoint(c.Describe().center);
        t.setOrigin(btVector3(centre.x, centre.y, centre.z));
        return t;
    }
    btCollisionShape* ShapeOf(const Collider& c, float* extent) {
        const ShapeDesc d = c.Describe();
        const glm::vec3 s = glm::abs(c.transform().lossyScale());
        btCollisionShape* shape = nullptr;
        switch (d.kind) {
            case ShapeDesc::Kind::Sphere:
                shape = new btSphereShape(d.radius * std::max({s.x, s.y, s.z}));
                *extent = d.radius * std::max({s.x, s.y, s.z});
                break;
            case ShapeDesc::Kind::Capsule: {
                const int axis = std::clamp(d.direction, 0, 2);
                const float r = d.radius * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
                const float h = std::max(0.f, d.height * s[axis] - 2 * r);
                shape = axis == 0 ? static_cast<btCollisionShape*>(new btCapsuleShapeX(r, h))
                        : axis == 1 ? static_cast<btCollisionShape*>(new btCapsuleShape(r, h))
                                    : static_cast<btCollisionShape*>(new btCapsuleShapeZ(r, h));
                *extent = r;
                break;
            }
            case ShapeDesc::Kind::ConvexHull: {
                auto* hull = new btConvexHullShape();
                for (const glm::vec3& p : *d.points) hull->addPoint(btVector3(p.x * s.x, p.y * s.y, p.z * s.z), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                shape = hull;
                *extent = 0.05f;
                break;
            }
            default: {
                const glm::vec3 h = d.size * s * 0.5f;
                shape = new btBoxShape(btVector3(h.x, h.y, h.z));
                *extent = std::min({h.x, h.y, h.z});
                break;
            }
        }
        return Keep(shape);
    }
    static bool Usable(const Collider& c) { return c.enabled() && c.sceneObject().activeInHierarchy(); }

    explicit RawMirror(BusyGame& game) {
        filter.raw = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        PhysicsWorld& physics = game.session.physics();
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b)
                if (physics.GetIgnoreLayerCollision(a, b)) layerIgnore[a] |= 1u << b;

        // Colliders by the body they move with (the nearest body at or above them).
        std::unordered_map<RigidBody*, std::vector<Collider*>> byBody;
        std::vector<RigidBody*> bodies;
        std::unordered_map<const Collider*, btCollisionObject*> objectOf;
        for (Collider* c : game.world().FindComponents<Collider>(false)) {
            if (!Usable(*c)) continue;
            RigidBody* body = c->sceneObject().GetComponentInParent<RigidBody>();
            if (body && !body->enabled()) body = nullptr;
            if (!body) {
                float extent = 0;
                const int cat = c->isTrigger() ? kStaticTrigger : kStaticSolid;
                btCollisionObject* o = AddObject(ShapeOf(*c, &extent), ColliderPose(*c), c->isTrigger(), cat, MaskOf(cat));
                o->setUserIndex(c->sceneObject().layer());
                objectOf[c] = o;
                if (c->CompareTag("Shredder")) grips.push_back(o);
                continue;
            }
            if (!byBody.contains(body)) bodies.push_back(body);
            byBody[body].push_back(c);
        }
        std::unordered_map<RigidBody*, btRigidBody*> rbOf;
        int actor = 0;
        for (RigidBody* body : bodies) {
            ++actor;
            std::vector<Collider*> solids, triggers;
            for (Collider* c : byBody[body]) (c->isTrigger() ? triggers : solids).push_back(c);
            const bool triggerBody = solids.empty();
            const std::vector<Collider*>& list = triggerBody ? triggers : solids;
            const btTransform frame = Pose(body->transform());
            float extent = 0;
            btCollisionShape* shape = nullptr;
            int layer = body->sceneObject().layer();
            if (list.size() == 1 && (frame.inverse() * ColliderPose(*list[0])).getOrigin().length2() < 1e-10f) {
                shape = ShapeOf(*list[0], &extent);
                layer = list[0]->sceneObject().layer();
            } else {
                auto* compound = new btCompoundShape(list.size() > 8);
                for (Collider* c : list) {
                    float e = 0;
                    compound->addChildShape(frame.inverse() * ColliderPose(*c), ShapeOf(*c, &e));
                    extent = extent == 0 ? e : std::min(extent, e);
                }
                shape = Keep(compound);
            }
            const bool kinematic = body->isKinematic();
            const int cat = triggerBody ? (kinematic ? kKinematicTrigger : kDynamicTrigger) : (kinematic ? kKinematicSolid : kDynamicSolid);
            btRigidBody* rb = AddBody(shape, frame, std::max(body->mass(), 1e-4f), kinematic, triggerBody,
                                      body->continuousCollision() ? extent : 0.f, cat, MaskOf(cat));
            rb->setUserIndex(layer);
            rb->setUserIndex2(actor);
            rb->setDamping(1.f - std::exp(-body->drag()), 1.f - std::exp(-body->angularDrag()));
            if (!body->useGravity()) {
                rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                rb->setGravity(btVector3(0, 0, 0));
            }
            if (!kinematic) {
                const glm::vec3 v = body->velocity(), w = body->angularVelocity();
                rb->setLinearVelocity(btVector3(v.x, v.y, v.z));
                rb->setAngularVelocity(btVector3(w.x, w.y, w.z));
            }
            rbOf[body] = rb;
            kindOf[rb] = KindOf(*body);
            if (!kinematic) dynamicPairs.emplace_back(body, rb);
            if (!kinematic && body->sceneObject().GetComponent<SlicedFruit>()) loosePieces.push_back(rb);
            for (Collider* c : list) objectOf[c] = rb;
            if (!triggerBody)
                for (Collider* c : triggers) {
                    // A trigger of a body with solids: its own object moving with the body.
                    float e = 0;
                    const int tc = kinematic ? kKinematicTrigger : kDynamicTrigger;
                    auto o = std::make_unique<btCollisionObject>();
                    o->setCollisionShape(ShapeOf(*c, &e));
                    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                    o->setActivationState(DISABLE_DEACTIVATION);
                    o->setWorldTransform(ColliderPose(*c));
                    o->setUserIndex(c->sceneObject().layer());
                    o->setUserIndex2(actor);
                    world.addCollisionObject(o.get(), tc, MaskOf(tc));
                    followers.push_back({o.get(), rb, frame.inverse() * ColliderPose(*c)});
                    objectOf[c] = o.get();
                    objects.push_back(std::move(o));
                }
        }
        // Kinematic bodies under a moving body ride along with it (pieces in a whole fruit).
        for (RigidBody* body : bodies) {
            if (!body->isKinematic() || !body->sceneObject().parent()) continue;
            RigidBody* carrier = body->sceneObject().parent()->GetComponentInParent<RigidBody>();
            if (!carrier || !rbOf.contains(carrier)) continue;
            followers.push_back({rbOf[body], rbOf[carrier], Pose(carrier->transform()).inverse() * Pose(body->transform())});
        }
        // Joints, as the platform builds them: cone-twist or hinge at the anchor.
        for (Joint* j : game.world().FindComponents<Joint>(false)) {
            RigidBody* a = j->body();
            RigidBody* b = j->connectedBody.get();
            if (!a || !rbOf.contains(a) || (b && !rbOf.contains(b))) continue;
            const glm::vec3 w = j->transform().TransformPoint(j->anchor);
            const btTransform at(btQuaternion::getIdentity(), btVector3(w.x, w.y, w.z));
            btRigidBody& ra = *rbOf[a];
            btRigidBody& rb = b ? *rbOf[b] : btTypedConstraint::getFixedBody();
            const btTransform fa = ra.getWorldTransform().inverse() * at, fb = rb.getWorldTransform().inverse() * at;
            std::unique_ptr<btTypedConstraint> c;
            constexpr float kDeg = SIMD_PI / 180.f;
            if (auto* cj = dynamic_cast<CharacterJoint*>(j)) {
                auto cone = std::make_unique<btConeTwistConstraint>(ra, rb, fa, fb);
                cone->setLimit(cj->swing2Limit * kDeg, cj->swing1Limit * kDeg, (cj->highTwistLimit - cj->lowTwistLimit) * 0.5f * kDeg);
                cone->setParam(BT_CONSTRAINT_ERP, std::clamp(j->errorCorrection, 0.05f, 1.f), 0);
                c = std::move(cone);
            } else if (auto* hj = dynamic_cast<HingeJoint*>(j)) {
                auto hinge = std::make_unique<btHingeConstraint>(ra, rb, fa, fb);
                if (hj->useLimits) hinge->setLimit(hj->minLimit * kDeg, hj->maxLimit * kDeg);
                c = std::move(hinge);
            } else {
                continue;
            }
            if (j->solverIterations > 0) c->setOverrideNumSolverIterations(j->solverIterations);
            world.addConstraint(c.get(), !j->enableCollision);
            constraints.push_back(std::move(c));
        }
        // Pairs the game ignores (the chef's limbs and the shuriken, say).
        std::vector<Collider*> moving;
        for (RigidBody* body : bodies)
            if (!body->isKinematic() || body->sceneObject().layer() != 0)
                for (Collider* c : byBody[body]) moving.push_back(c);
        for (std::size_t i = 0; i < moving.size(); ++i)
            for (std::size_t k = i + 1; k < moving.size(); ++k)
                if (physics.GetIgnoreCollision(*moving[i], *moving[k])) ignored.emplace_back(objectOf[moving[i]], objectOf[moving[k]]);
        kinematicRiders = 0;
        for (const Follower& f : followers) kinematicRiders += f.object->isKinematicObject() ? 1 : 0;
        bodyCount = static_cast<int>(bodies.size());
    }
    int kinematicRiders = 0, bodyCount = 0;
    std::unordered_map<const btRigidBody*, int> kindOf;
    std::vector<std::pair<RigidBody*, btRigidBody*>> dynamicPairs;
    // The raw bodies sleep where the game's do (between the frames timed): small differences
    // in the approximate joints or in spin otherwise leave more raw bodies awake.
    void SleepAsTheGame() {
        for (const auto& [body, rb] : dynamicPairs) {
            const bool sleeping = body->IsSleeping();
            if (sleeping && rb->isActive()) rb->setActivationState(ISLAND_SLEEPING);
            else if (!sleeping && !rb->isActive()) rb->activate(true);
        }
    }
    // 0 whole fruit, 1 piece, 2 anything else.
    static int KindOf(const RigidBody& b) {
        return b.sceneObject().GetComponent<Cuttable>() ? 0 : b.sceneObject().GetComponent<SlicedFruit>() ? 1 : 2;
    }

    void Step() {
        // The riders follow their carriers; the grips turn with their rollers.
        for (const Follower& f : followers) {
            const btTransform t = f.carrier->getWorldTransform() * f.local;
            if (auto* rb = btRigidBody::upcast(f.object); rb && rb->getMotionState())
                rb->getMotionState()->setWorldTransform(t);
            else
                f.object->setWorldTransform(t);
        }
        // A loose piece at rest is pushed towards the shredder at x = 0 (it never sleeps).
        for (btRigidBody* rb : loosePieces) {
            btVector3 v = rb->getLinearVelocity();
            if (v.length2() < 0.1f * 0.1f) {
                v.setX(rb->getWorldTransform().getOrigin().x() >= 0.f ? -0.2f : 0.2f);
                rb->setLinearVelocity(v);
                rb->activate(true);
            }
        }
        const btQuaternion turn(btVector3(0, 0, 1), 3.665f * kDt);
        for (btCollisionObject* g : grips) {
            btTransform t = g->getWorldTransform();
            t.setRotation(turn * t.getRotation());
            g->setWorldTransform(t);
        }
        RawBullet::Step(kDt);
    }
};

struct FrameTotals {
    benchsupport::InTurn turn;
    double physics = 0, render = 0;
    int autosaves = 0;
};
FrameTotals g_frame[2];  // without, with drawing

// A savable component whose numbers change at every save, so that each automatic save
// writes a new document through the settings store into its file (the game itself saves no
// field yet, and an unchanged document is not written again).
class SaveProbe : public Kestrel::DependencyBehaviour, public ISavable, public IOnBeforeSave {
    KESTREL_CLASS(SaveProbe, Kestrel::DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<SaveProbe>& t) {
        t.implements<ISavable>().implements<IOnBeforeSave>();
        t.field("saves", &SaveProbe::saves).marker(SaveFieldAttribute{});
        t.field("level", &SaveProbe::level).marker(SaveFieldAttribute{});
        t.field("muted", &SaveProbe::muted).marker(SaveFieldAttribute{});
    }
    void OnBeforeSave() override {
        ++saves;
        level = 1.5f + static_cast<float>(saves % 8);
        muted = !muted;
    }
    int saves = 1000000;
    float level = 0.f;
    bool muted = false;
};

// Seconds of the game's real clock (the fixed 1/60 s a frame here) between automatic saves
// while measuring: every 30th frame saves.
constexpr float kAutoSaveSeconds = 0.5f;

// A scratch data folder for the settings file, removed with the object.
struct ScratchDataDir {
    std::string path;
    ScratchDataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench-gameplay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDataDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

void BM_GameplayFrame(benchmark::State& state) {
    const bool drawing = state.range(0) != 0;
    FrameTotals& t = g_frame[drawing ? 1 : 0];
    t = {};
    // The settings in a file, as the game keeps them: an automatic save commits to SQLite.
    ScratchDataDir data;
    BusyGame game(nullptr, data.path);
    if (!game.ok || data.path.empty()) {
        state.SkipWithError("the game did not reach a busy moment of level 1");
        return;
    }
    // Automatic saves inside the measured frames: a short interval, the loop restarted on it.
    SaveHandler* saver = SaveHandler::Instance();
    SaveGameConfig* saveConfig = SaveHandler::Config();
    if (!saver || !saveConfig || !game.session.prefs().IsPersistent()) {
        state.SkipWithError("no save handler, save configuration or settings file");
        return;
    }
    saveConfig->autoSaveInterval = kAutoSaveSeconds;
    saver->onStarted();
    SceneObject& probeObject = game.world().CreateObject("-SaveProbe");
    auto& probe = probeObject.AddComponent<SaveProbe>();
    probe.SetGUID("bench-save-probe");
    if (!drawing) game.world().RemoveSystem(&game.session.render());
    RawMirror raw(game);
    // Both sides settle first: buffers that grow with the scene reach their working size.
    for (int i = 0; i < 120; ++i) {
        game.Frame();
        raw.Step();
    }
    const std::size_t pieces = game.pieces.size();
    const int savesBefore = probe.saves;
    PhaseTimer physics(game.world(), true), render(game.world(), false);
    for (auto _ : state) {
        raw.SleepAsTheGame();
        state.SetIterationTime(t.turn.Frame([&] { game.Frame(); }, [&] { raw.Step(); }));
        benchmark::DoNotOptimize(raw.touching);
    }
    if (!game.Unchanged(pieces)) state.SkipWithError("fruit or pieces were made or destroyed while measuring");
    t.autosaves = probe.saves - savesBefore;
    if (t.autosaves == 0) state.SkipWithError("no automatic save ran in the measured frames");
    saveConfig->autoSaveInterval = SaveGameConfig::kDefaultAutoSaveInterval;
    t.physics = physics.total;
    t.render = render.total;
    const double n = t.turn.frames;
    state.counters["physics_us"] = t.physics / n * 1e6;
    state.counters["raw_us"] = t.turn.usB();
    state.counters["physics_ratio"] = t.turn.b > 0 ? t.physics / t.turn.b : 0.0;
    state.counters["render_us"] = t.render / n * 1e6;
    state.counters["allocs_per_frame"] = t.turn.allocsPerFrame();
    state.counters["frames_allocating"] = t.turn.framesAllocatingA;
    state.counters["autosaves"] = t.autosaves;
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["riders"] = raw.kinematicRiders;
    state.counters["bodies"] = raw.bodyCount;
    // Both sides should keep the same bodies awake, or the raw side does less work.
    int awakeGame[3] = {}, awakeRaw[3] = {};
    for (RigidBody* b : game.world().FindComponents<RigidBody>())
        awakeGame[RawMirror::KindOf(*b)] += !b->isKinematic() && !b->IsSleeping();
    for (const auto& [rb, kind] : raw.kindOf) awakeRaw[kind] += !rb->isStaticOrKinematicObject() && rb->isActive();
    const char* kinds[3] = {"fruit", "pieces", "other"};
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string("awake_game_") + kinds[k]] = awakeGame[k];
        state.counters[std::string("awake_raw_") + kinds[k]] = awakeRaw[k];
    }
}

Window* GlWindow() { return benchsupport::GlWindow("gameplay benchmark"); }

// Per variant (0 the baseline, 1 as the game draws): wall, main-thread and all-threads CPU
// per frame (ms), draw calls and triangles per frame.
struct RenderedTotals {
    double wallMs = 0, mainMs = 0, allMs = 0, drawCalls = 0, triangles = 0;
};
RenderedTotals g_rendered[3];

// Argument 1 draws as the game does (instanced batches, levels of detail); 0 is the
// baseline: every item its own draw call at full detail, as before both existed.
void BM_RenderedFrame(benchmark::State& state) {
    Window* window = GlWindow();
    if (!window) {
        state.SkipWithError("no GL window (set SDL_VIDEODRIVER=offscreen or run under a display)");
        return;
    }
    BusyGame game(window);
    if (!game.ok) {
        state.SkipWithError("the game did not reach a busy moment of level 1");
        return;
    }
    const bool optimised = state.range(0) >= 1;
    RenderSettings& settings = game.session.render().renderer().settings;
    settings.instancing = optimised;
    settings.levelsOfDetail = optimised;
    if (state.range(0) == 2) settings.renderScale = 0.75f;
    GraphicsDevice& device = game.session.render().device();
    auto frame = [&] {
        game.Frame();
        device.Finish();
    };
    for (int i = 0; i < 30; ++i) frame();
    double wall = 0, cpu = 0, all = 0;
    int n = 0;
    const DeviceStats before = device.stats();
    for (auto _ : state) {
        const double c0 = ThreadSeconds(), p0 = ProcessSeconds();
        const auto t0 = Clock::now();
        frame();
        const double secs = Seconds(t0);
        cpu += ThreadSeconds() - c0;
        all += ProcessSeconds() - p0;
        wall += secs;
        ++n;
        state.SetIterationTime(secs);
    }
    const DeviceStats& after = device.stats();
    RenderedTotals& t = g_rendered[state.range(0)];
    t.wallMs = wall / n * 1e3;
    t.mainMs = cpu / n * 1e3;
    t.allMs = all / n * 1e3;
    t.drawCalls = static_cast<double>(after.drawCalls() - before.drawCalls()) / n;
    t.triangles = static_cast<double>(after.triangles - before.triangles) / n;
    state.counters["ms_per_frame"] = t.wallMs;
    state.counters["main_thread_cpu_ms"] = t.mainMs;
    state.counters["all_threads_cpu_ms"] = t.allMs;
    state.counters["of_16_7ms"] = wall / n / kBudget60;
    state.counters["draw_calls"] = t.drawCalls;
    state.counters["triangles"] = t.triangles;
    state.counters["mesh_instances"] = static_cast<double>(after.meshDraws - before.meshDraws) / n;
    // Restore the defaults: later benchmarks boot their own games, but share the window.
    settings = RenderSettings{};
}

double g_restartCpuMs = 0, g_restartWallMs = 0, g_restartFrames = 0, g_restartSteadyMs = 0, g_restartWorstMs = 0;

void BM_Restart(benchmark::State& state) {
    testsupport::GameSession session;
    if (!session.ok() || !session.StartPlaying() ||
        !session.FramesUntil([&] { return session.gameManager()->GameIsActive(); }, 600)) {
        state.SkipWithError("the game did not start");
        return;
    }
    session.Frames(60);
    double cpu = 0, wall = 0, frames = 0, steady = 0, worst = 0;
    int n = 0;
    for (auto _ : state) {
        // A steady frame of the level before the press: the baseline.
        double c0 = ThreadSeconds();
        session.Frames(1);
        steady += ThreadSeconds() - c0;
        GameManager* before = session.gameManager();
        c0 = ThreadSeconds();
        const auto t0 = Clock::now();
        double frameWorst = 0;
        before->ProgressToNextLevel();
        int f = 0;
        for (; f < 600; ++f) {
            GameManager* now = session.gameManager();
            if (now && now != before && !now->LevelName().empty()) break;
            const double fc = ThreadSeconds();
            session.Frames(1);
            frameWorst = std::max(frameWorst, ThreadSeconds() - fc);
        }
        const double fc = ThreadSeconds();
        session.Frames(1);  // the first frame of the new level
        frameWorst = std::max(frameWorst, ThreadSeconds() - fc);
        const double c = ThreadSeconds() - c0;
        const double secs = Seconds(t0);
        if (f >= 600) {
            state.SkipWithError("the next level did not come up within 600 frames");
            return;
        }
        cpu += c;
        wall += secs;
        frames += f + 1;
        worst = std::max(worst, frameWorst);
        ++n;
        state.SetIterationTime(c);
        // Into play again for the next press.
        state.PauseTiming();
        session.gameManager()->StartGame();
        session.FramesUntil([&] { return session.gameManager()->GameIsActive(); }, 600);
        session.Frames(30);
        state.ResumeTiming();
    }
    g_restartCpuMs = cpu / n * 1e3;
    g_restartWallMs = wall / n * 1e3;
    g_restartFrames = frames / n;
    g_restartSteadyMs = steady / n * 1e3;
    g_restartWorstMs = worst * 1e3;
    state.counters["main_thread_ms"] = g_restartCpuMs;
    state.counters["wall_ms"] = g_restartWallMs;
    state.counters["frames"] = g_restartFrames;
    state.counters["worst_frame_ms"] = g_restartWorstMs;
    state.counters["steady_frame_ms"] = g_restartSteadyMs;
    state.counters["of_8_3ms"] = cpu / n / kBudget120;
}

// Boot to the first drawn frame: the game (content and first scene) or an empty world with
// the same engine systems (the baseline).
double g_bootMs[2][2] = {};  // [windowed][game]
double g_introMs[2] = {};    // [windowed]: to the first frame of the Intro screen

void BM_Boot(benchmark::State& state) {
    const bool windowed = state.range(0) != 0;
    const bool withGame = state.range(1) != 0;
    double total = 0, introTotal = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<Window> window;
        if (windowed) {
            WindowSettings s;
            s.vsync = 0;
            window = Window::Create(s);
            if (!window) {
                state.SkipWithError("no GL window (set SDL_VIDEODRIVER=offscreen or run under a display)");
                return;
            }
        }
        double secs = 0;
        if (withGame) {
            testsupport::GameSessionOptions o;
            o.window = window.get();
            testsupport::GameSession session(o);
            if (!session.ok()) {
                state.SkipWithError("the game did not boot");
                return;
            }
            session.Frames(1);
            session.render().device().Finish();
            secs = Seconds(t0);
            // And on to the first frame of the gameplay scene's Intro screen.
            const bool intro = session.FramesUntil([&] {
                GameManager* gm = session.gameManager();
                return gm && !gm->LevelName().empty();
            }, 600);
            session.Frames(1);
            session.render().device().Finish();
            if (!intro) {
                state.SkipWithError("the gameplay scene did not come up");
                return;
            }
            introTotal += Seconds(t0);
        } else {
            World world;
            World::SetDefault(&world);
            RenderSystem render(world, window ? CreateGlDevice(*window) : CreateNullDevice({720, 1280}), window.get());
            PhysicsWorld physics(world);
            SceneObject& cam = world.CreateObject("Camera");
            cam.AddComponent<Camera>();
            world.RunFrame(kDt);
            render.device().Finish();
            secs = Seconds(t0);
            world.DestroyAllObjects();
            World::SetDefault(nullptr);
        }
        state.SetIterationTime(secs);
        total += secs;
        ++n;
    }
    g_bootMs[windowed][withGame] = total / n * 1e3;
    state.counters["ms"] = total / n * 1e3;
    if (withGame) {
        g_introMs[windowed] = introTotal / n * 1e3;
        state.counters["to_intro_ms"] = g_introMs[windowed];
    }
}

double g_sliceUs = 0, g_instantiateUs = 0;

void BM_SliceAndInstantiate(benchmark::State& state) {
    BusyGame game;
    if (!game.ok) {
        state.SkipWithError("the game did not reach a busy moment of level 1");
        return;
    }
    double sliceTotal = 0, instTotal = 0;
    int n = 0;
    for (auto _ : state) {
        // One new fruit (timed), settled in for a frame.
        const auto t0 = Clock::now();
        Cuttable& f = game.AddFruit(n, {0.f, 6.f, 0.6f});
        instTotal += Seconds(t0);
        game.Frame();
        // A frame without a cut, then the cut and the frame that frees its pieces.
        auto t1 = Clock::now();
        game.Frame();
        const double plain = Seconds(t1);
        t1 = Clock::now();
        f.Slice(nullptr, nullptr);
        game.Frame();
        const double cut = Seconds(t1);
        sliceTotal += cut - plain;
        state.SetIterationTime(std::max(cut - plain, 1e-9));
        ++n;
        // Not timed: the new pieces go.
        state.PauseTiming();
        for (SlicedFruit* p : f.sceneObject().GetComponentsInChildren<SlicedFruit>(true)) game.world().Destroy(&p->sceneObject());
        game.Frame();
        state.ResumeTiming();
    }
    g_sliceUs = sliceTotal / n * 1e6;
    g_instantiateUs = instTotal / n * 1e6;
    state.counters["slice_us"] = g_sliceUs;
    state.counters["instantiate_us"] = g_instantiateUs;
}

// Argument: 1 draws every frame through the null graphics device (the game's headless
// frame), 0 leaves drawing out (the simulation and the game's hooks alone).
BENCHMARK(BM_GameplayFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_RenderedFrame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_Restart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Arguments: windowed (0 headless, 1 GL window), game (0 empty world baseline, 1 the game).
BENCHMARK(BM_Boot)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SliceAndInstantiate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
    // Information lines of every boot and scene load are noise here; warnings and errors stay.
    platform::SetLogSink([](const platform::LogEntry& e) {
        if (e.level != platform::LogLevel::Info) platform::StderrLogSink(e);
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* label[2] = {"without drawing", "with drawing (null device)"};
    for (int d = 1; d >= 0; --d) {
        const FrameTotals& t = g_frame[d];
        const double n = t.turn.frames;
        if (n > 0)
            std::printf("GameplayFrame %s, mean of %d frames: whole frame %.1f us (physics %.1f, drawing %.1f); raw Bullet %.1f us; "
                        "physics / raw %.2f (goal <= 1.10); %.2f allocations per frame (goal 0), in %d of the frames; "
                        "%d automatic saves to the settings file among the frames\n",
                        label[d], t.turn.frames, t.turn.usA(), t.physics / n * 1e6, t.render / n * 1e6, t.turn.usB(),
                        t.turn.b > 0 ? t.physics / t.turn.b : 0.0, t.turn.allocsPerFrame(), t.turn.framesAllocatingA,
                        t.autosaves);
    }
    const char* variant[3] = {"baseline (a draw call per item, full detail)", "as drawn (instanced, levels of detail)",
                              "as drawn, 3D at render scale 0.75"};
    for (int v = 0; v < 3; ++v)
        if (g_rendered[v].wallMs > 0)
            std::printf("RenderedFrame (GL 720x1280) %s: %.2f ms wall of 16.7 ms, main thread CPU %.2f ms, all threads CPU %.2f ms "
                        "(rasteriser threads %.2f ms); %.0f draw calls, %.0f triangles; engine alone (null device) %.2f ms\n",
                        variant[v], g_rendered[v].wallMs, g_rendered[v].mainMs, g_rendered[v].allMs,
                        g_rendered[v].allMs - g_rendered[v].mainMs, g_rendered[v].drawCalls, g_rendered[v].triangles,
                        g_frame[1].turn.usA() / 1e3);
    if (g_restartFrames > 0)
        std::printf("Restart to the next level: main thread %.2f ms (wall %.2f ms) over %.1f frames, worst frame %.2f ms; "
                    "one 120 Hz frame 8.33 ms; a steady frame %.2f ms\n",
                    g_restartCpuMs, g_restartWallMs, g_restartFrames, g_restartWorstMs, g_restartSteadyMs);
    std::printf("Boot to the first frame: headless %.1f ms (empty world %.1f ms), windowed %.1f ms (empty world %.1f ms); "
                "to the Intro screen's first frame: headless %.1f ms, windowed %.1f ms\n",
                g_bootMs[0][1], g_bootMs[0][0], g_bootMs[1][1], g_bootMs[1][0], g_introMs[0], g_introMs[1]);
    std::printf("One slice (cut to pieces free): %.1f us; one fruit instantiation: %.1f us\n", g_sliceUs, g_instantiateUs);
    return 0;
}
