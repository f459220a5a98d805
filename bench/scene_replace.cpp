// Replacing the gameplay scene (about 300 objects) with a fresh copy through the scene
// handler, headless: wall time and frames from the request to the activation of the copy.
// Baseline in the same run: a blocking load of the same scene plus the unload of the old
// copy, i.e. the same content work done at once with no frame in between.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "framework/core/config_handler.h"
#include "framework/scenes/scene_handler.h"
#include "game/game_module.h"
#include "platform/content/scene_loader.h"
#include "platform/log/log.h"
#include "platform/reflect/module.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr int kRoots = 100;  // each with two children: 300 objects
constexpr double kDt = 1.0 / 60.0;

// A component with a few stored fields, like the level's pieces.
class BenchPiece : public GameComponent {
    KESTREL_CLASS(BenchPiece, GameComponent)
public:
    static void Reflect(TypeBuilder<BenchPiece>& t) {
        t.field("speed", &BenchPiece::speed);
        t.field("label", &BenchPiece::label);
        t.field("offset", &BenchPiece::offset);
    }
    void onFrame() override { frames += speed; }
    float speed = 1.f;
    std::string label;
    glm::vec3 offset{0.f};
    float frames = 0.f;
};

std::string GameplayText() {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < kRoots; ++i) {
        if (i) s += ",";
        const std::string n = std::to_string(i);
        auto piece = [&](const std::string& name, int k) {
            return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(k % 7) + ", " +
                   std::to_string(k % 5) + ", " + std::to_string(k % 3) +
                   R"(], "components": [{"class": "BenchPiece", "fields": {"speed": 2, "label": ")" + name +
                   R"(", "offset": [1, 2, 3]}}])";
        };
        s += piece("piece" + n, i) + R"(, "children": [)" + piece("a" + n, i + 1) + "}," + piece("b" + n, i + 2) +
             "}]}";
    }
    return s + "]}";
}

void Replace(bool& done) {
    SceneHandler::ReplaceWithSameScene(
        SceneHandler::GetSceneByName("Gameplay"), [&done] { done = true; },
        [](SceneLoadSettings& settings) { settings.markActive = true; });
}

// Requests the replace from inside a frame, as a restart button does.
class BenchRestarter : public GameComponent {
    KESTREL_CLASS(BenchRestarter, GameComponent)
public:
    static void Reflect(TypeBuilder<BenchRestarter>&) {}
    void onFrame() override {
        if (!request) return;
        request = false;
        requestFrame = world().clock().frameCount();
        Replace(*done);
    }
    bool request = false;
    bool* done = nullptr;
    std::int64_t requestFrame = 0;
};

// A world with Boot, Gameplay and Interface loaded and the scene handler running.
struct Setup {
    fs::path dir;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<World> world;
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<SceneLoader> loader;

    Setup() {
        RegisterGameModules();
        if (!ModuleRegistry::IsDefined("Bench.Scenes")) ModuleRegistry::Define("Bench.Scenes").Add<BenchPiece, BenchRestarter>();
        ConfigHandler::InitializeOnLoadMethod();
        dir = fs::temp_directory_path() / ("sc-bench-scenes-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Scenes");
        fs::create_directories(dir / "Configurations");
        std::ofstream(dir / "Scenes/Gameplay.scene.json") << GameplayText();
        std::ofstream(dir / "Scenes/Boot.scene.json") << R"({"objects": [{"name": "Boot"}]})";
        std::ofstream(dir / "Scenes/Interface.scene.json") << R"({"objects": [{"name": "Canvas"}]})";
        std::ofstream(dir / "Configurations/SceneHandlerConfig.asset.json")
            << R"({"class": "SceneHandlerConfig", "fields": {"bootScene": "Boot", "definition": null}})";
        log = std::make_unique<LogCapture>(false);
        world = std::make_unique<World>();
        assets = std::make_unique<AssetDatabase>(dir);
        assets->AttachTo(*world);
        loader = std::make_unique<SceneLoader>(*world, *assets);
        loader->LoadScene("Boot");
        loader->LoadScene("Gameplay", LoadSceneMode::Additive);
        loader->LoadScene("Interface", LoadSceneMode::Additive);
        PersistentBehaviourSetup::CreatePersistentInstance<SceneHandler>();
        for (int i = 0; i < 3; ++i) world->RunFrame(kDt);
    }
    ~Setup() {
        loader.reset();
        world.reset();
        assets.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

bool OneActiveGameplay(const World& w) {
    int copies = 0;
    for (int i = 0; i < w.sceneCount(); ++i) copies += w.GetSceneAt(i).name() == "Gameplay";
    return copies == 1 && w.activeScene() && w.activeScene()->name() == "Gameplay" && w.sceneCount() == 3;
}

// Runs frames until `done`; answers the frames run and adds the longest one to `longestMs`.
int RunUntilDone(World& world, const bool& done, double& longestMs) {
    int n = 0;
    double longest = 0;
    while (!done && n < 100) {
        const auto t0 = std::chrono::steady_clock::now();
        world.RunFrame(kDt);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++n;
    }
    longestMs += longest;
    return n;
}

// Requested between frames: the copy is active at the end of the first frame.
void BM_ReplaceGameplayThroughSceneHandler(benchmark::State& state) {
    Setup s;
    long long frames = 0;
    double longest = 0;
    bool ok = true;
    for (auto _ : state) {
        bool done = false;
        Replace(done);
        frames += RunUntilDone(*s.world, done, longest);
        ok = ok && done && OneActiveGameplay(*s.world);
    }
    if (!ok) state.SkipWithError("the replace did not leave one active gameplay copy");
    state.counters["frames_to_activation"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["longest_frame_ms"] = longest / static_cast<double>(state.iterations());
    state.counters["objects"] = 3 * kRoots;
}
BENCHMARK(BM_ReplaceGameplayThroughSceneHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames counted from the frame of the request (inclusive) to the frame of activation.
void BM_ReplaceGameplayRequestedInFrame(benchmark::State& state) {
    Setup s;
    SceneObject& o = s.world->CreateObject("restarter");
    s.world->KeepAlive(o);
    auto& restarter = o.AddComponent<BenchRestarter>();
    long long frames = 0;
    double longest = 0;
    bool ok = true;
    for (auto _ : state) {
        bool done = false;
        restarter.done = &done;
        restarter.request = true;
        frames += RunUntilDone(*s.world, done, longest);
        ok = ok && done && OneActiveGameplay(*s.world);
    }
    if (!ok) state.SkipWithError("the replace did not leave one active gameplay copy");
    state.counters["frames_to_activation"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["longest_frame_ms"] = longest / static_cast<double>(state.iterations());
    state.counters["objects"] = 3 * kRoots;
}
BENCHMARK(BM_ReplaceGameplayRequestedInFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same work done blocking, in no frame.
void BM_BlockingReloadOfGameplay(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        Scene* old = s.world->FindScene("Gameplay");
        Scene* fresh = s.loader->LoadScene("Gameplay", LoadSceneMode::Additive);
        s.world->UnloadScene(*old);
        s.world->SetActiveScene(*fresh);
        benchmark::DoNotOptimize(fresh);
    }
    if (s.world->sceneCount() != 3) state.SkipWithError("scene count changed");
    state.counters["objects"] = 3 * kRoots;
}
BENCHMARK(BM_BlockingReloadOfGameplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: one frame of the same world with nothing being loaded.
void BM_FrameWithGameplayLoaded(benchmark::State& state) {
    Setup s;
    for (auto _ : state) s.world->RunFrame(kDt);
    state.counters["objects"] = 3 * kRoots;
}
BENCHMARK(BM_FrameWithGameplayLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
