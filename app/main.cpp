// Shuriken Chef: the thin executable.
#include <iostream>

#include "app/engine_systems.h"
#include "game/game_module.h"
#include "game/ui/developer_panels.h"
#include "platform/app/application.h"

int main(int argc, char** argv) {
    platform::AppOptions options;
    if (int code = platform::Application::ParseCommandLine(argc, argv, options); code >= 0) return code;
    if (!options.headless && !OpenGameWindow(options)) {
        std::cerr << "shuriken-chef: no window could be opened (see the log above); running headless instead\n";
        options.headless = true;
    }
    DeveloperPanels::SetKept(options.dev);
    platform::AppSetup setup;
    setup.registerModules = [] { RegisterGameModules(); };
    setup.createSystems = CreateEngineSystems;
    return platform::Application::Run(options, setup);
}
