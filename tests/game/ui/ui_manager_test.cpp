// The interface service: state panels following each new game state machine, the result
// panels, the money counter, the combo label's animation on real time, the loading panel
// across overlapping loads, and the requests of the buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/scenes/scene_handler.h"
#include "game/blender/combo_manager.h"
#include "game/flow/game_manager.h"
#include "game/ui/game_state_panel_ui.h"
#include "game/ui/ui_manager.h"
#include "tests/game/ui/ui_test_support.h"

using namespace platform;

namespace {

// Runs UiManager against the services it listens to: game manager, currency, combo counter and
// scene handler. SetUp loads a small Boot scene and puts a new canvas in it; MakeUi then builds
// the panels and labels under an inactive holder and wires them to the manager, and Build
// activates the holder so that the manager starts with its references set. Tests change a
// reference between those two calls, or create the services around them, then read the panels'
// active flags and the labels' text, scale and alpha.
class UiManagerTest : public uitest::UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        // Each scene holds a single object named after its file, such as "inBoot".
        for (const char* name : {"Boot", "LoadA", "LoadB"})
            WriteContent(std::string("Scenes/") + name + ".scene.json", R"({"objects": [{"name": "in)" + std::string(name) + R"("}]})");
        WriteContent("manifest.json",
                     R"({"scenes": ["Scenes/Boot.scene.json", "Scenes/LoadA.scene.json", "Scenes/LoadB.scene.json"]})");
        ASSERT_TRUE(loader->LoadManifest());
        ASSERT_NE(loader->LoadScene("Boot"), nullptr);  // replaces the fixture's scene
        // The base fixture made its canvas in the scene just replaced. UiObject parents to
        // canvasObject by default, so both pointers must move to a canvas in the new scene.
        canvasObject = &world->CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
    }

    // The interface as the scene lays it out, under the canvas; activated by Build().
    void MakeUi() {
        holder = &UiObject("Interface");
        // Keeps the manager from starting before its references are assigned at the end of this
        // method.
        holder->SetActive(false);
        ui = &holder->AddComponent<UiManager>();
        auto panel = [&](const char* name, GameState state) {
            SceneObject& o = UiObject(name, holder);
            o.AddComponent<GameStatePanelUI>().activatePanelOnState = state;
            return &o;
        };
        intro = panel("Intro", GameState::Intro);
        inGame = panel("InGame", GameState::InGame);
        over = panel("GameOver", GameState::GameOver);
        // An Intro panel inside the InGame panel, switched off: the manager has to search inactive
        // children to find it, and its state is the opposite of its parent's during Intro and
        // InGame.
        nested = panel("NestedIntro", GameState::Intro);
        nested->transform().SetParent(&inGame->transform(), false);
        nested->SetActive(false);
        win = &UiObject("Win", over);
        lose = &UiObject("Lose", over);
        loading = &UiObject("Loading", holder);
        finish = &UiObject("Finish", holder);
        coins = &LabelOn(UiObject("Coins", holder), "authored");
        combo = &LabelOn(UiObject("Combo", holder));
        highlight = &LabelOn(UiObject("ComboHighlight", holder));
        auto& sliderObject = UiObject("TimeBar", holder);
        ui->mainCanvas = canvas;
        ui->gameWinPanel = win;
        ui->gameLosePanel = lose;
        ui->loadingPanel = loading;
        ui->finishUiHolder = finish;
        ui->coinCounterTxt = coins;
        ui->comboTxt = combo;
        ui->comboHightlightTxt = highlight;
        ui->slider = &sliderObject.AddComponent<Slider>();
    }
    void Build() { holder->SetActive(true); }

    GameManager& NewGameManager() {
        SceneObject& level = world->CreateObject("LevelTemplate");
        level.SetActive(false);
        SceneObject& o = world->CreateObject("GameManager");
        // Inactive while levels is filled in, so the game manager starts with its level list.
        o.SetActive(false);
        auto& gm = o.AddComponent<GameManager>();
        gm.levels = {Ref<SceneObject>(&level)};
        o.SetActive(true);
        return gm;
    }
    ComboManager& NewComboManager() { return world->CreateObject("Combo").AddComponent<ComboManager>(); }

    // Calls the manager's handler by name through reflection, with one int argument. Renaming
    // UpdateCombo would still compile but break these tests at run time. MakeUi must have set ui
    // first.
    void Combo(int n) {
        const ArgValue arg{n};
        TypeOf<UiManager>().FindMethod("UpdateCombo")->invoke(ui, std::span<const ArgValue>(&arg, 1));
    }
    // Order is intro, inGame, over, nested. activeSelf ignores parents, so nested reads true
    // during Intro although the InGame panel around it is off.
    std::vector<bool> Panels() const {
        return {intro->activeSelf(), inGame->activeSelf(), over->activeSelf(), nested->activeSelf()};
    }

    UiManager* ui = nullptr;
    SceneObject *holder = nullptr, *intro = nullptr, *inGame = nullptr, *over = nullptr, *nested = nullptr;
    SceneObject *win = nullptr, *lose = nullptr, *loading = nullptr, *finish = nullptr;
    Label *coins = nullptr, *combo = nullptr, *highlight = nullptr;
};

TEST_F(UiManagerTest, StatePanelsFollowEveryNewGameStateMachine) {
    CreateCurrency();
    MakeUi();
    Build();
    EXPECT_EQ(ui->statePanels.size(), 4u) << "inactive panels are found too";
    EXPECT_TRUE(finish->activeSelf()) << "no game manager yet";

    GameManager& first = NewGameManager();
    EXPECT_FALSE(finish->activeSelf()) << "hidden when a game manager is assigned";
    RunFrames(1);  // Intro
    EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false, true}));
    ui->RequestGameStart();
    EXPECT_EQ(first.CurrentGameState(), GameState::InGame);
    EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false, false}));

    // A restart brings a fresh game state machine; the old one goes with its scene.
    world->Destroy(&first.sceneObject());
    RunFrames(1);
    GameManager& second = NewGameManager();
    RunFrames(1);
    EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false, true})) << "Intro again";
    // The panels moving again shows that the manager now listens to the second state machine and
    // not just the first.
    ui->RequestGameStart();
    EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false, false}));
    second.FinishGameWithOutcome(GameOutcome::Victory);
    EXPECT_EQ(Panels(), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(win->activeSelf());
    EXPECT_FALSE(lose->activeSelf());
}

TEST_F(UiManagerTest, ResultPanelsShowTheOutcome) {
    CreateCurrency();
    MakeUi();
    Build();
    struct Case {
        GameOutcome outcome;
        bool win, lose;
    };
    for (const Case& c : {Case{GameOutcome::Victory, true, false}, Case{GameOutcome::Defeat, false, true},
                          Case{GameOutcome::Undefined, false, false}}) {
        // Each panel starts in the opposite of its expected state, so an OnFinish that changed
        // nothing would fail. For Undefined both start on and both must go off.
        win->SetActive(!c.win);
        lose->SetActive(!c.lose);
        ui->OnFinish(c.outcome);
        EXPECT_EQ(win->activeSelf(), c.win) << static_cast<int>(c.outcome);
        EXPECT_EQ(lose->activeSelf(), c.lose) << static_cast<int>(c.outcome);
    }
    ui->gameWinPanel = nullptr;
    ui->gameLosePanel = nullptr;
    ui->OnFinish(GameOutcome::Victory);  // unset panels are skipped
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(UiManagerTest, TheMoneyCounterShowsTheShorthandAmountAtOnce) {
    CurrencyManager& money = CreateCurrency(1500);
    MakeUi();
    Build();
    EXPECT_EQ(coins->text(), "<b>1.5k</b>");
    money.AddMoney(8500);
    EXPECT_EQ(coins->text(), "<b>10.0k</b>");
    // Spending 100000 out of 10000 ends at zero, not at -90000. No frame has run since Build, so
    // each text changed within the call.
    money.UseMoney(100000, true);
    EXPECT_EQ(coins->text(), "<b>0.0</b>");
}

TEST_F(UiManagerTest, ComboLabelPopsToItsSizeAndFadesOnRealTime) {
    MakeUi();
    Build();
    ComboManager& counter = NewComboManager();
    RunFrames(1);
    ASSERT_EQ(ui->dComboManager.get(), &counter);
    world->clock().SetTimeScale(0.f);  // the interface animates while the game is frozen or slowed
    // Starting invisible lets the check below tell whether a single slice turns the label on.
    combo->SetAlpha(0.f);

    Combo(1);
    EXPECT_EQ(combo->text(), "") << "a single slice shows nothing";
    EXPECT_EQ(combo->alpha(), 0.f);

    struct Case {
        int combo, maxUsable;
        float from, to;
    };
    // The final scale fits 0.7 + 0.3 * min(combo / maxUsable, 1), and the label starts at twice
    // that. Combo 2 of 20 gives 0.7 + 0.3 * 0.1 = 0.73, starting at 1.46; 35 of 20 is capped at 1.
    // A maximum of 0 must give the base 0.7 and not divide by zero.
    const Case cases[] = {{2, 20, 1.46f, 0.73f}, {20, 20, 2.f, 1.f}, {35, 20, 2.f, 1.f}, {5, 0, 1.4f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        counter.maxUsableCombo = c.maxUsable;
        Combo(c.combo);
        EXPECT_EQ(combo->text(), "x" + std::to_string(c.combo));
        EXPECT_EQ(highlight->text(), combo->text());
        EXPECT_NEAR(combo->transform().localScale().x, c.from, 1e-5f);
        EXPECT_EQ(combo->alpha(), 1.f);
        RunFrames(13, 1.0 / 60.0);  // 0.2 s
        EXPECT_NEAR(combo->transform().localScale().y, c.to, 1e-4f);
        RunFrames(16, 1.0 / 60.0);  // ~0.48 s: still fully visible
        EXPECT_EQ(combo->alpha(), 1.f);
        EXPECT_EQ(highlight->alpha(), 1.f);
        // 13 + 16 + 32 = 61 frames, about 1.02 s after the combo.
        RunFrames(32, 1.0 / 60.0);  // past 1 s: gone
        EXPECT_EQ(combo->alpha(), 0.f);
        EXPECT_EQ(highlight->alpha(), 0.f);
    }
}

TEST_F(UiManagerTest, ANewComboStopsTheHalfDoneFade) {
    MakeUi();
    Build();
    NewComboManager();
    RunFrames(1);
    Combo(2);
    RunFrames(42, 1.0 / 60.0);  // 0.7 s: fading
    ASSERT_GT(combo->alpha(), 0.f);
    ASSERT_LT(combo->alpha(), 1.f);
    EXPECT_NEAR(highlight->alpha(), combo->alpha(), 1e-6f);
    Combo(3);
    EXPECT_EQ(combo->alpha(), 1.f);
    EXPECT_EQ(highlight->alpha(), 1.f);
    // This is 1.15 s after the first combo, when its fade would have brought both labels to 0 had
    // it kept running.
    RunFrames(27, 1.0 / 60.0);  // 0.45 s after the new combo
    EXPECT_EQ(combo->alpha(), 1.f) << "the old fade no longer runs";
    EXPECT_EQ(highlight->alpha(), 1.f);
    // Combo 3 of a maximum of 20: 0.7 + 0.3 * 0.15 = 0.745.
    EXPECT_NEAR(combo->transform().localScale().x, 0.745f, 1e-4f);
}

TEST_F(UiManagerTest, TheLoadingPanelCoversOverlappingLoadsUntilTheLastIsIn) {
    PersistentBehaviourSetup::CreatePersistentInstance<SceneHandler>();
    MakeUi();
    Build();
    // Hidden by hand, so that seeing it active below can be put down to the load.
    loading->SetActive(false);
    // Manual activation holds each load open until Activate is called, which lets the test overlap
    // the two and choose which finishes first.
    auto manual = [](SceneLoadSettings& s) { s.manualActivation = true; };
    auto a = SceneHandler::LoadSingle("LoadA", manual);
    EXPECT_TRUE(loading->activeSelf()) << "shown when the first load starts";
    RunFrames(2);
    auto b = SceneHandler::LoadSingle("LoadB", manual);
    RunFrames(2);
    a->Activate();
    RunFrames(2);
    ASSERT_NE(SceneHandler::GetSceneByName("LoadA").get(), nullptr);
    EXPECT_TRUE(loading->activeSelf()) << "the second load is still running";
    b->Activate();
    RunFrames(2);
    EXPECT_FALSE(loading->activeSelf());
}

TEST_F(UiManagerTest, MissingRequiredReferencesAreOneErrorNamingTheFileAndPlace) {
    MakeUi();
    ui->comboTxt = nullptr;
    ui->slider = nullptr;
    Build();
    // Both missing fields share one message, so the count is 1 and not one per field.
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "UiManager: Scenes/Boot.scene.json: \"Canvas/Interface\": required reference not set: comboTxt, slider; the interface runs without them"),
              1);
    // The win and lose panels are still set, so the manager must go on serving requests after the
    // error.
    ui->OnFinish(GameOutcome::Victory);
    Combo(4);  // skipped without a label
}

}  // namespace
