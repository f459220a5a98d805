/*
 * Carries out developer commands on the running game. ControlPanel shows or hides its holder and
 * passes win and lose to the GameManager; LevelsControl turns its three buttons into a level
 * index, and ConfirmLevelLoad stores that index before asking the GameManager to restart.
 */
#include "game/ui/control_panel.h"

#include "framework/core/dependency_manager.h"
#include "framework/core/log.h"
#include "framework/persistence/internal_app_data.h"
#include "game/flow/game_manager.h"
#include "game/ui/developer_panels.h"
#include "platform/prefs/prefs_store.h"

void ControlPanel::Reflect(TypeBuilder<ControlPanel>& t) {
    t.field("controlPanelHolderTran", &ControlPanel::controlPanelHolderTran);
    t.field("controlPanelToggleDuration", &ControlPanel::controlPanelToggleDuration);
    t.method("ToggleControlPanelButton", &ControlPanel::ToggleControlPanelButton);
    t.method("DeleteAllPrefsButton", &ControlPanel::DeleteAllPrefsButton);
    t.method("WinGameButton", &ControlPanel::WinGameButton);
    t.method("LoseGameButton", &ControlPanel::LoseGameButton);
}

void ControlPanel::onStarted() {
    // Kept is read once, here, so SetKept must run before the panel starts; a later call neither
    // removes the panel nor brings it back.
    if (!DeveloperPanels::Kept()) world().Destroy(&sceneObject());
}

void ControlPanel::ToggleControlPanel(int activeOverride, float) {
    Transform* holder = controlPanelHolderTran.get();
    if (!holder) return;
    SceneObject& panel = holder->sceneObject();
    // -1 flips the holder's own active flag, 0 hides it and a positive value shows it, whatever it
    // was before.
    const bool active = activeOverride >= 0 ? activeOverride != 0 : !panel.activeSelf();
    panel.SetActive(active);
}

void ControlPanel::ToggleControlPanelButton() { ToggleControlPanel(); }

void ControlPanel::DeleteAllPrefsButton() {
    platform::Prefs().DeleteAll();
}

void ControlPanel::WinGameButton() {
    // Without a GameManager the press does nothing.
    if (GameManager* gm = gameManager.get()) gm->WinGame();
}

void ControlPanel::LoseGameButton() {
    if (GameManager* gm = gameManager.get()) gm->LoseGame();
}

void LevelsControl::Reflect(TypeBuilder<LevelsControl>& t) {
    t.method("Reload", &LevelsControl::Reload);
    t.method("PreviousLevel", &LevelsControl::PreviousLevel);
    t.method("NextLevel", &LevelsControl::NextLevel);
    t.method("ConfirmLevelLoad", &LevelsControl::ConfirmLevelLoad, false);
}

void LevelsControl::onCreated() { _controlPanel = sceneObject().GetComponentInParent<ControlPanel>(); }

void LevelsControl::Reload() { ConfirmLevelLoad(InternalAppData::CurrentLevelIndex()); }

void LevelsControl::PreviousLevel() { ConfirmLevelLoad(InternalAppData::CurrentLevelIndex() - 1); }

void LevelsControl::NextLevel() { ConfirmLevelLoad(InternalAppData::CurrentLevelIndex() + 1); }

void LevelsControl::ConfirmLevelLoad(int levelIndex) {
    // PreviousLevel at index 0 passes -1, which becomes 0 and restarts the same level.
    if (levelIndex < 0) levelIndex = 0;
    SetLevelCounter(levelIndex);
    // RestartGame is given no index, so the stored one has to be in place before the call.
    InternalAppData::CurrentLevelIndex(_levelCounter);
    if (GameManager* gm = Kestrel::DependencyManager::GetDependency<GameManager>())
        gm->RestartGame();
    else
        LogError("LevelsControl: no GameManager is registered; the level is stored but not loaded", this);
}
