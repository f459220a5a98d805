#pragma once
// The application: command line, start-up phases, the frame loop (windowed or headless),
// quitting, and the run report.
//   start: configure logging and random seed -> BeforeSplashScreen methods -> content root
//   -> BeforeSceneLoad methods -> first scene of the manifest (blocking) -> AfterSceneLoad
//   -> frames until quit (--frames, window closed, SIGINT/SIGTERM) -> onAppQuitting -> report
// A scene of the manifest that fails to load, at the start or later, ends the run with
// kExitStartFailed and a message; --check-content and --dump-schema run instead of the game.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/app/command_line.h"
#include "platform/content/asset_database.h"
#include "platform/content/scene_loader.h"
#include "platform/scene/world.h"

namespace platform {

// What the executable adds: its modules and the engine parts it wants.
struct AppSetup {
    // Defines the program's modules (called once, before anything else).
    std::function<void()> registerModules;
    // Creates engine systems for the world (physics, input, rendering, audio, tweens...).
    // They are destroyed after the world's scenes. Answers false when the run cannot do what
    // it was asked (it has printed why): the start fails with exit code 3.
    std::function<bool(World&, const AppOptions&, std::vector<std::shared_ptr<void>>& keep)> createSystems;
    // Called once per frame after the world's frame, e.g. to present; answers false to quit.
    std::function<bool(World&)> afterFrame;
    // Registers importers for content files that are not JSON (.wav, .png) on a database;
    // used by runs and by --check-content.
    std::function<void(World&, AssetDatabase&)> registerImporters;
    // After the last frame and the quit hooks, while the systems still live: answers false
    // (its message printed) when the run did not make what it was asked for (a screenshot).
    std::function<bool(World&)> finishRun;
    // Adds the program's own entries to the --report JSON before it is written (the game
    // adds its "game" object).
    std::function<void(World&, nlohmann::json& report)> extendReport;
};

class Application {
public:
    // Parses the command line (see command_line.h); answers an exit code to stop with
    // (help, version, bad options), or -1.
    static int ParseCommandLine(int argc, char** argv, AppOptions& options, const std::vector<ExtraOption>& extra = {}) {
        return platform::ParseCommandLine(argc, argv, options, extra);
    }
    // Runs the whole program; answers the process exit code. In the browser the page owns
    // the loop: this starts the run, answers 0 at once and the frames follow, one per
    // animation frame; the application lives until the run ends.
    static int Run(const AppOptions& options, const AppSetup& setup);

    // The running application, or null.
    static Application* Current();
    [[nodiscard]] const AppOptions& options() const { return m_options; }
    // Ends the run after the current frame (quit hooks run).
    void RequestQuit() { m_quit = true; }
    [[nodiscard]] bool quitRequested() const { return m_quit; }
    [[nodiscard]] World& world() { return *m_world; }
    [[nodiscard]] AssetDatabase& assets() { return *m_assets; }
    // The run report so far (what --report writes at exit), as JSON text.
    [[nodiscard]] std::string ReportText() const;

private:
    static constexpr int kRunFrames = -1;  // Start's answer when the frames are to follow
    Application(const AppOptions& o, const AppSetup& s) : m_options(o), m_setup(s) {}
    // Boots up to the first frame; answers kRunFrames, or the exit code to stop with (a
    // failed start, or a --check-content / --dump-schema run that is already done).
    int Start();
    // Runs one frame; answers false once the run is over (quit, --frames, a signal).
    bool Frame();
    // Sleeps what is left of the frame's budget when vsync does not pace the loop.
    void Pace() const;
    // Frames per second of a windowed run while the app is paused (minimised).
    static constexpr int kPausedFrameRate = 10;
    // Quit hooks, the report, teardown; answers the exit code.
    int Finish();
    static void BrowserFrame(void* app);
    int CheckContentFolder();
    // False (message printed) when the report cannot be written.
    bool WriteReport() const;

    AppOptions m_options;
    AppSetup m_setup;
    std::chrono::steady_clock::time_point m_wallStart, m_last;
    long long m_frames = 0;
    double m_workSeconds = 0;  // spent in frames, without the pacing sleep
    std::unique_ptr<World> m_world;
    std::unique_ptr<AssetDatabase> m_assets;
    std::unique_ptr<SceneLoader> m_loader;
    // Engine systems of the run; declared last so a failed start drops them before the world.
    std::vector<std::shared_ptr<void>> m_systems;
    bool m_quit = false;
    bool m_unpaced = false;  // an offscreen window: frames are not paced to the display
    std::string m_fatal;  // why the run stopped early, e.g. a needed scene that did not load
};

}  // namespace platform
