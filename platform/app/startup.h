#pragma once
// Marks a static method without arguments to be run by the app in a start-up phase.
// Methods of one phase run in catalogue order (modules in load order, classes in
// declaration order, methods in declaration order).
#include "platform/reflect/type_builder.h"

namespace platform {

enum class StartupPhase { BeforeSplashScreen, BeforeSceneLoad, AfterSceneLoad };

class RunAtStartup : public Marker {
    KESTREL_CLASS(RunAtStartup, Marker)
public:
    static void Reflect(TypeBuilder<RunAtStartup>& t) { t.notInheritable(); }
    RunAtStartup() = default;
    explicit RunAtStartup(StartupPhase p) : phase(p) {}
    StartupPhase phase = StartupPhase::AfterSceneLoad;
};

// Runs the marked methods of `phase` over every registered module.
void RunStartupPhase(StartupPhase phase);

}  // namespace platform
