#pragma once
// UiManager: the service behind the gameplay screen's interface: state panels that follow
// the game state machine, the win and lose panels, the loading panel, the money counter, the
// combo label, the start / restart / next-level requests of the buttons, and the slider the
// fruit spawner uses as its time bar.
#include "game/core/dependency_behaviour.h"
#include "game/flow/game_state.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

class PlayerController;
class ComboManager;

class UiManager : public ServiceDependencyBehaviour<UiManager> {
    KESTREL_CLASS(UiManager, ServiceDependencyBehaviour<UiManager>)
public:
    static void Reflect(TypeBuilder<UiManager>& t);

    // Shows the win panel exactly on Victory and the lose panel exactly on Defeat (an unset
    // panel is skipped).
    void OnFinish(GameOutcome outcome);
    void RequestGameStart();
    void RequestGameRestart();
    void RequestProgressToNextLevel();

    Ref<PlayerController> dPlayerController;  // injected
    Ref<ComboManager> dComboManager;          // injected
    Ref<platform::Canvas> mainCanvas;
    Ref<SceneObject> gameWinPanel;   // optional
    Ref<SceneObject> gameLosePanel;  // optional
    Ref<SceneObject> loadingPanel;
    Ref<SceneObject> finishUiHolder;
    Ref<platform::Label> coinCounterTxt;
    Ref<platform::Label> comboTxt;
    Ref<platform::Label> comboHightlightTxt;
    float comboScaleMult = 2.f;
    Ref<platform::Slider> slider;  // the spawner's time bar; this class never touches it
    CallbackList<GameState> OnGameStateChanged;
};
