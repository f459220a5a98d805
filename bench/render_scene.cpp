// Cost of one whole frame of a scene world at 720x1280: 300 lit objects (MeshFilter and
// MeshRenderer components of six primitive kinds, fruit pieces with two material slots, a
// property block per object), two particle systems of 200 live particles each and a canvas
// of 30 widgets (10 rounded images, 10 rich-text labels, 5 sliders, 5 buttons with shadows),
// run through World::RunFrame: the components' frame hooks (particle simulation, the UI
// pointer pass), then the render system (collection, UI layout, drawing through GL,
// present), then glFinish so the frame is complete. Vsync is off where the driver allows.
// Baselines in the same run: an empty frame on the same GL window (camera only: clear and
// present), and the same scene world on the null device (everything but the GL calls).
// Needs a GL context: SDL_VIDEODRIVER=offscreen (EGL, no display) or a display (Xvfb).
// SC_BENCH_SCREENSHOT=file.png writes a picture of the scene.
// Reports ms per frame against the 16.7 ms of a 60 Hz display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "bench/support/gl_window.h"
#include "platform/input/input_system.h"
#include "platform/particles/particle_system.h"
#include "platform/render/camera.h"
#include "platform/render/gl_device.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"
#include "platform/ui/slider.h"
#include "tests/support/alloc_counter.h"

using namespace platform;

namespace {

constexpr int kObjects = 300;
constexpr int kParticlesPerSystem = 200;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kBudgetMs = 1000.0 / 60.0;

std::shared_ptr<Material> LitMaterial(const Color& c) {
    auto m = std::make_shared<Material>(Shader::Lit());
    m->SetColor("_Color", c);
    return m;
}

RectLayout& Rect(SceneObject& o, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    auto& r = o.AddComponent<RectLayout>();
    r.anchorMin = r.anchorMax = anchor;
    r.SetAnchoredPosition(position);
    r.sizeDelta = size;
    return r;
}

// A world holding the benchmark scene (or only its camera), with a render system on
// `device` and an input system without a source (the UI pointer pass runs, nothing presses).
struct SceneWorld {
    World world;
    InputSystem input;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<ParticleSystem*> systems;
    std::unique_ptr<RenderSystem> render;
    int widgets = 0;

    SceneWorld(std::unique_ptr<GraphicsDevice> device, Window* window, bool withScene,
               int segments) {
        world.AddSystem(&input, -50);
        world.clock().SetVSyncCount(0);
        render = std::make_unique<RenderSystem>(world, std::move(device), window, 0);

        SceneObject& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        CameraView look;
        look.position = {0.f, 8.f, -14.f};
        look.LookAt({0.f, 0.5f, 4.f});
        cam.transform().SetPositionAndRotation(look.position, look.rotation);
        cam.AddComponent<Camera>();
        if (!withScene) return;

        SceneObject& sun = world.CreateObject("Sun");
        sun.transform().SetPositionAndRotation(
            glm::vec3(0.f), glm::quat(glm::radians(glm::vec3(50.f, -30.f, 0.f))));
        sun.AddComponent<Light>();

        for (int i = 0; i < 6; ++i)
            materials.push_back(LitMaterial(Color::HSVToRGB(i / 6.f, 0.7f, 0.9f)));
        const MeshKind kinds[] = {MeshKind::Sphere,   MeshKind::Box,        MeshKind::Capsule,
                                  MeshKind::Cylinder, MeshKind::Hemisphere, MeshKind::Wedge};
        for (int i = 0; i < kObjects; ++i) {
            SceneObject& o = world.CreateObject("Object " + std::to_string(i));
            const glm::vec3 p((i % 20) * 0.8f - 7.6f, 0.5f + (i / 100) * 1.2f,
                              ((i / 20) % 5) * 1.6f);
            o.transform().SetPositionAndRotation(
                p, glm::angleAxis(i * 0.3f, glm::vec3(0.f, 1.f, 0.f)));
            auto& filter = o.AddComponent<MeshFilter>();
            filter.kind = kinds[i % 6];
            filter.radius = filter.kind == MeshKind::Capsule ? 0.3f : 0.35f;
            filter.height = 0.9f;
            filter.size = glm::vec3(0.5f);
            filter.segments = segments;
            filter.rings = segments / 2;
            auto& renderer = o.AddComponent<MeshRenderer>();
            for (int s = 0; s < filter.subMeshCount(); ++s)
                renderer.SetMaterial(s, materials[(i + s) % materials.size()]);
            MaterialPropertyBlock block;
            block.SetColor("_Color", Color::HSVToRGB(i / static_cast<float>(kObjects), 0.6f, 1.f));
            renderer.SetPropertyBlock(block, 0);
        }

        for (int k = 0; k < 2; ++k) {
            SceneObject& o = world.CreateObject(k == 0 ? "Sparks" : "Juice drops");
            o.transform().SetPosition({k == 0 ? -3.f : 3.f, 3.5f, 2.f});
            auto& ps = o.AddComponent<ParticleSystem>();
            ps.Stop(false, ParticleStopBehavior::StopEmittingAndClear);
            ps.looping = false;
            ps.rateOverTime = 0.f;
            ps.maxParticles = kParticlesPerSystem;
            ps.bursts = {ParticleBurst{0.f, kParticlesPerSystem, 1, 0.01f}};
            ps.startLifetime = {1e6f, 1e6f};  // alive for the whole run
            ps.startSpeed = {0.f, 0.02f};
            ps.startSize = {0.1f, 0.2f};
            ps.shape.type = ParticleShapeType::Sphere;
            ps.shape.radius = 1.5f;
            ps.startColor = k == 0 ? ParticleColor(Color(1.f, 0.9f, 0.2f), Color(1.f, 0.5f, 0.1f))
                                   : ParticleColor(Color(0.9f, 0.2f, 0.3f, 0.8f));
            ps.simulationSpace = ParticleSimulationSpace::World;
            ps.autoRandomSeed = false;
            ps.randomSeed = 11u + k;
            ps.Play();
            systems.push_back(&ps);
        }

        SceneObject& canvasObject = world.CreateObject("Canvas");
        canvasObject.AddComponent<Canvas>().referenceResolution = {720.f, 1280.f};
        Transform* canvas = &canvasObject.transform();
        for (int i = 0; i < 10; ++i) {  // rounded images, every other one with a shadow
            SceneObject& o = world.CreateObject("Image", canvas);
            Rect(o, {0.f, 1.f}, {80.f + (i % 5) * 140.f, -60.f - (i / 5) * 90.f}, {120.f, 70.f});
            auto& img = o.AddComponent<Image>();
            img.SetColor(Color(0.12f, 0.14f, 0.22f, 0.9f));
            img.cornerRadius = 12.f;
            if (i % 2 == 0) o.AddComponent<Shadow>();
            ++widgets;
        }
        for (int i = 0; i < 10; ++i) {  // labels with a bold run
            SceneObject& o = world.CreateObject("Label", canvas);
            Rect(o, {0.5f, 1.f}, {0.f, -260.f - i * 50.f}, {600.f, 44.f});
            auto& label = o.AddComponent<Label>();
            label.SetText("<b>Level " + std::to_string(i + 1) + "</b>  $1,234 juice");
            label.fontSize = 36.f;
            ++widgets;
        }
        for (int i = 0; i < 5; ++i) {  // sliders: a track with a fill rect
            SceneObject& o = world.CreateObject("Slider", canvas);
            Rect(o, {0.5f, 0.f}, {0.f, 420.f + i * 60.f}, {520.f, 36.f});
            o.AddComponent<Image>().SetColor(Color(0.35f, 0.36f, 0.42f));
            SceneObject& fill = world.CreateObject("Fill", &o.transform());
            auto& fr = fill.AddComponent<RectLayout>();
            fr.anchorMin = {0.f, 0.f};
            fr.anchorMax = {1.f, 1.f};
            fr.sizeDelta = {0.f, 0.f};
            fill.AddComponent<Image>().SetColor(Color(0.3f, 0.85f, 0.4f));
            auto& slider = o.AddComponent<Slider>();
            slider.fillRect = &fr;
            slider.SetValue(0.2f * (i + 1));
            ++widgets;
        }
        for (int i = 0; i < 5; ++i) {  // buttons with a shadow and a bold caption
            SceneObject& o = world.CreateObject("Button", canvas);
            Rect(o, {0.5f, 0.f}, {(i - 2) * 140.f, 120.f}, {120.f, 90.f});
            auto& img = o.AddComponent<Image>();
            img.SetColor(Color(1.f, 0.55f, 0.1f));
            img.cornerRadius = 16.f;
            o.AddComponent<Shadow>().SetEffectDistance({6.f, -6.f});
            o.AddComponent<Button>();
            SceneObject& caption = world.CreateObject("Caption", &o.transform());
            auto& cr = caption.AddComponent<RectLayout>();
            cr.anchorMin = {0.f, 0.f};
            cr.anchorMax = {1.f, 1.f};
            cr.sizeDelta = {0.f, 0.f};
            caption.AddComponent<Label>().SetText("<b>GO</b>");
            ++widgets;
        }
    }
    ~SceneWorld() {
        render.reset();
        world.RemoveSystem(&input);
    }

    void Frame() {
        world.RunFrame(kFrameSeconds);
        render->device().Finish();
    }
    [[nodiscard]] int liveParticles() const {
        int n = 0;
        for (const ParticleSystem* ps : systems) n += ps->particleCount();
        return n;
    }
};

Window* GlWindow() { return benchsupport::GlWindow("render_scene benchmark"); }

void Run(benchmark::State& state, std::unique_ptr<GraphicsDevice> device, Window* window,
         bool withScene) {
    SceneWorld scene(std::move(device), window, withScene, static_cast<int>(state.range(0)));
    // SC_BENCH_SCREENSHOT=file.png keeps a picture of the scene (of its first warm-up frame).
    if (const char* shot = std::getenv("SC_BENCH_SCREENSHOT"); shot && *shot && withScene && window)
        scene.render->RequestScreenshot(shot, 0);
    for (int i = 0; i < 5; ++i) scene.Frame();  // starts, uploads, shader builds, pools
    if (withScene && scene.liveParticles() != 2 * kParticlesPerSystem) {
        state.SkipWithError("the particle systems do not hold their 200 particles");
        return;
    }
    const auto allocs = testsupport::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) scene.Frame();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    const double frames = static_cast<double>(state.iterations());
    const double ms = dt.count() * 1e3 / frames;
    state.counters["ms_per_frame"] = ms;
    state.counters["share_of_60Hz_budget"] = ms / kBudgetMs;
    state.counters["allocs_per_frame"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) / frames;
    const DrawList& list = scene.render->drawList();
    state.counters["mesh_draws"] = static_cast<double>(list.meshes().size());
    state.counters["ui_quads"] = static_cast<double>(list.uiQuads().size());
    state.counters["particles"] = scene.liveParticles();
    state.counters["widgets"] = scene.widgets;
    if (window) state.SetLabel(window->VideoDriver());
}

void BM_SceneFrame_GL(benchmark::State& state) {
    Window* window = GlWindow();
    std::unique_ptr<GraphicsDevice> device = window ? CreateGlDevice(*window) : nullptr;
    if (!device) {
        state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen or run under Xvfb)");
        return;
    }
    Run(state, std::move(device), window, true);
}

void BM_Baseline_EmptyFrame_GL(benchmark::State& state) {
    Window* window = GlWindow();
    std::unique_ptr<GraphicsDevice> device = window ? CreateGlDevice(*window) : nullptr;
    if (!device) {
        state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen or run under Xvfb)");
        return;
    }
    Run(state, std::move(device), window, false);
}

void BM_Baseline_SceneFrame_NullDevice(benchmark::State& state) {
    Run(state, CreateNullDevice(), nullptr, true);
}

// Argument: segments around the round primitives (32 = the primitives' default; half as
// many rings). Vertex work grows with it, which software GL feels most.
BENCHMARK(BM_Baseline_EmptyFrame_GL)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrame_GL)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_SceneFrame_NullDevice)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
