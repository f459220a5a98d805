/*
 * Defines two modules in the platform's registry: one carries the reflected record and component
 * classes, the other depends on it.
 */
#include "unified_renderer/unified_renderer_module.h"

#include "platform/reflect/module.h"
#include "unified_renderer/material_property_data.h"
#include "unified_renderer/unified_renderer.h"

void RegisterUnifiedRendererModules() {
    // The first name stands for both modules: once it is defined, a repeated call defines neither.
    if (platform::ModuleRegistry::IsDefined("Kestrel.UnifiedRenderer")) return;
    platform::ModuleRegistry::Define("Kestrel.UnifiedRenderer",
                                     {"Kestrel.Core", "Platform.Core", "Platform.Render"})
        .Add<MaterialPropertyData, UnifiedRenderer>();
    // The property tweens (DOColor, DOFloat) are free functions: the module lists no class.
    platform::ModuleRegistry::Define("Kestrel.UnifiedRenderer.Tweening",
                                     {"Kestrel.UnifiedRenderer", "Platform.Core"});
}
