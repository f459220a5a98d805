#include "platform/app/application.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/app/startup.h"
#include "platform/log/log.h"
#include "platform/math/random.h"

namespace platform {
namespace {
Application* g_app = nullptr;
std::atomic<bool> g_signalled{false};

extern "C" void OnSignal(int) { g_signalled.store(true); }
}  // namespace

Application* Application::Current() { return g_app; }

int Application::ParseCommandLine(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"Shuriken Chef: drag to aim, release to throw, slice the fruit."};
    cli.add_flag("--headless", o.headless, "Run without a window or sound device (no GL calls)");
    cli.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--fixed-dt", o.fixedDt, "Seconds of real time per frame when headless")->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "Seed of the random source");
    cli.add_option("--content", o.content, "Content folder (default: the build's content/)");
    cli.add_option("--data-dir", o.dataDir, "Folder of the stored settings");
    cli.add_option("--report", o.report, "Write a JSON report of the run to FILE at exit");
    cli.add_option("--input", o.input, "Play pointer and key events from a replay FILE");
    cli.add_option("--record-input", o.recordInput, "Write the run's pointer and key events to a replay FILE");
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of frame --screenshot-frame to FILE");
    cli.add_option("--screenshot-frame", o.screenshotFrame, "Frame of the screenshot (default: the last)");
    std::string window;
    cli.add_option("--window", window, "Window size WxH (default 720x1280)");
    cli.add_flag("--mute", o.mute, "No sound output (sources still advance)");
    cli.add_flag("--dev", o.dev, "Keep the developer panels (level selector, win/lose, console, frame rate)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (!window.empty()) {
        int w = 0, h = 0;
        char x = 0;
        std::istringstream ss(window);
        if (!(ss >> w >> x >> h) || (x != 'x' && x != 'X') || w <= 0 || h <= 0) {
            std::cerr << "--window: expected WxH, for example 720x1280\n";
            return 2;
        }
        o.windowWidth = w;
        o.windowHeight = h;
    }
    if (o.content.empty()) o.content = SC_CONTENT_DIR;
    return -1;
}

int Application::Run(const AppOptions& options, const AppSetup& setup) {
    Application app(options);
    g_app = &app;
    const int code = app.RunLoop(setup);
    g_app = nullptr;
    return code;
}

int Application::RunLoop(const AppSetup& setup) {
    const auto wallStart = std::chrono::steady_clock::now();
    Random::Seed(m_options.seed);
    if (setup.registerModules) setup.registerModules();

    RunStartupPhase(StartupPhase::BeforeSplashScreen);

    if (!std::filesystem::is_directory(m_options.content)) {
        std::cerr << "shuriken-chef: content folder not found: " << m_options.content << "\n";
        return 3;
    }
    m_world = std::make_unique<World>();
    m_world->clock().SetDisplayRefreshRate(60);
    World::SetDefault(m_world.get());
    m_assets = std::make_unique<AssetDatabase>(m_options.content);
    m_assets->AttachTo(*m_world);
    m_loader = std::make_unique<SceneLoader>(*m_world, *m_assets);
    std::vector<std::shared_ptr<void>> systems;
    if (setup.createSystems) setup.createSystems(*m_world, m_options, systems);

    if (!m_loader->LoadManifest() || m_loader->manifestScenes().empty()) {
        std::cerr << "shuriken-chef: cannot start: content/manifest.json lists no scene (see the log above)\n";
        m_world->DestroyAllObjects();
        return 3;
    }

    RunStartupPhase(StartupPhase::BeforeSceneLoad);

    const std::string first = m_loader->manifestScenes().front();
    const std::string firstName = std::filesystem::path(first).filename().string();
    const std::string sceneName = firstName.substr(0, firstName.find(".scene.json"));
    if (!m_loader->LoadScene(sceneName, LoadSceneMode::Single)) {
        std::cerr << "shuriken-chef: cannot start: the first scene \"" << sceneName << "\" does not load (see the log above)\n";
        m_world->DestroyAllObjects();
        return 3;
    }
    RunStartupPhase(StartupPhase::AfterSceneLoad);

    g_signalled.store(false);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    long long frames = 0;
    auto last = std::chrono::steady_clock::now();
    while (!m_quit && !g_signalled.load()) {
        if (m_options.frames >= 0 && frames >= m_options.frames) break;
        double dt = m_options.fixedDt;
        if (!m_options.headless) {
            const auto now = std::chrono::steady_clock::now();
            dt = frames == 0 ? m_options.fixedDt : std::chrono::duration<double>(now - last).count();
            last = now;
        }
        m_world->RunFrame(dt);
        ++frames;
        if (setup.afterFrame && !setup.afterFrame(*m_world)) m_quit = true;
        if (!m_options.headless) {
            // Frame pacing to the target rate when vsync does not pace us.
            const int fps = m_world->clock().targetFrameRate();
            const int rate = fps > 0 ? fps : m_world->clock().displayRefreshRate();
            const auto budget = std::chrono::duration<double>(1.0 / std::max(rate, 1));
            const auto spent = std::chrono::steady_clock::now() - last;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    m_world->BroadcastAppQuitting();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    WriteReport(wall, frames);
    // Objects first (their hooks may still talk to the systems), then systems, then the world.
    m_world->DestroyAllObjects();
    systems.clear();
    m_loader.reset();
    m_world.reset();
    m_assets.reset();
    return 0;
}

void Application::WriteReport(double wallSeconds, long long frames) const {
    if (m_options.report.empty()) return;
    nlohmann::json r;
    r["frames"] = frames;
    r["seconds"] = m_world->clock().unscaledTime();
    r["wallSeconds"] = wallSeconds;
    nlohmann::json scenes = nlohmann::json::array();
    for (int i = 0; i < m_world->sceneCount(); ++i) {
        const Scene& s = m_world->GetSceneAt(i);
        nlohmann::json roots = nlohmann::json::array();
        for (const auto& o : s.roots()) roots.push_back(o->name());
        scenes.push_back({{"name", s.name()}, {"active", &s == m_world->activeScene()}, {"roots", roots}});
    }
    r["scenes"] = scenes;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& o : m_world->keepAliveScene().roots()) kept.push_back(o->name());
    r["persistent"] = kept;
    r["log"] = {{"info", LogCount(LogLevel::Info)},
                {"warning", LogCount(LogLevel::Warning)},
                {"error", LogCount(LogLevel::Error)}};
    std::ofstream out(m_options.report);
    if (!out) {
        LogErr("app: cannot write the report " + m_options.report);
        return;
    }
    out << r.dump(2) << "\n";
}

}  // namespace platform
