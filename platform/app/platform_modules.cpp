#include "platform/app/platform_modules.h"

#include "platform/app/startup.h"
#include "platform/content/data_asset.h"
#include "platform/reflect/module.h"
#include "platform/scene/scene.h"

namespace platform {

void RegisterPlatformModules() {
    if (ModuleRegistry::IsDefined(kPlatformCoreModule)) return;
    ModuleRegistry::Define(kPlatformCoreModule)
        .Add<Object, Marker, SceneObject, GameComponent, Transform, Scene, DataAsset, RunAtStartup>();
}

}  // namespace platform
