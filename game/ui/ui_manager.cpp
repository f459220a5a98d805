#include "game/ui/ui_manager.h"

#include "game/blender/combo_manager.h"
#include "game/flow/game_manager.h"
#include "game/player/player_controller.h"

void UiManager::Reflect(TypeBuilder<UiManager>& t) {
    t.field("dPlayerController", &UiManager::dPlayerController).hidden().notStored().marker(DependencyAttribute{});
    t.field("dComboManager", &UiManager::dComboManager).hidden().notStored().marker(DependencyAttribute{});
    t.field("mainCanvas", &UiManager::mainCanvas);
    t.field("gameWinPanel", &UiManager::gameWinPanel);
    t.field("gameLosePanel", &UiManager::gameLosePanel);
    t.field("loadingPanel", &UiManager::loadingPanel);
    t.field("finishUiHolder", &UiManager::finishUiHolder);
    t.field("coinCounterTxt", &UiManager::coinCounterTxt);
    t.field("comboTxt", &UiManager::comboTxt);
    t.field("comboHightlightTxt", &UiManager::comboHightlightTxt);
    t.field("comboScaleMult", &UiManager::comboScaleMult);
    t.field("slider", &UiManager::slider);
    t.method("RequestGameStart", &UiManager::RequestGameStart);
    t.method("RequestGameRestart", &UiManager::RequestGameRestart);
    t.method("RequestProgressToNextLevel", &UiManager::RequestProgressToNextLevel);
}

void UiManager::OnFinish(GameOutcome outcome) {
    if (SceneObject* win = gameWinPanel.get()) win->SetActive(outcome == GameOutcome::Victory);
    if (SceneObject* lose = gameLosePanel.get()) lose->SetActive(outcome == GameOutcome::Defeat);
}

void UiManager::RequestGameStart() {
    if (GameManager* gm = gameManager.get()) gm->StartGame();
}

void UiManager::RequestGameRestart() {
    if (GameManager* gm = gameManager.get()) gm->RestartGame();
}

void UiManager::RequestProgressToNextLevel() {
    if (GameManager* gm = gameManager.get()) gm->ProgressToNextLevel();
}
