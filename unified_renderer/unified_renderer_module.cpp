#include "unified_renderer/unified_renderer_module.h"

#include "platform/reflect/module.h"

void RegisterUnifiedRendererModules() {
    if (platform::ModuleRegistry::IsDefined("Kestrel.UnifiedRenderer")) return;
    platform::ModuleRegistry::Define("Kestrel.UnifiedRenderer", {"Kestrel.Core", "Platform.Core"});
    platform::ModuleRegistry::Define("Kestrel.UnifiedRenderer.Tweening", {"Kestrel.UnifiedRenderer", "Platform.Core"});
}
