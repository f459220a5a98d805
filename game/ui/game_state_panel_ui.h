#pragma once
// GameStatePanelUI: a panel that is visible in one game state only. The UiManager hands
// every panel under its canvas to the game state machine, which calls OnStateChanged at
// each state change; a panel keeps its authored visibility until the first one.
#include "framework/core/engine.h"
#include "game/flow/game_state.h"

class GameStatePanelUI : public GameComponent {
    KESTREL_CLASS(GameStatePanelUI, GameComponent)
public:
    static void Reflect(TypeBuilder<GameStatePanelUI>& t) {
        t.field("activatePanelOnState", &GameStatePanelUI::activatePanelOnState);
    }

    GameState activatePanelOnState = GameState::Intro;

    // Makes its object active exactly when `newState` is `activatePanelOnState`.
    void OnStateChanged(GameState newState) {
        sceneObject().SetActive(newState == activatePanelOnState);
    }
};

// AutoGameStarter: runs its list of calls once, when it is created (for example a start
// request, so that a scene starts playing without a press).
class AutoGameStarter : public GameComponent {
    KESTREL_CLASS(AutoGameStarter, GameComponent)
public:
    static void Reflect(TypeBuilder<AutoGameStarter>& t) {
        t.field("onLateStart", &AutoGameStarter::onLateStart);
    }

    EditorCallList onLateStart;

    void onCreated() override { onLateStart.Invoke(); }
};
