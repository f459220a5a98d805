/*
 * Registers the libraries the game builds on, then defines the game's own module with the names of
 * the modules it depends on and its types. The libraries go first because the game module refers
 * to them by name. The game part runs once per process, while the library calls are repeated on
 * each call. Order also matters inside the type list, since the event bus calls listeners in the
 * order their types were added.
 */
#include "game/game_module.h"

#include "framework/core/type_catalogue.h"
#include "framework/kestrel_module.h"
#include "game/autoplay/autoplay.h"
#include "game/blender/blender.h"
#include "game/blender/combo_manager.h"
#include "game/camera/camera_controller.h"
#include "game/camera/camera_focus.h"
#include "game/camera/shuriken_physics.h"
#include "game/character/character_visuals.h"
#include "game/character/replicate_transform.h"
#include "game/core/dependency_behaviour.h"
#include "game/economy/currency_manager.h"
#include "game/events/eventer.h"
#include "game/extensions.h"
#include "game/flow/game_manager.h"
#include "game/fruit/cuttable_spawner.h"
#include "game/fruit/shredder_controller.h"
#include "game/fruit/slice_pfx_controller.h"
#include "game/juice/fruit_juice_filler.h"
#include "game/juice/pipe_controller.h"
#include "game/player/player_controller.h"
#include "game/upgrades/upgrade_so.h"
#include "game/scenes/scene_definition.h"
#include "game/ui/attach_camera_to_canvas.h"
#include "game/ui/audio_button_ui.h"
#include "game/ui/confetti_rain_ui.h"
#include "game/ui/control_panel.h"
#include "game/ui/debug_intercept_control.h"
#include "game/ui/fps_display.h"
#include "game/ui/game_state_panel_ui.h"
#include "game/ui/popout_on_show.h"
#include "game/ui/pulse_scale_ui.h"
#include "game/ui/ui3d_button.h"
#include "game/ui/ui_manager.h"
#include "game/ui/upgrade_slot_ui.h"
#include "game/ui/velocity_arrow_ui.h"
#include "game/utilities/scene_object_tools.h"
#include "haptics/haptics_module.h"
#include "platform/app/platform_modules.h"
#include "unified_renderer/unified_renderer_module.h"

// The empty braces select the overload that takes a vector, so both entry points share one body
// and the plain call adds no dependencies.
void RegisterGameModules() { RegisterGameModules({}); }

// The extra names count only in the call that defines the game module; once it is defined, they
// are ignored.
void RegisterGameModules(const std::vector<std::string>& extraDependencies) {
    // These four calls come before the guard and so run again on each call; each of them has to
    // bear being repeated.
    platform::RegisterPlatformModules();
    RegisterKestrelCoreModule();
    RegisterUnifiedRendererModules();
    RegisterHapticsModule();
    // Keeps the module from being defined twice, with its types added a second time.
    if (platform::ModuleRegistry::IsDefined(AssemblyInfoProviders::MAIN_ASSEMBLY_NAME)) return;
    std::vector<std::string> deps = {"Kestrel.Core", "Kestrel.UnifiedRenderer", "Kestrel.Haptics",
                                     "Kestrel.UnifiedRenderer.Tweening", platform::kPlatformCoreModule};
    // Extras follow the five fixed names, so one extra gives six. Duplicates are not filtered out.
    deps.insert(deps.end(), extraDependencies.begin(), extraDependencies.end());
    // A new component type of the game needs an entry in this chain. Place a type that listens to
    // events with care, as moving it changes when it hears them relative to the others.
    platform::ModuleRegistry::Define(AssemblyInfoProviders::MAIN_ASSEMBLY_NAME, deps)
        .Add<DependencyBehaviour>()
        .AddGeneric<ServiceDependencyBehaviour>()
        .Add<GameManager>()
        .Add<LocalEvents, OnLocalEventAttribute, Cuttable, SlicedFruit, SlicePfxController>()
        .Add<ShredderController, SpawnPosition, CuttableSpawner>()
        // The event bus calls listeners in this order: Blender, ComboManager, then the
        // interface (UiManager) and the juice glass.
        .Add<Blender, ComboManager>()
        .Add<FruitJuiceFiller, PipeController>()
        .Add<PlayerController, CharacterVisuals, CameraController>()
        .Add<ReplicateTransform, ReplicateTransformTo, ShurikenPhysics, CameraFocus>()
        .Add<UiManager, GameStatePanelUI, AutoGameStarter>()
        .Add<Eventer, CurrencyManager>()
        .Add<UpgradeLevel, UpgradeSO>()
        .Add<SceneDefinition>()
        .Add<RemoveAllComponentsInChildren, MaterialReplacer, Retemplater>()
        .Add<UI3D_ButtonData, UI3D_Button, UpgradeSlotUI, PopoutOnShow, AudioButtonUI>()
        .Add<VelocityArrowUI, AttachCameraToCanvas, ConfettiRainUI, PulseScaleUI>()
        .Add<ControlPanel, LevelsControl, DebugInterceptControl, FPSDisplay>()
        .Add<Autoplay>();
}
