// Physics through the platform module against the same bodies in raw Bullet, in one run.
//   Falling200: 200 dynamic boxes dropped on a floor, 1,000 steps of 1/60 s.
//   FruitFrame: one frame of 60 falling fruit bodies (trigger spheres), 200 piece bodies
//               (small boxes) and 10 static triggers on a floor; the raw side also scans the
//               manifolds each step, as any contact report must. Both sides use the same
//               shapes, masses, damping, CCD settings, solver and one 1/60 s step per frame.
// The ratios platform / raw are printed after the benchmarks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/world.h"
#include "bench/support/raw_bullet.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;
constexpr int kFallSteps = 1000;
constexpr int kFruitWarmup = 30;

double g_best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
enum { kPlatformFall, kRawFall };
double g_total[2] = {0, 0};  // fruit frames: platform, raw
constexpr int kFruitFrames = 300;

glm::vec3 FallPos(int i) {
    return {-9.5f + static_cast<float>(i % 20), 3.f + 0.4f * static_cast<float>(i % 3), -4.5f + static_cast<float>(i / 20)};
}
glm::vec3 FruitPos(int i) {
    return {-7.f + 0.5f * static_cast<float>(i % 30), 6.f + static_cast<float>(i / 30), 0.5f * static_cast<float>(i % 3)};
}
glm::vec3 PiecePos(int i) {
    return {-9.f + 0.9f * static_cast<float>(i % 20), 2.f + 0.5f * static_cast<float>(i / 20), -1.f + 0.2f * static_cast<float>(i % 7)};
}
glm::vec3 TriggerPos(int i) { return {-9.f + 2.f * static_cast<float>(i), 1.5f, 0.f}; }

// ---- the platform ----
struct PlatformScene {
    platform::World world;
    platform::PhysicsWorld physics{world};
    PlatformScene() { world.clock().SetFixedDeltaTime(kDt); }
    platform::SceneObject& Floor() {
        auto& f = world.CreateObject("Floor");
        f.AddComponent<platform::BoxCollider>().SetSize({40, 1, 40});
        return f;
    }
    void Frame() { world.RunFrame(static_cast<double>(kDt)); }
};

void BM_Falling200_Platform(benchmark::State& state) {
    for (auto _ : state) {
        auto scene = std::make_unique<PlatformScene>();
        scene->Floor();
        for (int i = 0; i < 200; ++i) {
            auto& o = scene->world.CreateObject("Box");
            o.transform().SetPosition(FallPos(i));
            o.AddComponent<platform::RigidBody>();
            o.AddComponent<platform::BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
        }
        scene->physics.Sync();
        const auto t0 = Clock::now();
        for (int s = 0; s < kFallSteps; ++s) scene->Frame();
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(secs);
        g_best[kPlatformFall] = std::min(g_best[kPlatformFall], secs);
        if (scene->physics.stepCount() != kFallSteps) state.SkipWithError("wrong number of steps");
    }
}

std::unique_ptr<PlatformScene> FruitScenePlatform() {
    auto scene = std::make_unique<PlatformScene>();
    scene->Floor();
    for (int i = 0; i < 60; ++i) {
        auto& o = scene->world.CreateObject("Fruit");
        o.transform().SetPosition(FruitPos(i));
        o.AddComponent<platform::RigidBody>().SetAngularVelocity({-2, 0, 0});
        auto& c = o.AddComponent<platform::SphereCollider>();
        c.SetRadius(0.3f);
        c.SetTrigger(true);
    }
    for (int i = 0; i < 200; ++i) {
        auto& o = scene->world.CreateObject("Piece");
        o.transform().SetPosition(PiecePos(i));
        o.AddComponent<platform::RigidBody>().SetVelocity({0, 0, -3});
        o.AddComponent<platform::BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    }
    for (int i = 0; i < 10; ++i) {
        auto& o = scene->world.CreateObject("Trigger");
        o.transform().SetPosition(TriggerPos(i));
        auto& c = o.AddComponent<platform::BoxCollider>();
        c.SetSize({1, 1, 4});
        c.SetTrigger(true);
    }
    for (int s = 0; s < kFruitWarmup; ++s) scene->Frame();
    return scene;
}

// ---- raw Bullet ----
struct RawScene : benchsupport::RawBullet {
    // Static objects as zero-mass bodies, the usual way (they rest as sleeping objects).
    void Static(btCollisionShape* shape, const btVector3& at, bool trigger) {
        AddBody(shape, btTransform(btQuaternion::getIdentity(), at), 0.f, false, trigger, 0.f);
    }
    btRigidBody* Dynamic(btCollisionShape* shape, const btVector3& at, float extent, bool trigger) {
        btRigidBody* rb = AddBody(shape, btTransform(btQuaternion::getIdentity(), at), 1.f, false, trigger, extent);
        rb->setDamping(0.f, 1.f - std::exp(-0.05f));  // the platform's default angular drag
        return rb;
    }
    void Step() { RawBullet::Step(kDt); }
};

void BM_Falling200_RawBullet(benchmark::State& state) {
    for (auto _ : state) {
        auto raw = std::make_unique<RawScene>();
        raw->Static(raw->Keep(new btBoxShape(btVector3(20, 0.5f, 20))), btVector3(0, 0, 0), false);
        btCollisionShape* box = raw->Keep(new btBoxShape(btVector3(0.25f, 0.25f, 0.25f)));
        for (int i = 0; i < 200; ++i) {
            const glm::vec3 p = FallPos(i);
            raw->Dynamic(box, btVector3(p.x, p.y, p.z), 0.25f, false);
        }
        const auto t0 = Clock::now();
        for (int s = 0; s < kFallSteps; ++s) raw->world.stepSimulation(kDt, 1, kDt);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(secs);
        g_best[kRawFall] = std::min(g_best[kRawFall], secs);
    }
}

std::unique_ptr<RawScene> FruitSceneRaw() {
    auto raw = std::make_unique<RawScene>();
    raw->Static(raw->Keep(new btBoxShape(btVector3(20, 0.5f, 20))), btVector3(0, 0, 0), false);
    btCollisionShape* fruit = raw->Keep(new btSphereShape(0.3f));
    btCollisionShape* piece = raw->Keep(new btBoxShape(btVector3(0.1f, 0.1f, 0.1f)));
    btCollisionShape* zone = raw->Keep(new btBoxShape(btVector3(0.5f, 0.5f, 2.f)));
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 p = FruitPos(i);
        raw->Dynamic(fruit, btVector3(p.x, p.y, p.z), 0.3f, true)->setAngularVelocity(btVector3(-2, 0, 0));
    }
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 p = PiecePos(i);
        raw->Dynamic(piece, btVector3(p.x, p.y, p.z), 0.1f, false)->setLinearVelocity(btVector3(0, 0, -3));
    }
    for (int i = 0; i < 10; ++i) {
        const glm::vec3 p = TriggerPos(i);
        raw->Static(zone, btVector3(p.x, p.y, p.z), true);
    }
    for (int s = 0; s < kFruitWarmup; ++s) raw->Step();
    return raw;
}

// Both scenes advance frame by frame in turn (which side goes first alternates), so load
// from other processes falls on both alike. Manual time is the platform frame; the raw
// step and the ratio are counters. Heap allocations are counted over the platform frames.
void BM_FruitFrame(benchmark::State& state) {
    auto scene = FruitScenePlatform();
    auto raw = FruitSceneRaw();
    benchsupport::InTurn t;
    for (auto _ : state) {
        state.SetIterationTime(t.Frame([&] { scene->Frame(); }, [&] { raw->Step(); }));
        benchmark::DoNotOptimize(raw->touching);
    }
    const int frame = t.frames;
    g_total[0] = t.a;
    g_total[1] = t.b;
    if (scene->physics.stepCount() != kFruitWarmup + frame) state.SkipWithError("wrong number of steps");
    state.counters["raw_us"] = t.usB();
    state.counters["ratio"] = t.ratio();
    state.counters["allocs_per_frame"] = t.allocsPerFrame();
}

BENCHMARK(BM_Falling200_Platform)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Falling200_RawBullet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The fruit scene changes as it runs (bodies fall and settle): both sides run the same frames.
BENCHMARK(BM_FruitFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFruitFrames);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](int a, int b) { return g_best[b] > 0 && g_best[b] < 1e300 && g_best[a] < 1e300 ? g_best[a] / g_best[b] : 0.0; };
    std::printf("Falling200, 1000 steps: platform %.1f ms, raw Bullet %.1f ms, ratio %.2f (best of runs)\n",
                g_best[kPlatformFall] * 1e3, g_best[kRawFall] * 1e3, ratio(kPlatformFall, kRawFall));
    std::printf("FruitFrame, mean of %d frames: platform %.1f us, raw Bullet %.1f us, ratio %.2f\n", kFruitFrames,
                g_total[0] / kFruitFrames * 1e6, g_total[1] / kFruitFrames * 1e6, g_total[1] > 0 ? g_total[0] / g_total[1] : 0.0);
    return 0;
}
