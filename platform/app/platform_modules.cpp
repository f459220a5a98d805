/*
 * Defines the core and audio modules, then calls the physics, particles, UI and render
 * registrations. Core is defined first, ahead of audio, which names it as a dependency.
 */
#include "platform/app/platform_modules.h"

#include "platform/app/startup.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_source.h"
#include "platform/particles/particles_module.h"
#include "platform/physics/physics_module.h"
#include "platform/content/data_asset.h"
#include "platform/reflect/module.h"
#include "platform/render/render_module.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_module.h"

namespace platform {

void RegisterPlatformModules() {
    // The core module doubles as the mark of an earlier call, so a repeat returns before defining
    // anything twice.
    if (ModuleRegistry::IsDefined(kPlatformCoreModule)) return;
    ModuleRegistry::Define(kPlatformCoreModule)
        .Add<Object, Marker, SceneObject, GameComponent, Transform, Scene, DataAsset, RunAtStartup>();
    ModuleRegistry::Define("Platform.Audio", {kPlatformCoreModule}).Add<AudioSource, AudioClipAsset>();
    RegisterPhysicsModule();
    RegisterParticlesModule();
    RegisterUiModule();
    RegisterRenderModule();
}

}  // namespace platform
