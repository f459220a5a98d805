// Shuriken Chef: the thin executable.
#include <iostream>

#include "app/engine_systems.h"
#include "game/game_module.h"
#include "platform/app/application.h"

int main(int argc, char** argv) {
    platform::AppOptions options;
    if (int code = platform::Application::ParseCommandLine(argc, argv, options); code >= 0) return code;
    if (!options.headless) {
        // The window is not part of this build yet: run the game headless and say so.
        std::cerr << "shuriken-chef: no window in this build yet; running headless\n";
        options.headless = true;
    }
    platform::AppSetup setup;
    setup.registerModules = [] { RegisterGameModules(); };
    setup.createSystems = CreateEngineSystems;
    return platform::Application::Run(options, setup);
}
