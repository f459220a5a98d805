// A busy gameplay frame of the fruit pipeline on the game's real content, against raw Bullet
// stepping the same bodies in the same run.
//   BusyFrame: the kitchen (hopper, shredder turning, blender, juice glass, pipe scrolling),
//              level 1, 60 whole fruit spinning in the air (each a trigger body with its
//              kinematic pieces riding along) and 200 loose pieces drifting in the air, with
//              the null graphics device drawing. The raw side holds the same bodies, moves
//              the riding pieces and the turning grips each step as the platform does, and
//              scans the manifolds as any contact report must. Frames alternate sides.
//              Heap allocations are counted over the platform frames (nothing is made or
//              destroyed in them).
//   Slice:     one fruit cut, from Slice() to the end of the frame that frees its pieces,
//              minus a frame without a cut.
//   Instantiate: one fruit template instantiated into the level.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "framework/core/dependency_manager.h"
#include "framework/core/persistent_behaviour.h"
#include "game/events/eventer.h"
#include "game/flow/game_manager.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/slice_pfx_controller.h"
#include "game/fruit/sliced_fruit.h"
#include "game/game_module.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/content/asset_database.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/graphics_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/world.h"
#include "platform/tween/tween_system.h"
#include "tests/support/alloc_counter.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform;
// One value serves as the world's fixed step, its frame time and the raw Bullet step, so both
// sides advance the same simulated time per call.
constexpr float kDt = 1.f / 60.f;
constexpr int kFrames = 600;
// The order matters: AddFruit wraps its index over these six, and Populate picks apple, kiwi and
// plum as 0, 4 and 5.
const char* kFruit[] = {"Fruit/Apple", "Fruit/Orange", "Fruit/Lemon", "Fruit/Watermelon", "Fruit/Kiwi", "Fruit/Plum"};

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// ---- the game ----
struct GameScene {
    // Declared before the world so that it is destroyed after it; the destructor uninstalls it
    // before the members go.
    std::unique_ptr<PrefsStore> prefs = PrefsStore::InMemory();
    World world;
    // The systems take the world by reference, so they must stay declared below it.
    PhysicsWorld physics{world};
    TweenSystem tweens{world, 3};
    // Stays null when the scene is built without drawing; the simulation then runs with no render
    // system at all.
    std::unique_ptr<RenderSystem> render;
    AssetDatabase content{SC_CONTENT_DIR};
    GameManager* gm = nullptr;
    std::vector<Ref<Cuttable>> fruit;
    // BM_BusyFrame tests these references after measuring to prove that no piece went away.
    std::vector<Ref<SlicedFruit>> pieces;

    explicit GameScene(bool drawing = true) {
        if (drawing) render = std::make_unique<RenderSystem>(world, CreateNullDevice());
        // The settings store and the default world are process-wide, so they are installed before
        // the calls below that are not handed either one.
        SetPrefs(prefs.get());
        World::SetDefault(&world);
        content.AttachTo(world);
        // Registered before the first template is loaded, since loading content may need the
        // importer.
        content.RegisterImporter(".wav", AudioClipImporter(world));
        world.clock().SetFixedDeltaTime(kDt);
        PersistentBehaviourSetup::CreatePersistentInstance<Kestrel::DependencyManager>();
        PersistentBehaviourSetup::CreatePersistentInstance<Eventer>();
        SceneObject& o = world.CreateObject("Game Manager");
        // The manager stays inactive while its level and effect factories are filled in, so that
        // it does not become active half configured.
        o.SetActive(false);
        gm = &o.AddComponent<GameManager>();
        gm->affectTimeScale = false;
        gm->levels = {Template("Levels/Level1")};
        auto pool = [&](const char* path, int size) {
            return ObjectFactory<SlicePfxController>(Template(path)->GetComponent<SlicePfxController>(), size);
        };
        gm->SlicePfxFactory = pool("Effects/SliceFlash", 6);
        gm->ShredSlicePfxFactory = pool("Effects/ShredBurst", 10);
        gm->BlendDripPfxFactory = pool("Effects/BlendDrip", 6);
        o.SetActive(true);
        world.Instantiate(*Template("Kitchen/Kitchen"));
        // One frame passes between placing the kitchen and starting the level, which gives the new
        // objects' start hooks a chance to run.
        Frame();
        gm->StartGame();
    }
    ~GameScene() {
        // The order matters: objects go while every system still exists, then the renderer, and
        // the settings store is uninstalled before its owner frees it.
        world.DestroyAllObjects();
        render.reset();
        SetPrefs(nullptr);
    }
    // Completes a short path, so "Fruit/Apple" loads "Fruit/Apple.template.json". Callers
    // dereference the result, so the path must name existing content.
    SceneObject* Template(const char* path) { return content.LoadTemplate(std::string(path) + ".template.json"); }
    void Frame() { world.RunFrame(static_cast<double>(kDt)); }

    // A fruit hanging in the air (no gravity), spinning from its start.
    Cuttable& AddFruit(int i, const glm::vec3& at) {
        SceneObject& copy = world.Instantiate(*Template(kFruit[i % 6]));
        copy.transform().SetPosition(at);
        // Without gravity the fruit stay in the air, so the load does not change as the run goes
        // on.
        copy.GetComponent<RigidBody>()->SetUseGravity(false);
        return *copy.GetComponent<Cuttable>();
    }
    static glm::vec3 FruitPos(int i) {
        // Fills rows of eleven from the bottom up; the row is an integer division. Index 12 is
        // column 1 of row 1, which gives (-2.8, 4.3, 0).
        return {-3.5f + 0.7f * static_cast<float>(i % 11), 2.5f + 1.8f * static_cast<float>(i / 11), 0.f};
    }

    // Builds the measured load in stages with frames between them: place all fruit, cut fifty of
    // them, let the pieces come free, then set them drifting. RawScene copies the result, so this
    // must run first.
    void Populate() {
        for (int i = 0; i < 60; ++i) fruit.emplace_back(&AddFruit(i, FruitPos(i)));
        // 200 loose pieces: 50 cut fruit of four pieces each, drifting without gravity.
        std::vector<Ref<Cuttable>> toCut;
        for (int i = 0; i < 50; ++i) {
            // The remainders 0, 1 and 2 select kFruit entries 0, 4 and 5, which makes 17 apples,
            // 17 kiwis and 16 plums.
            const int kind = (i % 3 == 0) ? 0 : (i % 3 == 1) ? 4 : 5;  // apple, kiwi, plum quarters
            // The depth of 0.6 sets these apart from the whole fruit, which hang at depth 0.
            toCut.emplace_back(&AddFruit(kind, {-3.6f + 0.72f * static_cast<float>(i % 10), 3.f + 2.f * static_cast<float>(i / 10), 0.6f}));
        }
        Frame();
        for (auto& c : toCut) {
            Cuttable* f = c.get();
            // Always the quarters: the group with four pieces.
            for (int g = 0; g < f->subObjectsParent->childCount(); ++g)
                if (f->subObjectsParent->GetChild(g).childCount() != 4) world.DestroyImmediate(&f->subObjectsParent->GetChild(g).sceneObject());
            f->Slice(nullptr, nullptr);
            // The pieces are collected right after the cut, while they can still be found below
            // their fruit; the next frame frees them.
            for (SlicedFruit* p : f->sceneObject().GetComponentsInChildren<SlicedFruit>(true)) pieces.emplace_back(p);
        }
        Frame();
        int n = 0;
        for (auto& p : pieces) {
            // Done only after the frame that frees the pieces, so the values apply to bodies that
            // already move on their own.
            p->rb->SetUseGravity(false);
            // Each piece heads 0.7 radians further round than the one before, all at speed 0.05.
            // The fourth has an angle of 2.1 and a velocity of about (-0.025, 0.043). That is slow
            // enough to keep the cloud together for the whole run.
            const float a = 0.7f * static_cast<float>(n++);
            p->rb->SetVelocity({0.05f * std::cos(a), 0.05f * std::sin(a), 0.f});
        }
        for (int i = 0; i < 30; ++i) Frame();
    }
};

// ---- raw Bullet: the same bodies ----
struct RawScene {
    // Bullet's world keeps plain pointers to these four parts, so they are declared before it and
    // outlive it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bodies refer to their shapes and motion states without owning them. Both lists are declared
    // before the objects, so they are destroyed after them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    struct Rider {
        btRigidBody* body;
        btRigidBody* carrier;  // the fruit body it rides with
        // The rider's pose in the carrier's frame, fixed when the scene is copied; carrier pose
        // times this gives the rider's world pose.
        btTransform local;
    };
    std::vector<Rider> riders;
    std::vector<btCollisionObject*> grips;
    // Manifolds with at least one contact after the latest step. The benchmark reads it so that
    // the scan cannot be optimized away.
    int touching = 0;

    // Set before any body is added, because Bullet hands the world's gravity to each dynamic body
    // as it is added.
    RawScene() { world.setGravity(btVector3(0, -9.81f, 0)); }
    ~RawScene() {
        // Everything leaves the world before the member lists free it. Rigid bodies need their own
        // removal call because the dynamics world lists them separately.
        for (auto& o : objects) {
            if (auto* rb = btRigidBody::upcast(o.get())) world.removeRigidBody(rb);
            else world.removeCollisionObject(o.get());
        }
    }
    // Carries position and rotation only; a Bullet transform used for a body has no scale, so
    // ShapeOf puts the scale into the shape.
    static btTransform Pose(const Transform& t) {
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    }
    btCollisionShape* ShapeOf(const Collider& c) {
        const ShapeDesc d = c.Describe();
        const glm::vec3 s = c.transform().lossyScale();
        // Round shapes cannot stretch unevenly, so spheres and capsules use the largest axis
        // scale; boxes scale per axis.
        const float k = std::max({s.x, s.y, s.z});
        btCollisionShape* shape = nullptr;
        switch (d.kind) {
            case ShapeDesc::Kind::Sphere: shape = new btSphereShape(d.radius * k); break;
            // Bullet's capsule height leaves out the two end caps. At scale 1, height 2 and radius
            // 0.5 give a middle part of length 1; a capsule shorter than its caps is clamped to 0
            // and becomes a sphere.
            case ShapeDesc::Kind::Capsule: shape = new btCapsuleShapeZ(d.radius * k, std::max(0.f, d.height * k - 2 * d.radius * k)); break;
            // Bullet wants half extents, hence the 0.5. Any other kind of shape also ends up here
            // as a box of its described size.
            default: shape = new btBoxShape(btVector3(d.size.x * s.x, d.size.y * s.y, d.size.z * s.z) * 0.5f); break;
        }
        shapes.emplace_back(shape);
        return shape;
    }
    btRigidBody* Body(const Collider& c, float mass, bool kinematic, const btTransform& at) {
        btCollisionShape* shape = ShapeOf(c);
        btVector3 inertia(0, 0, 0);
        // Only a body that forces can move needs inertia; kinematic ones keep zero inertia and are
        // given zero mass below.
        if (mass > 0 && !kinematic) shape->calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(at));
        btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.f : mass, states.back().get(), shape, inertia);
        auto rb = std::make_unique<btRigidBody>(info);
        int flags = rb->getCollisionFlags();
        // A trigger still produces contacts to be counted but pushes nothing.
        if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            // A sleeping kinematic body would not have its motion state read, and Step moves the
            // riders through exactly that.
            rb->setActivationState(DISABLE_DEACTIVATION);
        }
        rb->setCollisionFlags(flags);
        btRigidBody* p = rb.get();
        // The flags must be set by now: Bullet picks the default collision group and mask from
        // them at this moment.
        world.addRigidBody(p);
        objects.push_back(std::move(rb));
        return p;
    }
    // For colliders with no rigid body above them: no mass, no motion state, and a pose that
    // changes only when it is set directly, as Step does for the grips.
    btCollisionObject* Static(const Collider& c) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(ShapeOf(c));
        o->setWorldTransform(Pose(c.transform()));
        if (c.isTrigger()) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        btCollisionObject* p = o.get();
        world.addCollisionObject(p);
        objects.push_back(std::move(o));
        return p;
    }

    // Mirrors every collider of the game scene.
    explicit RawScene(GameScene& game) : RawScene() {
        // This is a one-time copy. Afterwards the two scenes run independently, so the game scene
        // must already be populated.
        for (Collider* c : game.world.FindComponents<Collider>(false)) {
            if (!c->enabled()) continue;
            RigidBody* body = c->sceneObject().GetComponentInParent<RigidBody>();
            if (!body) {
                btCollisionObject* s = Static(*c);
                if (c->CompareTag("Shredder")) grips.push_back(s);
                continue;
            }
            // Only the collider found on the body's own object is mirrored; further colliders
            // under the same body are skipped.
            if (body->sceneObject().GetComponent<Collider>() != c) continue;  // one shape per body here
            btRigidBody* rb = Body(*c, body->mass(), body->isKinematic(), Pose(body->transform()));
            // Bullet keeps (1 - damping) to the power of dt of the velocity, so this form yields
            // exp(-drag * dt). A drag of 1 becomes a damping of 0.632, and one step of 1/60 s
            // keeps about 98.3%.
            rb->setDamping(1.f - std::exp(-body->drag()), 1.f - std::exp(-body->angularDrag()));
            // Must follow Body(), since adding the body to the world overwrites its gravity.
            if (!body->useGravity()) rb->setGravity(btVector3(0, 0, 0));
            const glm::vec3 v = body->velocity(), w = body->angularVelocity();
            rb->setLinearVelocity(btVector3(v.x, v.y, v.z));
            rb->setAngularVelocity(btVector3(w.x, w.y, w.z));
            // A body that moves more than 0.1 in one step, about 6 units per second here, is swept
            // with the small sphere below so that it does not pass through thin shapes.
            rb->setCcdMotionThreshold(0.1f);
            rb->setCcdSweptSphereRadius(0.08f);
            if (body->isKinematic()) {
                // A piece riding its fruit: the fruit is the nearest body above it.
                RigidBody* fruitBody = body->sceneObject().parent()->GetComponentInParent<RigidBody>();
                // The carrier stays null for now because the fruit's own body may come later in
                // the loop; the pending entry remembers which rider to complete.
                riders.push_back({rb, nullptr, btTransform::getIdentity()});
                pending.push_back({fruitBody, riders.size() - 1, Pose(fruitBody->transform()).inverse() * Pose(body->transform())});
            } else {
                bodyOf.push_back({body, rb});
            }
        }
        // Runs once all bodies exist. Entries name riders by index, so this has to finish before
        // the erase below shifts them.
        for (const Pending& p : pending)
            for (const auto& [b, rb] : bodyOf)
                if (b == p.fruit) {
                    riders[p.rider].carrier = rb;
                    riders[p.rider].local = p.local;
                }
        // Drops riders whose carrier is not a mirrored dynamic body, so Step can use the carrier
        // unchecked. Their bodies remain in the Bullet world.
        riders.erase(std::remove_if(riders.begin(), riders.end(), [](const Rider& r) { return !r.carrier; }), riders.end());
    }
    struct Pending {
        RigidBody* fruit;
        std::size_t rider;
        btTransform local;
    };
    std::vector<Pending> pending;
    std::vector<std::pair<RigidBody*, btRigidBody*>> bodyOf;

    // Poses are written before the simulation step because Bullet reads kinematic motion states
    // during it; contacts are counted afterwards.
    void Step() {
        // The riding pieces follow their fruit; the grips turn with their rollers.
        for (const Rider& r : riders) r.body->getMotionState()->setWorldTransform(r.carrier->getWorldTransform() * r.local);
        // About 0.061 radians, or 3.5 degrees, per step.
        const btQuaternion turn(btVector3(0, 0, 1), 3.665f * kDt);
        for (btCollisionObject* g : grips) {
            btTransform t = g->getWorldTransform();
            // Multiplying from the left turns about the world's z axis; the origin is untouched,
            // so each grip spins in place.
            t.setRotation(turn * t.getRotation());
            g->setWorldTransform(t);
        }
        // With the elapsed time equal to the fixed step and at most one substep, a call does a
        // single step without interpolating a remainder.
        world.stepSimulation(kDt, 1, kDt);
        int n = 0;
        // A manifold can exist for a pair whose bounds merely overlap, so only those holding
        // contact points count.
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++n;
        touching = n;
    }
};

struct Totals {
    double game = 0, raw = 0;
    std::uint64_t allocs = 0;
    int frames = 0;
};
// Kept outside the benchmark so that main can print the means after the library has finished.
Totals g_totals[2];  // without, with drawing

void BM_BusyFrame(benchmark::State& state) {
    const bool drawing = state.range(0) != 0;
    Totals& t = g_totals[drawing ? 1 : 0];
    double& g_game = t.game;
    double& g_raw = t.raw;
    std::uint64_t& g_allocs = t.allocs;
    int& g_frames = t.frames;
    auto game = std::make_unique<GameScene>(drawing);
    game->Populate();
    // Built after Populate, since it copies the bodies, poses and velocities as they are at this
    // point.
    auto raw = std::make_unique<RawScene>(*game);
    // Both sides settle first: buffers that grow with the scene reach their working size.
    for (int i = 0; i < 120; ++i) {
        game->Frame();
        raw->Step();
    }
    const std::size_t pieces = game->pieces.size();
    for (auto _ : state) {
        double gameSecs = 0, rawSecs = 0;
        for (int side = 0; side < 2; ++side) {
            // Swaps the order every frame so that neither side always profits from a warm cache.
            // On frame 0 the game goes first, as both comparisons are true; on frame 1 the second
            // is false, so the raw side does.
            const bool gameNow = (side == 0) == (g_frames % 2 == 0);
            // Both counter reads lie outside the timed span, so they do not add to either side's
            // time.
            const std::uint64_t a0 = testsupport::AllocationCount();
            const auto t0 = Clock::now();
            if (gameNow) game->Frame();
            else raw->Step();
            const double secs = Seconds(t0);
            const std::uint64_t a1 = testsupport::AllocationCount();
            if (gameNow) {
                gameSecs = secs;
                g_allocs += a1 - a0;
            } else {
                rawSecs = secs;
            }
        }
        ++g_frames;
        // The benchmark's own time column shows the game side only; the raw side appears in the
        // counters.
        state.SetIterationTime(gameSecs);
        g_game += gameSecs;
        g_raw += rawSecs;
        benchmark::DoNotOptimize(raw->touching);
    }
    int alive = 0;
    for (auto& p : game->pieces) alive += p ? 1 : 0;
    // A lost piece, or a scene that did not start with 200, would make the comparison and the
    // allocation count meaningless, so the run is reported as an error.
    if (alive != static_cast<int>(pieces) || pieces != 200) state.SkipWithError("pieces were made or destroyed while measuring");
    state.counters["raw_us"] = g_raw / g_frames * 1e6;
    state.counters["ratio"] = g_raw > 0 ? g_game / g_raw : 0.0;
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocs) / g_frames;
    state.counters["kinematic_riders"] = static_cast<double>(raw->riders.size());
}

// Means in microseconds for the closing line in main; they stay 0 when the benchmark is filtered
// out.
double g_sliceUs = 0, g_instantiateUs = 0;

void BM_SliceAndInstantiate(benchmark::State& state) {
    auto game = std::make_unique<GameScene>();
    // The same sixty whole fruit as the busy frame, but without the loose pieces.
    for (int i = 0; i < 60; ++i) game->fruit.emplace_back(&game->AddFruit(i, GameScene::FruitPos(i)));
    for (int i = 0; i < 30; ++i) game->Frame();
    double sliceTotal = 0, instTotal = 0;
    int n = 0;
    for (auto _ : state) {
        // One new fruit (timed), settled in for a frame.
        const auto t0 = Clock::now();
        // The timed part covers all of AddFruit: the template lookup, the copy, its placement and
        // switching gravity off.
        Cuttable& f = game->AddFruit(n, {0.f, 6.f, 0.6f});
        instTotal += Seconds(t0);
        game->Frame();
        // A frame without a cut, then the cut and the frame that frees its pieces.
        auto t1 = Clock::now();
        game->Frame();
        // Measured right before the cut in nearly the same scene, so subtracting it leaves the
        // cost of the cut. If the plain frame takes 200 us and the cut with its frame 350 us, 150
        // us are recorded.
        const double plain = Seconds(t1);
        t1 = Clock::now();
        f.Slice(nullptr, nullptr);
        game->Frame();
        const double cut = Seconds(t1);
        sliceTotal += cut - plain;
        state.SetIterationTime(cut - plain);
        ++n;
        // Not timed: the pieces go.
        for (SlicedFruit* p : game->world.FindComponents<SlicedFruit>(true)) game->world.Destroy(&p->sceneObject());
        // An untimed frame after the removal keeps its cost out of the next iteration's
        // measurements.
        game->Frame();
    }
    g_sliceUs = sliceTotal / n * 1e6;
    g_instantiateUs = instTotal / n * 1e6;
    state.counters["slice_us"] = g_sliceUs;
    state.counters["instantiate_us"] = g_instantiateUs;
}

// Argument: 1 draws every frame through the null graphics device (the game's headless
// frame), 0 leaves drawing out (the simulation and the game's hooks alone).
BENCHMARK(BM_BusyFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_SliceAndInstantiate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    // Comes before any scene is built, because the templates use the game's own component types.
    RegisterGameModules();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* label[2] = {"without drawing", "with drawing"};
    // Counts down so that the results with drawing come first, in the order the arguments were
    // registered.
    for (int d = 1; d >= 0; --d) {
        const Totals& t = g_totals[d];
        // A variant that was filtered out has no frames; skipping it avoids dividing by zero.
        if (t.frames > 0)
            std::printf("BusyFrame %s, mean of %d frames: game %.1f us, raw Bullet %.1f us, ratio %.2f, %.2f allocations per frame\n",
                        label[d], t.frames, t.game / t.frames * 1e6, t.raw / t.frames * 1e6, t.raw > 0 ? t.game / t.raw : 0.0,
                        static_cast<double>(t.allocs) / t.frames);
    }
    std::printf("One slice (cut to pieces free): %.1f us; one fruit instantiation: %.1f us\n", g_sliceUs, g_instantiateUs);
    return 0;
}
