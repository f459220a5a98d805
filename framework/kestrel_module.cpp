/*
 * Fills the module registry with the framework's classes, which is where the type catalogue finds
 * them. Queries read each module's type list, so a framework class left out of the chain below is
 * invisible to them, and a persistent one would get no boot instance. Templates go in through
 * AddGeneric, ordinary classes through Add.
 */
#include "framework/kestrel_module.h"

#include "framework/audio/audio_source_instance.h"
#include "framework/audio/sound_asset.h"
#include "framework/audio/sound_data.h"
#include "framework/audio/sound_handle.h"
#include "framework/audio/sound_manager.h"
#include "framework/audio/sound_manager_config.h"
#include "framework/core/config_handler.h"
#include "framework/core/dependency_behaviour.h"
#include "framework/input/method_value.h"
#include "framework/input/user_input.h"
#include "framework/persistence/local_cache.h"
#include "framework/persistence/save_game_config.h"
#include "framework/persistence/save_handler.h"
#include "framework/persistence/savable.h"
#include "framework/scenes/scene_handler.h"
#include "framework/scenes/scene_load_handle.h"
#include "framework/utilities/field_markers.h"
#include "framework/utilities/fps_unlock.h"
#include "framework/utilities/object_factory.h"

void RegisterKestrelCoreModule() {
    if (platform::ModuleRegistry::IsDefined("Kestrel.Core")) return;
    // The name must equal AssemblyInfoProviders::FRAMEWORK_ASSEMBLY_NAME, or GetRelevantAssemblies
    // cannot find this module. The order of the chain matters as well: persistent classes are
    // created in catalogue order, so moving one here moves its creation at boot. "Platform.Core"
    // is not searched on account of this entry, since that query reads only the game module's
    // dependencies.
    platform::ModuleRegistry::Define("Kestrel.Core", {"Platform.Core"})
        .Add<IDependencyService, DependencyAttribute, IgnorePersistenceAttribute>()
        .AddGeneric<PersistentBehaviour>()
        .Add<PersistentBehaviourSetup, ConfigurationSO, ConfigHandler, EditorSettingsConfig, ToolbarButtonAttribute>()
        .Add<SceneAttribute, BaseSceneHandlerDefinition, SceneHandlerConfig, SceneLoadSettings, SceneLoadHandle,
             SingleSceneLoadHandle, GroupSceneLoadHandle, AsyncOperationExtensions, SceneHandlerExtensions>()
        .Add<SoundData, SoundAsset, SoundManagerConfig, AudioSourceInstance, SoundHandle>()
        .Add<LocalCache, SaveHandler, SceneHandler, SoundManager, UserInput>()
        .Add<Kestrel::DependencyManager, Kestrel::DependencyBehaviour>()
        .AddGeneric<Kestrel::ServiceDependencyBehaviour>()
        .Add<ISavable, SaveFieldAttribute, IOnBeforeSave, IOnAfterLoad, SaveGameConfig>()
        .AddGeneric<MethodValue>()
        .AddGeneric<BaseFactory>()
        .AddGeneric<ObjectFactory>()
        .Add<ReadOnlyAttribute, VectorRangeAttribute, VectorIntRangeAttribute>()
        .Add<FPSUnlock>();
}
