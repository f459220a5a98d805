#pragma once
// The application: command line, start-up phases, the frame loop (windowed or headless),
// quitting, and the run report.
//   start: configure logging and random seed -> BeforeSplashScreen methods -> content root
//   -> BeforeSceneLoad methods -> first scene of the manifest (blocking) -> AfterSceneLoad
//   -> frames until quit (--frames, window closed, SIGINT/SIGTERM) -> onAppQuitting -> report
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/content/asset_database.h"
#include "platform/content/scene_loader.h"
#include "platform/scene/world.h"

namespace platform {

struct AppOptions {
    bool headless = false;
    long long frames = -1;          // stop after this many frames; -1 runs until quit
    double fixedDt = 1.0 / 60.0;    // real seconds per frame when headless
    std::uint64_t seed = 1;
    std::string content;            // content root; default SC_CONTENT_DIR
    std::optional<std::string> dataDir;
    std::string report;             // JSON report written at exit
    std::string input, recordInput; // replay file to play / to write
    std::string screenshot;
    long long screenshotFrame = -1;
    int windowWidth = 720, windowHeight = 1280;
    bool mute = false;
    bool dev = false;               // keep the developer panels in the interface
};

// What the executable adds: its modules and the engine parts it wants.
struct AppSetup {
    // Defines the program's modules (called once, before anything else).
    std::function<void()> registerModules;
    // Creates engine systems for the world (physics, input, rendering, audio, tweens...).
    // They are destroyed after the world's scenes.
    std::function<void(World&, const AppOptions&, std::vector<std::shared_ptr<void>>& keep)> createSystems;
    // Called once per frame after the world's frame, e.g. to present; answers false to quit.
    std::function<bool(World&)> afterFrame;
};

class Application {
public:
    // Parses the command line; answers an exit code to stop with (help, bad options), or -1.
    static int ParseCommandLine(int argc, char** argv, AppOptions& options);
    // Runs the whole program; answers the process exit code.
    static int Run(const AppOptions& options, const AppSetup& setup);

    // The running application, or null.
    static Application* Current();
    [[nodiscard]] const AppOptions& options() const { return m_options; }
    // Ends the run after the current frame (quit hooks run).
    void RequestQuit() { m_quit = true; }
    [[nodiscard]] bool quitRequested() const { return m_quit; }
    [[nodiscard]] World& world() { return *m_world; }
    [[nodiscard]] AssetDatabase& assets() { return *m_assets; }

private:
    explicit Application(const AppOptions& o) : m_options(o) {}
    int RunLoop(const AppSetup& setup);
    void WriteReport(double wallSeconds, long long frames) const;

    AppOptions m_options;
    std::unique_ptr<World> m_world;
    std::unique_ptr<AssetDatabase> m_assets;
    std::unique_ptr<SceneLoader> m_loader;
    bool m_quit = false;
};

}  // namespace platform
