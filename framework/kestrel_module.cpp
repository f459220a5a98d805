#include "framework/kestrel_module.h"

#include "framework/audio/sound_manager.h"
#include "framework/core/config_handler.h"
#include "framework/core/dependency_behaviour.h"
#include "framework/input/user_input.h"
#include "framework/persistence/local_cache.h"
#include "framework/persistence/save_handler.h"
#include "framework/scenes/scene_handler.h"

void RegisterKestrelCoreModule() {
    if (platform::ModuleRegistry::IsDefined("Kestrel.Core")) return;
    platform::ModuleRegistry::Define("Kestrel.Core", {"Platform.Core"})
        .Add<IDependencyService, DependencyAttribute, IgnorePersistenceAttribute>()
        .AddGeneric<PersistentBehaviour>()
        .Add<PersistentBehaviourSetup, ConfigurationSO, ConfigHandler, EditorSettingsConfig, ToolbarButtonAttribute>()
        .Add<LocalCache, SaveHandler, SceneHandler, SoundManager, UserInput>()
        .Add<Kestrel::DependencyManager, Kestrel::DependencyBehaviour>()
        .AddGeneric<Kestrel::ServiceDependencyBehaviour>();
}
