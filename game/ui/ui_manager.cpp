/*
 * Connects the gameplay screen to the services that drive it. Setup gathers the state panels into
 * this object's own callback list and subscribes to money changes and scene loads; when a game
 * manager is assigned, that list and OnFinish are added to its events. Button requests travel the
 * other way and do nothing without a manager. A sliced fruit arrives through a static listener,
 * which finds the current instance and restarts the combo label's animation.
 */
#include "game/ui/ui_manager.h"

#include <algorithm>

#include "framework/scenes/scene_handler.h"
#include "game/blender/combo_manager.h"
#include "game/economy/currency_manager.h"
#include "game/events/eventer.h"
#include "game/extensions.h"
#include "game/flow/game_manager.h"
#include "game/player/player_controller.h"
#include "game/ui/audio_button_ui.h"
#include "game/core/required_references.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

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
    t.method("ToggleAudioButton", &UiManager::ToggleAudioButton);
    t.method("OnFruitSliced", &UiManager::OnFruitSliced, false).methodMarker<OnLocalEventAttribute>();
    t.method("UpdateCombo", &UiManager::UpdateCombo, false);
}

void UiManager::onCreated() {
    ServiceDependencyBehaviour<UiManager>::onCreated();
    // The result is not used: setup goes on with whatever is set, because the later code tests the
    // references it uses.
    CheckRequiredReferences(*this,
                            {{"mainCanvas", bool(mainCanvas)},
                             {"loadingPanel", bool(loadingPanel)},
                             {"finishUiHolder", bool(finishUiHolder)},
                             {"coinCounterTxt", bool(coinCounterTxt)},
                             {"comboTxt", bool(comboTxt)},
                             {"comboHightlightTxt", bool(comboHightlightTxt)},
                             {"slider", bool(slider)}},
                            "the interface runs without them");
    AudioButtonUI::ApplyStoredSound();
    InitializeStatePanels();
    if (CurrencyManager* currency = CurrencyManager::Instance())
        currency->AddMoneyChangeListener(this, &UiManager::UpdateMoneyCounter);
    else
        LogError(ContentMessage(*this, "no CurrencyManager; the money counter stays as authored"), this);
    if (SceneHandler* scenes = SceneHandler::Instance()) {
        scenes->OnLoadingStarted.Add(this, &UiManager::ShowLoadingPanel);
        scenes->OnLoadingFinished.Add(this, &UiManager::HideLoadingPanel);
    }
    // Lets onDestroyed skip the removals for an object whose creation did not get this far.
    m_listening = true;
}

void UiManager::onDestroyed() {
    if (m_listening) {
        if (CurrencyManager* currency = CurrencyManager::Instance())
            currency->RemoveMoneyChangeListener(this, &UiManager::UpdateMoneyCounter);
        if (SceneHandler* scenes = SceneHandler::Instance()) {
            scenes->OnLoadingStarted.Remove(this, &UiManager::ShowLoadingPanel);
            scenes->OnLoadingFinished.Remove(this, &UiManager::HideLoadingPanel);
        }
    }
    ServiceDependencyBehaviour<UiManager>::onDestroyed();
}

void UiManager::InitializeStatePanels() {
    statePanels.clear();
    const platform::Canvas* canvas = mainCanvas.get();
    if (!canvas) return;
    for (GameStatePanelUI* panel : canvas->sceneObject().GetComponentsInChildren<GameStatePanelUI>(true)) {
        statePanels.emplace_back(panel);
        OnGameStateChanged.Add(panel, &GameStatePanelUI::OnStateChanged);
    }
}

void UiManager::OnReassignedGameManager() { ReinitializeUI(); }

void UiManager::ReinitializeUI() {
    // Hidden before the manager is tested, so a finish screen left from the last game disappears
    // even when the manager reference is empty.
    if (SceneObject* holder = finishUiHolder.get()) holder->SetActive(false);
    GameManager* gm = gameManager.get();
    if (!gm) return;
    // This class does not invoke its own list, so the panels follow the game through this
    // hand-over.
    gm->OnGameStateChanged.AddAll(OnGameStateChanged);
    gm->OnGameFinished.Add(this, &UiManager::OnFinish);
}

void UiManager::OnFinish(GameOutcome outcome) {
    // Both panels are set on each call, so one left showing by an earlier outcome is switched off.
    if (SceneObject* win = gameWinPanel.get()) win->SetActive(outcome == GameOutcome::Victory);
    if (SceneObject* lose = gameLosePanel.get()) lose->SetActive(outcome == GameOutcome::Defeat);
}

void UiManager::ActivateLoadingPanel(bool isActive) {
    if (SceneObject* panel = loadingPanel.get()) panel->SetActive(isActive);
}

void UiManager::ShowLoadingPanel(const std::string&) { ActivateLoadingPanel(true); }

void UiManager::HideLoadingPanel(const std::string&) { ActivateLoadingPanel(false); }

void UiManager::UpdateMoneyCounter(int, int curr) {
    if (platform::Label* counter = coinCounterTxt.get()) counter->SetText(Extensions::ToShorthandMoney(curr));
}

void UiManager::OnFruitSliced(LocalEvents::FruitSliced&) {
    // A static listener has no object of its own, so it asks for the current instance and drops
    // the event when there is none.
    UiManager* ui = Acquire();
    if (!ui || !ui->dComboManager) return;
    ui->UpdateCombo(ui->dComboManager->GetCombo());
}

float UiManager::ComboRestScale(int combo, int maxUsableCombo) {
    // The casts come before the division, as whole numbers would give 0 for a combo below the
    // maximum. Combo 5 of 10 gives 0.5 and a scale of 0.85; 12 of 10 is held at 1.
    const float t = maxUsableCombo > 0
                        ? std::clamp(static_cast<float>(combo) / static_cast<float>(maxUsableCombo), 0.f, 1.f)
                        : 0.f;
    return 0.7f + 0.3f * t;
}

void UiManager::UpdateCombo(int combo) {
    // A combo below 2 returns before the running tweens are stopped, so the previous label
    // finishes its fade undisturbed.
    if (combo < 2) return;
    platform::Label* label = comboTxt.get();
    platform::Label* highlight = comboHightlightTxt.get();
    if (!label || !highlight) return;
    platform::TweenEngine& tweens = platform::Tweens(world());
    Transform& t = label->transform();
    // Tweens of the previous combo must go before text, alpha and scale are set, or an old fade
    // would keep pulling the fresh label towards transparent.
    tweens.Kill(&t);

    label->SetText("x" + std::to_string(combo));
    label->SetAlpha(1.f);
    highlight->SetText(label->text());
    highlight->SetAlpha(label->alpha());

    const float f = ComboRestScale(combo, dComboManager ? dComboManager->maxUsableCombo : 0);
    // The label starts enlarged and shrinks to rest: with a rest scale of 0.85 and a multiplier of
    // 2 it goes from 1.7 to 0.85.
    t.SetLocalScale(glm::vec3(f * comboScaleMult));
    platform::DOScale(tweens, t, glm::vec3(f), 0.2f).SetUpdate(true);
    // Both fades are keyed to the label's transform, so the next combo stops them too.
    for (platform::Label* fading : {label, highlight}) {
        // The lambdas outlive this call, so they hold a reference they can test instead of the raw
        // pointer. Once the label is gone, the getter returns 0 and the setter does nothing.
        Ref<platform::Label> weak(fading);
        tweens
            .To([weak] { return weak ? weak->alpha() : 0.f; },
                [weak](float a) {
                    if (weak) weak->SetAlpha(a);
                },
                0.f, 0.5f)
            .SetDelay(0.5f)
            .SetUpdate(true)
            .SetTarget(&t)
            .SetLink(fading);
    }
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

void UiManager::ToggleAudioButton() { AudioButtonUI::ToggleSound(); }
