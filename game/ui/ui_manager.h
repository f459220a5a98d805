#pragma once
// UiManager: the service behind the gameplay screen's interface: state panels that follow
// the game state machine, the win and lose panels, the loading panel, the money counter, the
// combo label, the start / restart / next-level requests of the buttons, the sound switch,
// and the slider the fruit spawner uses as its time bar.
#include <string>
#include <vector>

#include "game/core/dependency_behaviour.h"
#include "game/events/local_events.h"
#include "game/flow/game_state.h"
#include "game/ui/game_state_panel_ui.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

class PlayerController;
class ComboManager;

class UiManager : public ServiceDependencyBehaviour<UiManager> {
    KESTREL_CLASS(UiManager, ServiceDependencyBehaviour<UiManager>)
public:
    static void Reflect(TypeBuilder<UiManager>& t);

    // Registers the service, collects the state panels under `mainCanvas`, fills the money
    // counter and follows the scene handler's loads with the loading panel.
    void onCreated() override;
    void onDestroyed() override;
    // Hides the finish holder and hands the state panels and OnFinish to the new game
    // state machine (nothing is taken from an earlier one).
    void OnReassignedGameManager() override;

    // Shows the win panel exactly on Victory and the lose panel exactly on Defeat (an unset
    // panel is skipped).
    void OnFinish(GameOutcome outcome);
    void RequestGameStart();
    void RequestGameRestart();
    void RequestProgressToNextLevel();
    // Switches sound off and on (see AudioButtonUI).
    void ToggleAudioButton();

    // Event bus listener: animates the combo label with the combo counter's current combo.
    static void OnFruitSliced(LocalEvents::FruitSliced& fruitSliced);

    // Scale of the combo label at rest for `combo`: 0.7 growing to 1.0 as the combo reaches
    // `maxUsableCombo` (0.7 when that is 0 or less).
    [[nodiscard]] static float ComboRestScale(int combo, int maxUsableCombo);

    Ref<PlayerController> dPlayerController;  // injected, not used
    Ref<ComboManager> dComboManager;          // injected
    Ref<platform::Canvas> mainCanvas;
    Ref<SceneObject> gameWinPanel;   // optional
    Ref<SceneObject> gameLosePanel;  // optional
    Ref<SceneObject> loadingPanel;
    Ref<SceneObject> finishUiHolder;
    Ref<platform::Label> coinCounterTxt;
    Ref<platform::Label> comboTxt;
    Ref<platform::Label> comboHightlightTxt;
    // How much larger than its resting size the combo label starts.
    float comboScaleMult = 2.f;
    Ref<platform::Slider> slider;  // the spawner's time bar; this class never touches it
    CallbackList<GameState> OnGameStateChanged;
    // The state panels under `mainCanvas`, found in onCreated.
    std::vector<Ref<GameStatePanelUI>> statePanels;

private:
    void InitializeStatePanels();
    void ReinitializeUI();
    void ActivateLoadingPanel(bool isActive);
    void ShowLoadingPanel(const std::string& sceneName);
    void HideLoadingPanel(const std::string& sceneName);
    void UpdateMoneyCounter(int prev, int curr);
    void UpdateCombo(int combo);

    bool m_listening = false;
};
