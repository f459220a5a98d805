// Shuriken Chef: the thin executable.
#include <charconv>
#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/engine_systems.h"
#include "game/autoplay/autoplay.h"
#include "game/flow/game_report.h"
#include "game/game_module.h"
#include "game/ui/developer_panels.h"
#include "platform/app/application.h"

namespace {

// The game's own command-line options: add a line here, read it anywhere with
// platform::Application::Current()->options().Flag("--name") (or .Value("--name")).
const std::vector<platform::ExtraOption> kGameOptions = {
    {"--dev", "", "Keep the developer panels (level selector, win/lose, console, frame rate)"},
    {"--autoplay", "",
     "Let the bot play through the pointer: start, aim, throw, continue, buy upgrades", "", true},
    {"--autoplay-levels", "N",
     "With --autoplay: quit after the bot has finished N levels (0: play on)", "0", false,
     "--autoplay"},
};

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (driver && *driver) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    platform::AppOptions options;
    if (int code = platform::Application::ParseCommandLine(argc, argv, options, kGameOptions); code >= 0) return code;
    if (const std::string* levels = options.Value("--autoplay-levels")) {
        int n = 0;
        const auto [end, ec] = std::from_chars(levels->data(), levels->data() + levels->size(), n);
        if (ec != std::errc() || end != levels->data() + levels->size() || n < 0) {
            std::cerr << "shuriken-chef: --autoplay-levels: \"" << *levels << "\" is not a number of levels (0 or more)\n";
            return platform::kExitUsage;
        }
    }
    const bool tool = options.checkContent || !options.dumpSchema.empty();
    if (!options.headless && !tool) {
        // Without a display only an explicit request renders offscreen; a game window that
        // nobody can see would run on for ever.
        if (!options.offscreen && options.screenshot.empty() && !HasDisplay()) {
            std::cerr << "no display found; run under a display, or use --headless\n";
            return platform::kExitUsage;
        }
        if (!OpenGameWindow(options)) {
            std::cerr << "shuriken-chef: cannot open the game window (see the log above); use --headless to run "
                         "without one\n";
            return platform::kExitStartFailed;
        }
    }
    DeveloperPanels::SetKept(options.Flag("--dev"));
    platform::AppSetup setup;
    setup.registerModules = [] { RegisterGameModules(); };
    setup.registerImporters = RegisterContentImporters;
    setup.createSystems = [](platform::World& world, const platform::AppOptions& o,
                             std::vector<std::shared_ptr<void>>& keep) {
        if (!CreateEngineSystems(world, o, keep)) return false;
        // The report's per-frame checksum of the game's state (replays are compared by it).
        if (!o.report.empty()) keep.push_back(std::make_shared<GameChecksum>(world));
        return true;
    };
    setup.finishRun = FinishRun;
    // The options of the running application, not main's: in the browser main returns once
    // the page's frame loop is set up, and the report is asked for long after.
    setup.extendReport = [](platform::World&, nlohmann::json& report) {
        report["game"] = GameReport::Build();
        const platform::Application* app = platform::Application::Current();
        if (app && app->options().Flag("--autoplay")) report["autoplay"] = Autoplay::Report();
    };
    return platform::Application::Run(options, setup);
}
