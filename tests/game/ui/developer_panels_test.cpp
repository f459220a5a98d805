// Developer panels: removed at start unless kept, the control panel's toggle and wipe, the
// level selector, the console collecting log lines within its limits.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "framework/persistence/internal_app_data.h"
#include "framework/scenes/scene_handler.h"
#include "framework/utilities/fps_unlock.h"
#include "game/flow/game_manager.h"
#include "game/ui/control_panel.h"
#include "game/ui/debug_intercept_control.h"
#include "game/ui/developer_panels.h"
#include "game/ui/fps_display.h"
#include "tests/game/ui/ui_test_support.h"

using namespace platform;

namespace {

// A scene definition that counts restart requests.
class CountingDefinition : public BaseSceneHandlerDefinition {
    KESTREL_CLASS(CountingDefinition, BaseSceneHandlerDefinition)
public:
    static void Reflect(TypeBuilder<CountingDefinition>&) {}
    void RestartGame() override { ++restarts; }
    // Static because the test holds no instance: the class is named in a JSON asset and reached
    // through the scene configuration. The count outlives a test, so it has to be zeroed before
    // use.
    static inline int restarts = 0;
};

class DeveloperPanelsTest : public uitest::UiWorld {
protected:
    // The kept flag is static, so a test that sets it would otherwise change how panels behave in
    // the next test.
    void TearDown() override {
        DeveloperPanels::SetKept(false);
        UiWorld::TearDown();
    }
    // Plain pointers, usable only while the panel exists; a test that expects removal has to hold
    // Refs instead.
    struct Panel {
        SceneObject* root;
        ControlPanel* control;
        SceneObject* holder;
        LevelsControl* levels;
    };
    // Builds the panel under an inactive root and activates it last, so the control is already
    // wired to its holder when it wakes. The level selector sits below the holder and therefore
    // goes with it.
    Panel MakeControlPanel() {
        Panel p{};
        p.root = &UiObject("ControlPanel");
        p.root->SetActive(false);
        p.control = &p.root->AddComponent<ControlPanel>();
        p.holder = &UiObject("Holder", p.root);
        p.levels = &UiObject("Levels", p.holder).AddComponent<LevelsControl>();
        p.control->controlPanelHolderTran = &p.holder->transform();
        p.root->SetActive(true);
        return p;
    }
    // Calls the method by its reflected name with a single int argument, so it has to stay
    // registered under exactly this name.
    static void Confirm(LevelsControl& levels, int index) {
        const ArgValue arg{index};
        TypeOf<LevelsControl>().FindMethod("ConfirmLevelLoad")->invoke(&levels, std::span<const ArgValue>(&arg, 1));
    }
};

TEST_F(DeveloperPanelsTest, PanelsRemoveThemselvesAtStartUnlessKept) {
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        DeveloperPanels::SetKept(kept);
        Panel p = MakeControlPanel();
        // Taken before any frame runs: a Ref turns false once its object is destroyed, while the
        // pointers in the panel would dangle.
        Ref<SceneObject> root(p.root), levels(&p.levels->sceneObject());
        // Not placed under the control panel's root, so its removal shows that the display removes
        // itself.
        Ref<SceneObject> fps(&UiObject("FPS"));
        fps->AddComponent<FPSDisplay>();
        LabelOn(*fps);
        RunFrames(40);
        EXPECT_EQ(bool(root), kept);
        EXPECT_EQ(bool(levels), kept) << "with everything below it";
        EXPECT_EQ(bool(fps), kept);
        if (kept) {
            EXPECT_EQ(fps->GetComponent<Label>()->text(), "60 FPS");
            world->Destroy(root.get());
            world->Destroy(fps.get());
            RunFrames(1);
        }
    }
}

TEST_F(DeveloperPanelsTest, ToggleFlipsThePanelAndDeleteWipesEveryStoredKey) {
    DeveloperPanels::SetKept(true);
    Panel p = MakeControlPanel();
    RunFrames(1);
    EXPECT_TRUE(p.holder->activeSelf());
    p.control->ToggleControlPanelButton();
    EXPECT_FALSE(p.holder->activeSelf());
    p.control->ToggleControlPanelButton();
    EXPECT_TRUE(p.holder->activeSelf()) << "twice leaves it as it was";

    // All three values differ from what an absent key reads as (0 or empty text), so the reads
    // below can tell a wiped key from a surviving one.
    store->SetInt("CurrentMoney", 500);
    store->SetInt("UpgradeLevel_Knife", 2);
    store->SetText("SaveGame", "{}");
    p.control->DeleteAllPrefsButton();
    EXPECT_EQ(InternalAppData::CurrentMoney(), 0);
    EXPECT_EQ(store->GetInt("UpgradeLevel_Knife", 0), 0);
    EXPECT_EQ(InternalAppData::SaveGame(), "");
}

TEST_F(DeveloperPanelsTest, LevelRequestsStoreTheIndexClampedAndRestart) {
    DeveloperPanels::SetKept(true);
    // A restart asks the configured scene definition; this one counts the requests.
    if (!ModuleRegistry::IsDefined("Tests.DeveloperPanels"))
        ModuleRegistry::Define("Tests.DeveloperPanels").Add<CountingDefinition>();
    CountingDefinition::restarts = 0;
    // The configuration points to this asset and the asset names the counting class, which is how
    // a restart request ends up in the counter.
    WriteContent("Scenes/Definition.asset.json", R"({"class": "CountingDefinition", "fields": {}})");
    WriteContent("Configurations/SceneHandlerConfig.asset.json",
                 R"({"class": "SceneHandlerConfig", "fields": {"definition": {"asset": "Scenes/Definition.asset.json"}}})");
    SceneObject& gmObject = world->CreateObject("GameManager");
    // Inactive until its field is set, so that activation already sees the time scale switched
    // off.
    gmObject.SetActive(false);
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.affectTimeScale = false;
    gmObject.SetActive(true);
    Panel p = MakeControlPanel();
    EXPECT_EQ(p.levels->levelCounter(), 0);
    struct Case {
        const char* what;
        std::function<void()> request;
        int stored;
    };
    // The cases run in order and share the stored index: reload sets it to 4, previous takes it to
    // 3 and next brings it back to 4. Only -3 is clamped, to 0. Reordering them changes the
    // expected values.
    const Case cases[] = {
        {"-3", [&] { Confirm(*p.levels, -3); }, 0},
        {"7", [&] { Confirm(*p.levels, 7); }, 7},
        {"reload", [&] {
             InternalAppData::CurrentLevelIndex(4);
             p.levels->Reload();
         }, 4},
        {"previous", [&] { p.levels->PreviousLevel(); }, 3},
        {"next", [&] { p.levels->NextLevel(); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter keeps growing across the cases, so each one is measured from its own start
        // and must add exactly one restart.
        const int before = CountingDefinition::restarts;
        c.request();
        EXPECT_EQ(InternalAppData::CurrentLevelIndex(), c.stored);
        EXPECT_EQ(p.levels->levelCounter(), c.stored);
        EXPECT_EQ(CountingDefinition::restarts, before + 1);
    }
}

class Console : public DeveloperPanelsTest {
protected:
    // Both limits and the panel references are set before the root is activated. The label starts
    // as "authored", so an empty text later proves that the console wrote it.
    DebugInterceptControl& MakeConsole(int entryLimit = 50, int charLimit = 200) {
        SceneObject& root = UiObject("Debug");
        root.SetActive(false);
        auto& console = root.AddComponent<DebugInterceptControl>();
        console.logEntryLimit = entryLimit;
        console.characterLimitPerEntry = charLimit;
        panel = &UiObject("Console", &root);
        text = &LabelOn(UiObject("Text", panel), "authored");
        console.IngameDebugConsole = panel;
        console.IngameDebugConsoleTxt = text;
        root.SetActive(true);
        return console;
    }
    SceneObject* panel = nullptr;
    Label* text = nullptr;
};

TEST_F(Console, ShowsCollectedWarningsAndErrorsWithEmptyLinesBetween) {
    // The list is static and can hold lines from an earlier console; this entry stands in for
    // them.
    DebugInterceptControl::logEntries = {"left over"};
    DebugInterceptControl& console = MakeConsole();
    EXPECT_FALSE(panel->activeSelf()) << "hidden at creation";
    EXPECT_TRUE(DebugInterceptControl::logEntries.empty()) << "emptied at creation";
    console.ToggleConsoleUI();
    RunFrames(1);
    EXPECT_EQ(text->text(), "") << "an empty list shows an empty text";

    LogInfo("ignored by default");
    LogWarn("A");
    LogErr("B", &console);
    RunFrames(1);
    EXPECT_EQ(text->text(), "[warning] A\n\n[error] B (Debug (DebugInterceptControl))");

    console.CloseConsoleUI();
    // Collecting goes on while the panel is closed; only the label waits, and it catches up in the
    // first frame after reopening.
    LogWarn("C");
    RunFrames(1);
    EXPECT_EQ(text->text(), "[warning] A\n\n[error] B (Debug (DebugInterceptControl))") << "not rebuilt while hidden";
    EXPECT_EQ(DebugInterceptControl::logEntries.size(), 3u) << "still collected";
    console.ToggleConsoleUI();
    RunFrames(1);
    EXPECT_EQ(text->text(), "[warning] A\n\n[error] B (Debug (DebugInterceptControl))\n\n[warning] C");
}

TEST_F(Console, KeepsTheNewestEntriesCutToTheCharacterLimit) {
    // Three entries of at most 16 characters, with the level prefix counted. Five lines are
    // logged, so "one" and "two" drop out. "[warning] three" has 15 characters and stays whole;
    // the last line keeps its first 15 and the ellipsis takes the 16th.
    MakeConsole(3, 16);
    for (const char* m : {"one", "two", "three", "four"}) LogWarn(m);
    LogErr("a long message with \xC3\xA9 accents");
    EXPECT_EQ(DebugInterceptControl::logEntries,
              (std::vector<std::string>{"[warning] three", "[warning] four", "[error] a long \u2026"}));
    struct Case {
        const char* text;
        int limit;
        const char* cut;
    };
    // The limit counts characters, not bytes: the third text has four characters in seven bytes,
    // and limit 3 leaves two of them plus the ellipsis. A text exactly at the limit is untouched,
    // and limit 0 gives no ellipsis either.
    for (const Case& c : {Case{"abcdef", 3, "ab\u2026"}, Case{"abc", 3, "abc"}, Case{"\xC3\xA9\xC3\xA9\xC3\xA9x", 3, "\xC3\xA9\xC3\xA9\u2026"},
                          Case{"abc", 0, ""}, Case{"", 5, ""}})
        EXPECT_EQ(DebugInterceptControl::Truncate(c.text, c.limit), c.cut) << c.text;
}

TEST_F(Console, LinesFromOtherThreadsJoinAtTheNextFrame) {
    MakeConsole();
    // Joining first means the line has certainly been logged, so the empty list shows that it is
    // held back until a frame runs, not that the worker was late.
    std::thread([] { LogErr("from a worker"); }).join();
    EXPECT_TRUE(DebugInterceptControl::logEntries.empty());
    RunFrames(1);
    EXPECT_EQ(DebugInterceptControl::logEntries, (std::vector<std::string>{"[error] from a worker"}));
}

TEST_F(DeveloperPanelsTest, FpsUnlockRunsAtTheDisplayRate) {
    // Set before the component is activated, because the target rate is taken from it. The sync
    // count of 2 does not halve that target.
    world->clock().SetDisplayRefreshRate(120);
    SceneObject& o = world->CreateObject("FPS");
    o.SetActive(false);
    o.AddComponent<FPSUnlock>().vsyncCount = 2;
    o.SetActive(true);
    EXPECT_EQ(world->clock().targetFrameRate(), 120);
    EXPECT_EQ(world->clock().vSyncCount(), 2);
}

}  // namespace
