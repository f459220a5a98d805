/*
 * Defines the haptics module with its two dependencies and controller class; a repeat call returns
 * early.
 */
#include "haptics/haptics_module.h"

#include "haptics/haptic_feedback_controller.h"

void RegisterHapticsModule() {
    if (platform::ModuleRegistry::IsDefined("Kestrel.Haptics")) return;
    platform::ModuleRegistry::Define("Kestrel.Haptics", {"Kestrel.Core", "Platform.Core"}).Add<HapticFeedbackController>();
}
