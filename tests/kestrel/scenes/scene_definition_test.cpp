// The game's scene definition: start-up from the boot scene, restart of the gameplay scene,
// and the interface and boot toggles.
#include <gtest/gtest.h>

#include "game/scenes/scene_definition.h"
#include "tests/kestrel/scenes/scene_test_support.h"

using namespace platform;
using scenetest::SceneLifeProbe;
using scenetest::SceneTestSingleton;

namespace {

// Drives the game's scene definition through a real loader and handler: start-up brings in
// gameplay and interface beside the boot scene, restart swaps gameplay alone, and toggles unload
// or load one scene. A test writes the definition and configuration, loads its first scenes,
// starts the handler, and then runs frames, because the start hook and the loads make progress
// only as frames pass. Results are read from scene counts, scene order, the active scene and the
// log. Counting with a second argument of false includes scenes that are still loading, which is
// how leftover copies are caught.
const char* const kReplaceIgnored = "Replace Scene ignored. (Scene to replace does not exists or not loaded)";

// Reaches the definition's protected interface reload.
struct Access : SceneDefinition {
    // The member pointer is formed through the derived struct, which is what gives access to the
    // protected method. Its type still belongs to the base, so it can be applied to a plain
    // SceneDefinition that is not an Access.
    static void ReloadUi(SceneDefinition& d) { (d.*(&Access::ReloadScene_Ui))(); }
};

class SceneDefinitionTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        WriteDefinition(false);
    }

    // SetUp writes the variant with false. A test that wants the other one calls this again before
    // it starts the handler, which replaces the same content file.
    void WriteDefinition(bool reloadGameplayOnStartup) {
        WriteContent("Scenes/Definition.asset.json",
                     std::string(R"({"class": "SceneDefinition", "fields": {"reloadGameplayOnStartup": )") +
                         (reloadGameplayOnStartup ? "true" : "false") +
                         R"(, "gameplayScene": "Gameplay", "uiScene": "Interface"}})");
        WriteConfig("Scenes/Definition.asset.json");
    }

    SceneDefinition& Definition() {
        auto* d = dynamic_cast<SceneDefinition*>(SceneHandler::Config()->definition.get());
        EXPECT_NE(d, nullptr);
        return *d;
    }

    // Exactly one of each is required, so a duplicate copy fails this just as a missing scene
    // does. Scenes still loading are not counted.
    bool AllThreeLoaded() const {
        return CountNamed("Boot") == 1 && CountNamed("Gameplay") == 1 && CountNamed("Interface") == 1;
    }

    // Boot as the first scene, the handler and a stateful singleton, run until the game's
    // scenes are in.
    void ColdStart() {
        ASSERT_NE(loader->LoadScene("Boot"), nullptr);
        StartHandler();
        singleton = PersistentBehaviourSetup::CreatePersistentInstance<SceneTestSingleton>();
        // Waiting for the tracked operations to drain as well keeps start-up work from running
        // into the test's own steps. A failed ASSERT returns from this helper only, not from the
        // test that called it.
        ASSERT_GT(RunUntil([&] { return AllThreeLoaded() && SceneHandler::activeOperations().empty(); }), 0);
    }

    SceneTestSingleton* singleton = nullptr;
};

TEST_F(SceneDefinitionTest, ColdStartFromBootLoadsGameplayActiveAndInterfaceQuietly) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    Ref<SceneObject> bootRoot = world->FindRootObject("inBoot");
    StartHandler();
    RunFrames(1);  // the start hook runs and starts both loads
    // Both new scenes are already listed although neither is loaded: a scene takes its place in
    // the order when its load starts. That is why the loaded count is still 0 while two operations
    // are tracked.
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Boot", "Gameplay", "Interface"}));
    EXPECT_EQ(CountNamed("Gameplay"), 0);
    EXPECT_EQ(SceneHandler::activeOperations().size(), 2u);

    const int frames = RunUntil([&] { return AllThreeLoaded(); });
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Boot", "Gameplay", "Interface"}));
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
    EXPECT_TRUE(bootRoot);  // the boot scene was not loaded again
    RunFrames(3);
    EXPECT_TRUE(AllThreeLoaded());
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
}

TEST_F(SceneDefinitionTest, StartWithoutBootLoadsItAtOnceOutsideTracking) {
    ASSERT_NE(loader->LoadScene("Extra"), nullptr);
    StartHandler();
    RunFrames(1);
    EXPECT_EQ(CountNamed("Boot"), 1);  // blocking load inside the start hook
    // The boot scene was loaded by a blocking call and has no tracked operation. A tracked boot
    // load would make this 3.
    EXPECT_EQ(SceneHandler::activeOperations().size(), 2u);  // gameplay and interface only
    ASSERT_GT(RunUntil([&] { return AllThreeLoaded(); }), 0);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Extra", "Boot", "Gameplay", "Interface"}));
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
}

TEST_F(SceneDefinitionTest, ReloadOnStartupReplacesALoadedGameplayScene) {
    WriteDefinition(true);
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    ASSERT_NE(loader->LoadScene("Gameplay", LoadSceneMode::Additive), nullptr);
    // The reference tells the two copies apart, since they share a name. It turns empty when the
    // first copy is destroyed, so the wait below cannot end on the scene that was loaded
    // beforehand.
    Ref<Scene> firstCopy = SceneHandler::GetSceneByName("Gameplay");
    StartHandler();
    ASSERT_GT(RunUntil([&] { return !firstCopy && AllThreeLoaded(); }), 0);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
    EXPECT_EQ(log.Count(LogLevel::Info, kReplaceIgnored), 0);
}

TEST_F(SceneDefinitionTest, ReloadOnStartupLeavesAGameplaySceneThatIsStillLoading) {
    WriteDefinition(true);
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    StartHandler();
    ASSERT_GT(RunUntil([&] { return AllThreeLoaded(); }), 0);
    // The start hook has only just begun loading gameplay when the reload is asked for, so the
    // replace finds no loaded scene, logs this message once and leaves the running load alone.
    EXPECT_EQ(log.Count(LogLevel::Info, kReplaceIgnored), 1);
    RunFrames(3);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
}

TEST_F(SceneDefinitionTest, RestartReplacesOnlyGameplayAndKeepsInterfaceBootAndSingletons) {
    ColdStart();
    Ref<Scene> oldGameplay = SceneHandler::GetSceneByName("Gameplay");
    Ref<SceneObject> bootRoot = world->FindRootObject("inBoot");
    Ref<SceneLifeProbe> ui = world->FindRootObject("inInterface")->GetComponent<SceneLifeProbe>();
    SceneHandler* handler = SceneHandler::Instance();
    RunFrames(5);
    // Both counters are read just before the restart. Afterwards they must have grown by exactly
    // the frames run, which rules out a pause as well as a fresh copy that counts from zero.
    const int uiFrames = ui->frames, singletonFrames = singleton->frames;

    Definition().RestartGame();
    const int frames = RunUntil([&] { return !oldGameplay && AllThreeLoaded(); });
    ASSERT_GT(frames, 0);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
    EXPECT_TRUE(bootRoot);
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->frames, uiFrames + frames);
    EXPECT_EQ(SceneHandler::Instance(), handler);
    EXPECT_EQ(SceneTestSingleton::Instance(), singleton);
    EXPECT_EQ(singleton->frames, singletonFrames + frames);
    // The handler and the singleton are the two kept roots. A third would mean that the restart
    // had created one of them again.
    EXPECT_EQ(world->keepAliveScene().rootCount(), 2);
}

// No frame runs between the calls, so the second arrives while the first replace is still under
// way. Counting loading scenes too shows that it leaves no extra copy waiting.
TEST_F(SceneDefinitionTest, RestartTwiceInOneFrameStillLeavesOneCopy) {
    ColdStart();
    Definition().RestartGame();
    Definition().RestartGame();
    RunFrames(4);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
}

TEST_F(SceneDefinitionTest, RestartWithoutGameplayLoadsIt) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    ASSERT_NE(loader->LoadScene("Interface", LoadSceneMode::Additive), nullptr);
    StartHandler();
    Definition().RestartGame();  // before the start hook: nothing matches, so it loads
    // The start hook still runs in these frames and wants gameplay as well. The final count of one
    // shows that the two requests do not end in two copies.
    ASSERT_GT(RunUntil([&] { return AllThreeLoaded(); }), 0);
    RunFrames(2);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
}

TEST_F(SceneDefinitionTest, TogglesReturnToTheStartingState) {
    ColdStart();
    SceneDefinition& def = Definition();
    Ref<Scene> firstUi = SceneHandler::GetSceneByName("Interface");
    def.ToggleUiScene();
    RunFrames(2);
    EXPECT_EQ(CountNamed("Interface", false), 0);
    EXPECT_FALSE(firstUi);
    def.ToggleUiScene();
    RunFrames(2);
    EXPECT_EQ(CountNamed("Interface"), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");

    def.ToggleBootLoaderScene();
    RunFrames(2);
    EXPECT_EQ(CountNamed("Boot", false), 0);
    def.ToggleBootLoaderScene();
    RunFrames(2);
    EXPECT_EQ(CountNamed("Boot"), 1);
    EXPECT_EQ(def.GetScene_Gameplay(), "Gameplay");

    // Restart plus the interface toggle.
    def.LoadDefaultScenes(false);
    // The interface was loaded before this call, so its toggle removes it, while gameplay is
    // replaced by one new copy.
    RunFrames(3);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_EQ(CountNamed("Interface", false), 0);
}

TEST_F(SceneDefinitionTest, InterfaceReloadReloadsAFullyLoadedInterfaceAndSkipsALoadingOne) {
    ColdStart();
    // The interface scene present and loaded: the reload is an unload then a fresh load.
    Ref<Scene> ui = SceneHandler::GetSceneByName("Interface");
    Access::ReloadUi(Definition());
    RunFrames(3);
    EXPECT_FALSE(ui);
    EXPECT_EQ(CountNamed("Interface", false), 1);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");  // not made active

    // While a copy is loading the reload does nothing.
    SceneOperationPtr op;
    // The old interface is unloaded and given a frame to go, because a load is skipped while a
    // fully loaded scene of that name exists. Manual activation then keeps the new copy in its
    // loading state for the rest of the test.
    SceneHandler::UnloadScene("Interface", op, false);
    RunFrames(1);
    SceneHandler::LoadSingle("Interface", [](SceneLoadSettings& s) { s.manualActivation = true; });
    Access::ReloadUi(Definition());
    RunFrames(2);
    // The same copy is present but not loaded: one when loading scenes count, zero when they do
    // not. A reload that had acted would have changed the first number or finished the load.
    EXPECT_EQ(CountNamed("Interface", false), 1);
    EXPECT_EQ(CountNamed("Interface"), 0);
}

}  // namespace
