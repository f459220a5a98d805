// CPU cost of the particle and UI passes of one frame, without drawing:
//  - two ParticleSystems of about 200 live particles each, simulated through the frame loop
//    (onFrame) and collected into a DrawList, against a baseline that integrates and copies
//    the same 400 particles in a plain array;
//  - a canvas of 30 widgets (20 images with shadows, 10 rich-text labels) laid out and
//    collected, against a baseline that appends the same prebuilt quads to a DrawList.
// Reports heap allocations per steady-state frame (goal: 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/particles/particle_draw.h"
#include "platform/particles/particle_system.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"
#include "platform/ui/ui_system.h"
#include "tests/support/alloc_counter.h"

using namespace platform;

namespace {

constexpr double kDt = 1.0 / 60.0;

void SetUpSparks(ParticleSystem& ps) {
    ps.Stop(false, ParticleStopBehavior::StopEmittingAndClear);
    ps.rateOverTime = 200.f;  // with 1 s lifetimes: about 200 alive
    ps.startLifetime = {1.f, 1.f};
    ps.startSpeed = {1.f, 3.f};
    ps.startSize = {0.05f, 0.15f};
    ps.gravityModifier = 0.5f;
    ps.shape.type = ParticleShapeType::Sphere;
    ps.simulationSpace = ParticleSimulationSpace::World;
    ps.startColor = ParticleColor(Color(1, 0.5f, 0), Color(1, 1, 0));
    ps.endAlphaFactor = 0.f;
    ps.Play();
}

void BM_ParticleSystemsFrame(benchmark::State& state) {
    World world;
    SetUpSparks(world.CreateObject("a").AddComponent<ParticleSystem>());
    SetUpSparks(world.CreateObject("b").AddComponent<ParticleSystem>());
    CameraView camera;
    camera.position = {0.f, 0.f, -10.f};
    DrawList list;
    auto frame = [&] {
        world.RunFrame(kDt);
        list.Clear();
        CollectParticles(world, camera, list);
        benchmark::DoNotOptimize(list.particles().data());
    };
    // Warm-up runs the timed frame itself: the systems reach their steady particle count and
    // the draw list its capacity before anything is counted.
    for (int i = 0; i < 120; ++i) frame();
    const std::uint64_t allocs = testsupport::AllocationCount();
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) /
        static_cast<double>(state.iterations());
    state.counters["particles"] = static_cast<double>(list.particles().size());
}
BENCHMARK(BM_ParticleSystemsFrame);

// Baseline: the same integration and copy over 400 particles in one array, no components.
void BM_ParticleArrayBaseline(benchmark::State& state) {
    std::vector<ParticleState> parts(400);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].velocity = {0.f, 2.f, 0.f};
        parts[i].lifetime = 1e9f;
        parts[i].startSize = 0.1f;
    }
    std::vector<Particle> out;
    out.reserve(parts.size());
    DrawList list;
    Material mat(Shader::Particle());
    const glm::vec3 g(0.f, -9.81f * 0.5f, 0.f);
    const float dt = static_cast<float>(kDt);
    auto frame = [&] {
        out.clear();
        for (ParticleState& p : parts) {
            p.age += dt;
            p.velocity += g * dt;
            p.position += p.velocity * dt;
            Particle q;
            q.position = p.position;
            q.size = p.startSize;
            q.color = p.startColor;
            out.push_back(q);
        }
        list.Clear();
        list.AddParticles(out, mat);
        benchmark::DoNotOptimize(list.particles().data());
    };
    frame();  // the draw list's buffers, as in the measured run
    for (auto _ : state) frame();
}
BENCHMARK(BM_ParticleArrayBaseline);

void BuildUi(World& world) {
    Canvas& canvas = world.CreateObject("canvas").AddComponent<Canvas>();
    canvas.referenceResolution = {720, 1280};
    for (int i = 0; i < 30; ++i) {
        SceneObject& o = world.CreateObject("w" + std::to_string(i), &canvas.transform());
        auto& r = o.AddComponent<RectLayout>();
        r.anchorMin = r.anchorMax = {0.5f, 1.f};
        r.SetAnchoredPosition({0.f, -40.f * static_cast<float>(i + 1)});
        r.sizeDelta = {300.f, 36.f};
        if (i % 3 == 2) {
            auto& l = o.AddComponent<Label>();
            l.SetText("Level <b>" + std::to_string(i) + "</b>");
            l.fontSize = 28.f;
        } else {
            auto& img = o.AddComponent<Image>();
            img.cornerRadius = 8.f;
            o.AddComponent<Shadow>().SetEffectDistance({0.f, -6.f});
        }
    }
}

void BM_UiCollect30Widgets(benchmark::State& state) {
    World world;
    BuildUi(world);
    DrawList list;
    auto frame = [&] {
        list.Clear();
        CollectUi(world, {720, 1280}, list);
        benchmark::DoNotOptimize(list.uiQuads().data());
    };
    for (int i = 0; i < 3; ++i) frame();  // layout, glyphs and buffers, as in the measured run
    const std::uint64_t allocs = testsupport::AllocationCount();
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) /
        static_cast<double>(state.iterations());
    state.counters["quads"] = static_cast<double>(list.uiQuads().size());
}
BENCHMARK(BM_UiCollect30Widgets);

// Baseline: appending the same quads, already built, to a list.
void BM_UiPrebuiltQuadsBaseline(benchmark::State& state) {
    World world;
    BuildUi(world);
    DrawList built;
    CollectUi(world, {720, 1280}, built);
    const std::vector<UiQuad> quads(built.uiQuads().begin(), built.uiQuads().end());
    DrawList list;
    auto frame = [&] {
        list.Clear();
        list.AddUiQuads(quads);
        benchmark::DoNotOptimize(list.uiQuads().data());
    };
    frame();  // the list's buffer, as in the measured run
    for (auto _ : state) frame();
    state.counters["quads"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_UiPrebuiltQuadsBaseline);

}  // namespace

BENCHMARK_MAIN();
