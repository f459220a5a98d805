// Cost of one rendered 720x1280 frame: 300 lit objects (five primitive kinds, one to three
// sub-meshes each with property blocks), two particle batches of 200 and 30 UI quads plus
// a label, drawn to completion (glFinish) and presented with vsync off. Baselines in the same run:
// an empty frame (clear and present only) on the same context, and the same draw list on the null
// device (the renderer's own CPU cost). Needs a GL context: run with SDL_VIDEODRIVER=offscreen
// (EGL, no display) or under Xvfb. Reports ms per frame against the 16.7 ms of 60 Hz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/font.h"
#include "platform/render/gl_device.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_primitives.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "tests/support/alloc_counter.h"

using namespace platform;

namespace {

struct Scene {
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<MaterialPropertyBlock> blocks;
    std::vector<Particle> sparksA, sparksB;
    std::unique_ptr<Material> particleMat;
    std::unique_ptr<Font> font;
    std::vector<UiQuad> ui;
    CameraView camera;

    // `segments` around each round primitive (32 = the generators' default), half as many rings.
    explicit Scene(int segments) {
        const int rings = segments / 2;
        meshes.push_back(std::make_unique<Mesh>(MakeSphere(0.5f, segments, rings)));
        meshes.push_back(std::make_unique<Mesh>(MakeBox()));
        meshes.push_back(std::make_unique<Mesh>(MakeCapsule(0.3f, 1.2f, segments, rings)));
        meshes.push_back(std::make_unique<Mesh>(MakeHemisphere(0.5f, segments, rings)));
        meshes.push_back(
            std::make_unique<Mesh>(MakeSphereWedge(0.5f, 0.f, 90.f, segments / 4, rings)));
        for (int i = 0; i < 6; ++i) {
            materials.push_back(std::make_unique<Material>(Shader::Lit()));
            materials.back()->SetColor("_Color", Color::HSVToRGB(i / 6.f, 0.7f, 0.9f));
        }
        blocks.resize(300);
        for (int i = 0; i < 300; ++i)
            blocks[i].SetColor("_Color", Color::HSVToRGB(i / 300.f, 0.6f, 1.f));
        for (int i = 0; i < 200; ++i) {
            const float a = i * 0.1f;
            sparksA.push_back(
                {{std::cos(a) * 2.f, 3.f + std::sin(a), 2.f}, 0.15f, Color(1.f, 0.6f, 0.1f, 0.9f)});
            sparksB.push_back(
                {{std::sin(a) * 2.f, 1.f + std::cos(a), 3.f}, 0.1f, Color(0.9f, 0.2f, 0.3f, 0.9f)});
        }
        particleMat = std::make_unique<Material>(Shader::Particle());
        font = Font::LoadDefault(true);
        for (int i = 0; i < 30; ++i) {
            const float x = 20.f + (i % 5) * 140.f, y = 40.f + (i / 5) * 60.f;
            ui.push_back({{x, y},
                          {x + 120.f, y + 44.f},
                          {0, 0},
                          {1, 1},
                          Color(1.f, 1.f, 1.f, 0.8f),
                          nullptr,
                          10.f});
        }
        if (font)
            font->AppendGlyphQuads("Level 12  $1,234", {40.f, 1200.f}, 48.f, Color::Black(), ui);
        camera.position = {0.f, 8.f, -14.f};
        camera.LookAt({0.f, 0.f, 4.f});
    }

    void Fill(DrawList& list) const {
        list.Clear();
        for (int i = 0; i < 300; ++i) {
            const Mesh& m = *meshes[i % meshes.size()];
            const glm::vec3 p((i % 20) * 0.8f - 7.6f, 0.5f + (i / 100) * 1.2f,
                              ((i / 20) % 5) * 1.6f);
            const glm::mat4 model =
                glm::rotate(glm::translate(glm::mat4(1.f), p), i * 0.3f, glm::vec3(0.f, 1.f, 0.f));
            for (int s = 0; s < m.SubMeshCount(); ++s)
                list.AddMesh(m, s, *materials[(i + s) % materials.size()],
                             s == 0 ? &blocks[i] : nullptr, model);
        }
        list.AddParticles(sparksA, *particleMat);
        list.AddParticles(sparksB, *particleMat);
        list.AddUiQuads(ui);
    }
};

struct Gl {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> device;
    Gl() {
        WindowSettings s;
        s.vsync = 0;
        window = Window::Create(s);
        if (window) device = CreateGlDevice(*window);
    }
};

Gl& Context() {
    static Gl gl;
    return gl;
}

void Report(benchmark::State& state, double seconds, std::uint64_t allocs) {
    const double ms = seconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["share_of_60Hz_budget"] = ms / (1000.0 / 60.0);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

template <bool kEmpty>
void RunGl(benchmark::State& state) {
    Gl& gl = Context();
    if (!gl.device) {
        state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen or run under Xvfb)");
        return;
    }
    const Scene scene(static_cast<int>(state.range(0)));
    Renderer renderer(*gl.device);
    DrawList list;
    for (int i = 0; i < 3; ++i) {  // uploads and shader builds happen here, not in the loop
        if (!kEmpty) scene.Fill(list);
        renderer.Render(list, scene.camera);
        gl.window->Present();
    }
    const auto allocs = testsupport::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!kEmpty) scene.Fill(list);
        renderer.Render(list, scene.camera);
        gl.device->Finish();
        gl.window->Present();
    }
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    Report(state, dt.count(), testsupport::AllocationCount() - allocs);
}

void BM_RenderFrame_GL(benchmark::State& state) {
    RunGl<false>(state);
}
void BM_Baseline_EmptyFrame_GL(benchmark::State& state) {
    RunGl<true>(state);
}

void BM_Baseline_SameListNullDevice(benchmark::State& state) {
    const Scene scene(32);
    auto device = CreateNullDevice();
    Renderer renderer(*device);
    DrawList list;
    scene.Fill(list);
    renderer.Render(list, scene.camera);
    const auto allocs = testsupport::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Fill(list);
        renderer.Render(list, scene.camera);
    }
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    Report(state, dt.count(), testsupport::AllocationCount() - allocs);
}

BENCHMARK(BM_Baseline_EmptyFrame_GL)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: segments of the round primitives (vertex work dominates on software GL).
BENCHMARK(BM_RenderFrame_GL)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_SameListNullDevice)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
