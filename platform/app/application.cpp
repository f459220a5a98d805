/*
 * Carries one run of the program from its options to its exit code. Run builds the Application and
 * calls Start, which finishes a side job such as a content check, fails with an exit code, or asks
 * for frames. Frame then advances the world until a quit request, a signal or the frame limit ends
 * the run; Finish runs the quit hooks, writes the report and tears down. On the desktop Run holds
 * the loop and calls Pace between frames; in the browser the page calls BrowserFrame instead. The
 * steps share the world, assets, loader and systems as members, released in a fixed order.
 */
#include "platform/app/application.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/app/lifecycle_system.h"
#include "platform/app/resident_memory.h"
#include "platform/app/startup.h"
#include "platform/content/content_check.h"
#include "platform/content/content_schema.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"

namespace platform {
namespace {
// Set by Run before Start, so that Current also works from start-up callbacks. It does not own the
// object.
Application* g_app = nullptr;
// Stored by the signal handler and read at the top of Frame. It is atomic because a handler can
// interrupt the program at almost any point and may do little more than such a store.
std::atomic<bool> g_signalled{false};

extern "C" void OnSignal(int) { g_signalled.store(true); }
}  // namespace

Application* Application::Current() { return g_app; }

int Application::Run(const AppOptions& options, const AppSetup& setup) {
#ifdef __EMSCRIPTEN__
    // On the heap, because emscripten_set_main_loop_arg returns at once here (its last argument is
    // false) and Run ends while frames are still to come. BrowserFrame deletes the object when the
    // run is over.
    auto* app = new Application(options, setup);
    g_app = app;
    if (const int code = app->Start(); code != kRunFrames) {
        g_app = nullptr;
        delete app;
        return code;
    }
    // 0 frames per second: one frame per animation frame of the page.
    emscripten_set_main_loop_arg(&Application::BrowserFrame, app, 0, false);
    return kExitOk;
#else
    Application app(options, setup);
    g_app = &app;
    int code = app.Start();
    // With any other code the run is already over: Finish is skipped, so no quit hook runs and no
    // report is written, and the destructor of app releases what Start had built.
    if (code == kRunFrames) {
        while (app.Frame()) app.Pace();
        code = app.Finish();
    }
    g_app = nullptr;
    return code;
#endif
}

void Application::BrowserFrame(void* p) {
    auto* app = static_cast<Application*>(p);
    if (app->Frame()) {
#ifdef __EMSCRIPTEN__
        // For the page: when the first frame was drawn (milliseconds since navigation).
        if (app->m_frames == 1) EM_ASM({ Module.scFirstFrameMs = performance.now(); });
#endif
        return;
    }
#ifdef __EMSCRIPTEN__
    // Cancelled before the delete below, so that the page cannot call back with a dangling
    // pointer.
    emscripten_cancel_main_loop();
#endif
    app->Finish();
    g_app = nullptr;
    delete app;
}

int Application::CheckContentFolder() {
    const AppSetup& setup = m_setup;
    // A bare --check-content leaves the optional set but its text empty, which selects the content
    // folder.
    const std::string dir = m_options.checkContent->empty() ? m_options.content : *m_options.checkContent;
    if (!std::filesystem::is_directory(dir)) {
        std::cerr << "shuriken-chef: --check-content: no such folder: " << dir << "\n";
        return kExitUsage;
    }
    // createSystems is not called for a check, so an importer registered here cannot count on
    // finding one of its systems in this world.
    m_world = std::make_unique<World>();
    World::SetDefault(m_world.get());
    m_assets = std::make_unique<AssetDatabase>(dir);
    m_assets->AttachTo(*m_world);
    if (setup.registerImporters) setup.registerImporters(*m_world, *m_assets);
    const ContentCheckReport report = CheckContent(*m_assets);
    for (const std::string& e : report.errors) std::cerr << "error: " << e << "\n";
    m_world->DestroyAllObjects();
    m_assets.reset();
    m_world.reset();
    if (report.ok()) {
        std::cout << "content ok: " << report.filesChecked << " files in " << dir << "\n";
        return kExitOk;
    }
    std::cout << report.errors.size() << (report.errors.size() == 1 ? " error" : " errors") << " in " << dir << " ("
              << report.filesChecked << " files checked)\n";
    return kExitContentErrors;
}

int Application::Start() {
    const AppSetup& setup = m_setup;
    m_wallStart = std::chrono::steady_clock::now();
    // Seeded before any callback of the program runs, so that what they draw from Random repeats
    // for the same seed.
    Random::Seed(m_options.seed);
    if (setup.registerModules) setup.registerModules();
    // This check and the schema dump below return after registerModules but ahead of the startup
    // phases, so the methods of those phases do not run for them.
    if (m_options.checkContent) return CheckContentFolder();
    if (!m_options.dumpSchema.empty()) {
        std::string error;
        if (!WriteContentReference(m_options.dumpSchema, error)) {
            std::cerr << "shuriken-chef: --dump-schema: " << error << "\n";
            return kExitUsage;
        }
        std::cout << "wrote " << (std::filesystem::path(m_options.dumpSchema) / kClassReferenceFile).string() << " and "
                  << (std::filesystem::path(m_options.dumpSchema) / kSchemaFile).string() << "\n";
        return kExitOk;
    }

    RunStartupPhase(StartupPhase::BeforeSplashScreen);

    if (!std::filesystem::is_directory(m_options.content)) {
        std::cerr << "shuriken-chef: content folder not found: " << m_options.content << "\n";
        return kExitStartFailed;
    }
    m_world = std::make_unique<World>();
    // Pace falls back on the display rate while the clock has no positive target frame rate.
    m_world->clock().SetDisplayRefreshRate(60);
    World::SetDefault(m_world.get());
    m_assets = std::make_unique<AssetDatabase>(m_options.content);
    m_assets->AttachTo(*m_world);
    if (setup.registerImporters) setup.registerImporters(*m_world, *m_assets);
    m_loader = std::make_unique<SceneLoader>(*m_world, *m_assets);
    // Every scene of the manifest is needed (boot, gameplay, interface): one that does not
    // load ends the run rather than leaving an empty screen.
    m_loader->loadFailed.Add([this](const std::string& scene, const std::string& error) {
        // A scene outside the manifest may fail without ending the run, and of several failures
        // the first message is kept. The listener has to be in place before the first LoadScene,
        // whose failure message prints m_fatal.
        if (m_loader->BuildIndexOf(scene) < 0 || !m_fatal.empty()) return;
        m_fatal = "the scene \"" + scene + "\" does not load: " + error;
        m_quit = true;
    });
    if (setup.createSystems && !setup.createSystems(*m_world, m_options, m_systems)) return kExitStartFailed;

    if (!m_loader->LoadManifest() || m_loader->manifestScenes().empty()) {
        std::cerr << "shuriken-chef: cannot start: content/manifest.json lists no scene (see the log above)\n";
        m_world->DestroyAllObjects();
        return kExitStartFailed;
    }

    RunStartupPhase(StartupPhase::BeforeSceneLoad);

    const std::string first = m_loader->manifestScenes().front();
    const std::string firstName = std::filesystem::path(first).filename().string();
    // For example "scenes/boot.scene.json" gives "boot.scene.json" and then "boot". Without that
    // suffix find answers npos and the whole file name is kept.
    const std::string sceneName = firstName.substr(0, firstName.find(".scene.json"));
    if (!m_loader->LoadScene(sceneName, LoadSceneMode::Single)) {
        std::cerr << "shuriken-chef: cannot start: " << m_fatal << "\n";
        m_world->DestroyAllObjects();
        return kExitStartFailed;
    }
    RunStartupPhase(StartupPhase::AfterSceneLoad);

    // Nobody watches an offscreen window: its frames run as fast as they render.
    if (const auto* render = m_world->FindSystem<RenderSystem>())
        m_unpaced = render->window() && render->window()->VideoDriver() == "offscreen";
    // The handlers go in just before the frames: until then a signal keeps the effect it had,
    // since nothing in Start polls the flag.
    g_signalled.store(false);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    m_last = std::chrono::steady_clock::now();
    return kRunFrames;
}

bool Application::Frame() {
    // Checked ahead of the frame, so a quit asked for in mid-frame lets that frame finish and
    // takes effect on the next call.
    if (m_quit || g_signalled.load()) return false;
    // A negative limit means none. With a limit of 3, frames 0, 1 and 2 run and the fourth call
    // answers false; with 0 no frame runs.
    if (m_options.frames >= 0 && m_frames >= m_options.frames) return false;
    // Kept as it is by headless runs, by runs with fixedStep and by the first frame, which has no
    // earlier one to measure from.
    double dt = m_options.fixedDt;
    if (!m_options.headless) {
        const auto now = std::chrono::steady_clock::now();
        // A run that must repeat (a replay, an explicit --fixed-dt) steps by the fixed frame
        // time in a window too; live play follows the clock.
        if (!m_options.fixedStep && m_frames > 0) dt = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
    }
    const auto begin = std::chrono::steady_clock::now();
    m_world->RunFrame(dt);
    ++m_frames;
    // The frame has been run, so this call still answers true; the next one sees m_quit and stops.
    if (m_setup.afterFrame && !m_setup.afterFrame(*m_world)) m_quit = true;
    m_workSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return true;
}

void Application::Pace() const {
    if (m_options.headless || m_unpaced) return;
    // Frame pacing to the target rate when vsync does not pace us (a driver that refuses a
    // swap interval, a virtual display): the loop sleeps out the rest of the frame instead of
    // spinning. A paused app (minimised, in the background) only needs to notice its return:
    // a few frames a second.
    const auto* lifecycle = m_world->FindSystem<LifecycleSystem>();
    const int fps = m_world->clock().targetFrameRate();
    int rate = fps > 0 ? fps : m_world->clock().displayRefreshRate();
    if (lifecycle && lifecycle->paused()) rate = std::min(rate, kPausedFrameRate);
    // At a rate of 60 the budget is about 16.7 ms, so a frame that took 5 ms is followed by a
    // sleep of about 11.7 ms. The time is counted from m_last, which Frame sets as it begins.
    // While paused the rate is at most 10, a budget of at least 100 ms. The lower bound of 1 keeps
    // the divisor above zero.
    const auto budget = std::chrono::duration<double>(1.0 / std::max(rate, 1));
    const auto spent = std::chrono::steady_clock::now() - m_last;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
}

int Application::Finish() {
    // With the default action back, a second Ctrl-C can end a quit hook or teardown that hangs.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    m_world->BroadcastAppQuitting();
    int code = kExitOk;
    // The report is attempted even when finishRun fails, and a fatal scene error overrides the
    // code of either. Both come before the teardown because they read the world and its systems.
    if (m_setup.finishRun && !m_setup.finishRun(*m_world)) code = kExitOutputFailed;
    if (!WriteReport()) code = kExitOutputFailed;
    if (!m_fatal.empty()) {
        std::cerr << "shuriken-chef: cannot go on: " << m_fatal << "\n";
        code = kExitStartFailed;
    }
    // Objects first (their hooks may still talk to the systems), then systems, then the world.
    m_world->DestroyAllObjects();
    m_systems.clear();
    // The loader was built on the world and the asset database, so it goes before both.
    m_loader.reset();
    m_world.reset();
    m_assets.reset();
    return code;
}

// Reads live state, so it needs m_world and works between frames as well as from Finish. "seconds"
// is the world's own unscaled time and "wallSeconds" real time since Start; they drift apart when
// frames step by a fixed time.
std::string Application::ReportText() const {
    nlohmann::json r;
    r["frames"] = m_frames;
    r["seconds"] = m_world->clock().unscaledTime();
    r["wallSeconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
    r["frameWorkSeconds"] = m_workSeconds;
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
    if (const auto* lifecycle = m_world->FindSystem<LifecycleSystem>())
        r["paused"] = lifecycle->paused();
    if (const auto* input = m_world->FindSystem<InputSystem>()) {
        const glm::vec2 at = input->PointerPosition();
        r["input"] = {{"pointerPresses", input->pointerPresses()},
                      {"pointerReleases", input->pointerReleases()},
                      {"pointerPosition", {at.x, at.y}}};
    }
    // What the process holds at the end: its resident memory, and the graphics objects of a
    // windowed run (none headless), so soak checks can compare runs of different lengths.
    nlohmann::json memory = {{"residentKb", ResidentMemoryKb()}};
    if (const auto* render = m_world->FindSystem<RenderSystem>()) {
        const GpuObjectCounts gpu = render->device().LiveObjects();
        memory["gpuObjects"] = {{"meshes", gpu.meshes}, {"textures", gpu.textures}, {"programs", gpu.programs}};
    }
    r["memory"] = memory;
    r["log"] = {{"info", LogCount(LogLevel::Info)},
                {"warning", LogCount(LogLevel::Warning)},
                {"error", LogCount(LogLevel::Error)}};
    if (m_setup.extendReport) {
        try {
            m_setup.extendReport(*m_world, r);
        } catch (const std::exception& e) {
            // An exception costs only the entries not yet added: those already in r stay and the
            // report is still produced.
            LogErr(std::string("app: the program's report entries failed: ") + e.what());
        }
    }
    // Names that are not valid UTF-8 are written with U+FFFD instead of failing the report.
    return r.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Application::WriteReport() const {
    if (m_options.report.empty()) return true;
    std::ofstream out(m_options.report);
    // The text is not built when the file did not open. Closing flushes the buffer, so the test
    // after it also catches a write that fails late, as on a full disk.
    if (out) out << ReportText() << "\n";
    out.close();
    if (!out) {
        std::cerr << "shuriken-chef: cannot write the report " << m_options.report << ": " << std::strerror(errno) << "\n";
        return false;
    }
    return true;
}

}  // namespace platform
