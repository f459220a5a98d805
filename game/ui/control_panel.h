#pragma once
// ControlPanel and LevelsControl: the developer's control panel (show or hide it, wipe every
// stored setting, win or lose the level at once, restart at a chosen level). The panel
// removes itself, with everything below it, when it starts, unless the game runs with --dev.
#include "game/core/dependency_behaviour.h"

class ControlPanel : public DependencyBehaviour {
    KESTREL_CLASS(ControlPanel, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<ControlPanel>& t);

    // The panel whose object is shown or hidden.
    Ref<Transform> controlPanelHolderTran;
    float controlPanelToggleDuration = 0.5f;  // not read: the change is immediate

    // Removes the panel's object unless the developer panels are kept.
    void onStarted() override;

    // Flips the panel.
    void ToggleControlPanelButton();
    // Deletes every key of the settings store: money, level index, upgrade levels, settings
    // and the save game alike.
    void DeleteAllPrefsButton();
    // Ends the level now with a victory / a defeat (shows the win / lose panel).
    void WinGameButton();
    void LoseGameButton();

private:
    // Shows or hides the panel: `activeOverride` when given (>= 0), else the opposite of now.
    // `durationOverride` is accepted and ignored.
    void ToggleControlPanel(int activeOverride = -1, float durationOverride = -1.f);
    void InitializeControlPanel() { ToggleControlPanel(0, 0.f); }
};

class LevelsControl : public GameComponent {
    KESTREL_CLASS(LevelsControl, GameComponent)
public:
    static void Reflect(TypeBuilder<LevelsControl>& t);

    // Finds the nearest ControlPanel on its object or an ancestor.
    void onCreated() override;

    // Restarts at the stored level index.
    void Reload();
    // Restarts at the level before / after the stored one (not below 0).
    void PreviousLevel();
    void NextLevel();

    [[nodiscard]] int levelCounter() const { return _levelCounter; }

private:
    // Stores max(levelIndex, 0) as the current level index and restarts the game there.
    void ConfirmLevelLoad(int levelIndex);
    void SetLevelCounter(int value) { _levelCounter = value < 0 ? 0 : value; }

    Ref<ControlPanel> _controlPanel;
    int _levelCounter = 0;
};
