// Scene handler and load handles: lookup, tracked loads held at 0.9, duplicates, manual and
// group activation, unloads, and the replace sequence.
#include <gtest/gtest.h>

#include "tests/kestrel/scenes/scene_test_support.h"

using namespace platform;
using scenetest::SceneLifeProbe;
using scenetest::SceneTestSingleton;

namespace {

// Exercises the scene handler and its load handles from a single load up to the replace sequence.
// A load request returns a handle, and its operation is held at 0.9 until a watch task, or the
// caller's Activate for a manual load, releases it; the scene is then made active if asked, its
// callback runs, and the operation leaves the tracked list. Replace builds on the same path and
// removes the old scene once the new copy is ready. Frames have to be run for any of this to
// advance, so tests pin the frame in which things happen. The fixture records started and finished
// names for comparison.
const char* const kNotLoaded = "Replace Scene ignored. (Scene to replace does not exists or not loaded)";
const char* const kLastScene = "Replace Scene ignored. (Could not unload scene. Probably it is the only one left loaded)";

class SceneHandlerTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        WriteConfig("");
        handler = &StartHandler();
        // The two listeners are attached before a test loads anything, so the recorded names cover
        // every tracked load from the first one on.
        handler->OnLoadingStarted.Add(CallbackKey{this, 1}, [this](const std::string& n) { started.push_back(n); });
        handler->OnLoadingFinished.Add(CallbackKey{this, 2}, [this](const std::string& n) { finished.push_back(n); });
    }

    SceneHandler* handler = nullptr;
    std::vector<std::string> started, finished;
};

// ---- handles ----

TEST_F(SceneHandlerTest, LatchIsReleasedFromTheStartOnlyForAutomaticActivation) {
    // The argument says whether activation is manual. With false the latch is open from
    // construction, so a watcher has nothing to wait for; with true it stays closed until
    // Activate.
    SingleSceneLoadHandle automatic(false);
    GroupSceneLoadHandle manualGroup(true);
    EXPECT_TRUE(automatic.GetCancellationToken().IsCancellationRequested());
    EXPECT_TRUE(automatic.IsReady() == false);  // no operation yet
    EXPECT_FALSE(manualGroup.GetCancellationToken().IsCancellationRequested());
    // Taken before the release and checked after it. A watch task holding an early token must
    // still see the later Activate, which a snapshot of the state would miss.
    const CancellationToken before = manualGroup.GetCancellationToken();
    manualGroup.Activate();
    manualGroup.Activate();
    EXPECT_TRUE(manualGroup.GetCancellationToken().IsCancellationRequested());
    EXPECT_TRUE(before.IsCancellationRequested());  // tokens share the one latch
}

TEST_F(SceneHandlerTest, GroupIsReadyOnlyWhenItsSlowestOperationIs) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    GroupSceneLoadHandle group(false);
    EXPECT_TRUE(group.IsReady());  // no operations

    auto early = loader->LoadSceneAsync("Level1");
    // The flag is cleared before the first frame runs, as the operation would otherwise go
    // straight on to activation and never rest at 0.9.
    early->allowSceneActivation = false;
    RunFrames(1);
    // Started one frame later, so the two operations reach 0.9 in different frames. For that one
    // frame early is ready and late is not, and the group must report the slower one.
    auto late = loader->LoadSceneAsync("Level10");
    group.AddOperation(early);
    group.AddOperation(late);
    group.SetActivation(false);
    EXPECT_FLOAT_EQ(early->progress(), 0.9f);
    EXPECT_FALSE(group.IsReady());
    RunFrames(1);
    EXPECT_TRUE(group.IsReady());
    EXPECT_FALSE(early->isDone());
    EXPECT_FALSE(late->isDone());

    // One call releases both operations, and they finish in the same frame even though they became
    // ready in different ones.
    group.SetActivation(true);
    RunFrames(1);
    EXPECT_TRUE(early->isDone());
    EXPECT_TRUE(late->isDone());
    EXPECT_EQ(group.operations(), (std::vector<SceneOperationPtr>{early, late}));
}

TEST_F(SceneHandlerTest, SingleHandleKeepsOnlyItsLastOperation) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    SingleSceneLoadHandle handle(false);
    handle.SetActivation(false);  // nothing to hold yet: no effect, no failure
    auto first = loader->LoadSceneAsync("Level1");
    auto second = loader->LoadSceneAsync("Level10");
    handle.AddOperation(first);
    // Adding a second operation replaces the first. Holding the handle therefore touches second
    // alone, and first, no longer known to it, runs to completion in the next frame.
    handle.AddOperation(second);
    EXPECT_EQ(handle.operation(), second);
    handle.SetActivation(false);
    EXPECT_TRUE(first->allowSceneActivation);
    EXPECT_FALSE(second->allowSceneActivation);
    RunFrames(1);
    EXPECT_TRUE(handle.IsReady());
    EXPECT_TRUE(first->isDone());
    EXPECT_FALSE(second->isDone());

    // A null operation counts as not ready, which is also why a handle that never received one
    // reports false.
    EXPECT_FALSE(AsyncOperationExtensions::IsReadyForActivation(nullptr));
    AsyncOperationExtensions::AllowActivation(second);
    RunFrames(1);
    EXPECT_TRUE(second->isDone());
}

TEST_F(SceneHandlerTest, OnOperationReadyRunsOnceWhenTheOperationReachesNinetyPercent) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    auto op = loader->LoadSceneAsync("Extra");
    op->allowSceneActivation = false;
    std::vector<std::int64_t> calls;
    SceneHandlerExtensions::OnOperationReady(op, [&] { calls.push_back(Frame()); });
    EXPECT_TRUE(calls.empty());
    RunFrames(4);
    // The operation stays held at 0.9 for the remaining frames, so a callback that ran on every
    // ready frame would add entries 2, 3 and 4.
    EXPECT_EQ(calls, (std::vector<std::int64_t>{1}));
    SceneHandlerExtensions::OnOperationReady(op, {});  // no callback: nothing to run
    RunFrames(1);
}

// ---- lookup ----

struct LookupCase {
    const char* label;
    const char* name;
    // The first flag accepts a scene whose name merely contains the searched text. The second
    // makes a scene that is still loading count as a negative answer.
    bool includeSimilar, isFullyLoaded;
    bool answer;
    const char* found;  // expected scene name in the out value, or "" for none
    // True only when no scene matches the name. A match that is still loading gives a false answer
    // without a failure call, so callers can tell "absent" from "not yet".
    bool onFailed;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it the struct would be shown as raw bytes.
inline void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class SceneLookup : public SceneHandlerTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SceneLookup, FindsByExactOrContainedNameInPlatformOrder) {
    const LookupCase& c = GetParam();
    // Order: Level10, Level1 (both loaded), then Extra, still loading.
    ASSERT_NE(loader->LoadScene("Level10"), nullptr);
    ASSERT_NE(loader->LoadScene("Level1", LoadSceneMode::Additive), nullptr);
    loader->LoadSceneAsync("Extra")->allowSceneActivation = false;

    Ref<Scene> scene;
    int failures = 0;
    const bool answer = SceneHandler::TryGetScene(c.name, scene, c.includeSimilar, c.isFullyLoaded, [&] { ++failures; });
    EXPECT_EQ(answer, c.answer);
    // The scene is compared even when the answer is false: for "Extra" with loaded scenes
    // required, the out value still names the match although the call returns false.
    EXPECT_EQ(scene ? scene->name() : std::string(), c.found);
    EXPECT_EQ(failures, c.onFailed ? 1 : 0);
    // The shorter query must agree with the search for the same flags, so the two cannot drift
    // apart.
    EXPECT_EQ(SceneHandler::IsSceneLoaded(c.name, c.includeSimilar, c.isFullyLoaded), c.answer);
}

// The order of scenes decides a similar match. "Level1" is contained in "Level10", which was
// loaded first, so the search gives Level10 even though an exact match comes second. With exact
// matching the same text gives Level1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLookup,
    ::testing::Values(LookupCase{"exact", "Level1", false, true, true, "Level1", false},
                      LookupCase{"similar_takes_first_containing", "Level1", true, true, true, "Level10", false},
                      LookupCase{"case_sensitive", "level1", true, true, false, "", true},
                      LookupCase{"loading_found_when_not_fully_loaded", "Extra", false, false, true, "Extra", false},
                      LookupCase{"loading_not_counted_no_onFailed", "Extra", false, true, false, "Extra", false},
                      LookupCase{"missing", "Gameplay", true, false, false, "", true},
                      LookupCase{"partial_name_not_exact", "Level", false, true, false, "", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SceneHandlerTest, ActiveSceneByNameAndBuildIndex) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    ASSERT_NE(loader->LoadScene("Level1", LoadSceneMode::Additive), nullptr);
    SceneHandler::MarkSceneActiveByName("Level1");
    EXPECT_EQ(loader->activeScene()->name(), "Level1");
    SceneHandler::MarkSceneActiveByName("Nowhere");  // no scene: nothing changes
    EXPECT_EQ(loader->activeScene()->name(), "Level1");
    EXPECT_TRUE(SceneHandler::CheckScenePresentInBuildSettings(SceneHandler::GetSceneByName("Boot")));
    // Level1 is loaded and even active, yet the check is false: being loaded does not imply an
    // entry in the build settings. The null scene gives false too.
    EXPECT_FALSE(SceneHandler::CheckScenePresentInBuildSettings(SceneHandler::GetSceneByName("Level1")));
    EXPECT_FALSE(SceneHandler::CheckScenePresentInBuildSettings(nullptr));
}

// ---- loads ----

TEST_F(SceneHandlerTest, LoadIsTrackedHeldUntilCheckedThenMarkedActiveBeforeItsCallback) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    std::string activeInCallback;
    int callbacks = 0;
    // The callback receives settings that already hold their defaults and changes only what it
    // needs. It runs during the call, but the completion callback stored inside it runs in a later
    // frame, so the locals it captures by reference must outlive those frames.
    auto handle = SceneHandler::LoadSingle("Extra", [&](SceneLoadSettings& s) {
        EXPECT_FALSE(s.markActive);
        EXPECT_EQ(s.loadMode, LoadSceneMode::Additive);
        s.markActive = true;
        s.onLoadComplete = [&] {
            ++callbacks;
            activeInCallback = loader->activeScene()->name();
        };
    });
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->operation(), nullptr);
    EXPECT_FALSE(handle->operation()->allowSceneActivation);  // held by its watch task
    EXPECT_EQ(SceneHandler::activeOperations(), (std::vector<SceneOperationPtr>{handle->operation()}));
    EXPECT_EQ(started, (std::vector<std::string>{"Extra"}));

    // One frame covers the whole chain: the watch task sees the operation ready, lets it activate,
    // makes the scene active and then runs the callback. The order matters, as the callback reads
    // the active scene.
    RunFrames(1);
    EXPECT_TRUE(handle->operation()->isDone());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(activeInCallback, "Extra");
    EXPECT_TRUE(SceneHandler::activeOperations().empty());
    EXPECT_EQ(finished, (std::vector<std::string>{"Extra"}));
    // Extra frames show that the watch task has ended and does not report the same load again.
    RunFrames(2);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(SceneHandlerTest, SecondLoadOfAFullyLoadedSceneIsSkippedUnlessDuplicatesAreAllowed) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    SceneHandler::LoadSingle("Extra");
    // The frame lets the first load finish. The skip below concerns a scene that is fully loaded,
    // so the test would check another state without it.
    RunFrames(1);
    ASSERT_EQ(CountNamed("Extra"), 1);

    // A skipped load still returns a handle, but one with no operation, so callers must check the
    // operation before using it. No start event is raised either: the list keeps its single entry.
    auto skipped = SceneHandler::LoadSingle("Extra");
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->operation(), nullptr);
    EXPECT_FALSE(skipped->IsReady());
    EXPECT_TRUE(SceneHandler::activeOperations().empty());
    EXPECT_EQ(started.size(), 1u);
    RunFrames(2);
    EXPECT_EQ(CountNamed("Extra", false), 1);

    auto copy = SceneHandler::LoadSingle("Extra", [](SceneLoadSettings& s) { s.allowDuplicates = true; });
    ASSERT_NE(copy->operation(), nullptr);
    RunFrames(1);
    EXPECT_EQ(CountNamed("Extra"), 2);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(SceneHandlerTest, ManualLoadWaitsForActivate) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    auto handle = SceneHandler::LoadSingle("Extra", [](SceneLoadSettings& s) { s.manualActivation = true; });
    // More frames than the load needs, so staying at 0.9 is due to the closed latch and not to
    // slow loading. The load remains tracked and unfinished for as long as it is held.
    RunFrames(5);
    EXPECT_TRUE(handle->IsReady());
    EXPECT_FLOAT_EQ(handle->operation()->progress(), 0.9f);
    EXPECT_EQ(CountNamed("Extra"), 0);
    EXPECT_EQ(SceneHandler::activeOperations().size(), 1u);
    EXPECT_TRUE(finished.empty());
    handle->Activate();
    RunFrames(1);
    EXPECT_EQ(CountNamed("Extra"), 1);
    EXPECT_TRUE(SceneHandler::activeOperations().empty());
    EXPECT_EQ(finished, (std::vector<std::string>{"Extra"}));
}

TEST_F(SceneHandlerTest, GroupActivatesTogetherAndFinishedIsRaisedWhenNothingIsTracked) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    // A separate manual load stays tracked while the group finishes.
    auto other = SceneHandler::LoadSingle("Extra", [](SceneLoadSettings& s) { s.manualActivation = true; });
    // The completion callback is shared by both scenes and is not told which one finished. It
    // therefore looks at the loaded scenes itself and notes the frame the first time it sees each.
    std::map<std::string, std::int64_t> activatedAt;
    auto group = SceneHandler::LoadGroup(
        [&](SceneLoadSettings& s) {
            s.manualActivation = true;
            s.onLoadComplete = [&] {
                for (const char* n : {"Level1", "Level10"})
                    if (CountNamed(n) == 1 && !activatedAt.count(n)) activatedAt[n] = Frame();
            };
        },
        "Level1", "Level10");
    ASSERT_EQ(group->operations().size(), 2u);
    // Starting is announced once for each scene, unlike finishing, which waits until no load is
    // tracked any more.
    EXPECT_EQ(started, (std::vector<std::string>{"Extra", "Level1", "Level10"}));
    RunFrames(3);
    EXPECT_TRUE(activatedAt.empty());  // held: manual
    group->Activate();
    RunFrames(1);
    ASSERT_EQ(activatedAt.size(), 2u);
    EXPECT_EQ(activatedAt["Level1"], activatedAt["Level10"]);
    EXPECT_TRUE(finished.empty());  // "Extra" is still tracked
    other->Activate();
    RunFrames(1);
    // The group's own end raised nothing because "Extra" was still tracked. The one event comes
    // when the list empties and carries the name of the load that emptied it.
    EXPECT_EQ(finished, (std::vector<std::string>{"Extra"}));

    // An automatic group: both scenes come in the same frame, finished once with one name.
    finished.clear();
    // The callback runs once per scene, so two equal frame numbers are expected where one finished
    // event is.
    std::vector<std::int64_t> frames;
    SceneHandler::LoadGroup([&](SceneLoadSettings& s) { s.onLoadComplete = [&] { frames.push_back(Frame()); }; },
                            "Gameplay", "Interface");
    RunFrames(3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    ASSERT_EQ(finished.size(), 1u);
    // The event carries whichever scene is cleared last, and that order is left open here.
    EXPECT_TRUE(finished[0] == "Gameplay" || finished[0] == "Interface");
}

// ---- unloads ----

TEST_F(SceneHandlerTest, UnloadOutcomes) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    // The one counter runs through all the cases and is expected to read 0, 1, 1, 2 and 3 in turn.
    // Moving or adding a case shifts every later number.
    int unloads = 0;
    auto onUnload = [&] { ++unloads; };
    SceneOperationPtr op;

    // The last loaded scene: accepted, but no operation and the callback never runs.
    EXPECT_TRUE(SceneHandler::UnloadScene("Boot", op, false, onUnload));
    EXPECT_EQ(op, nullptr);
    RunFrames(2);
    EXPECT_EQ(unloads, 0);
    EXPECT_EQ(CountNamed("Boot"), 1);

    // No scene of that name: false, callback at once.
    EXPECT_FALSE(SceneHandler::UnloadScene("Nowhere", op, true, onUnload));
    EXPECT_EQ(unloads, 1);

    // Still loading: false, no callback.
    auto handle = SceneHandler::LoadSingle("Extra", [](SceneLoadSettings& s) { s.manualActivation = true; });
    EXPECT_FALSE(SceneHandler::UnloadScene("Extra", op, false, onUnload));
    EXPECT_EQ(unloads, 1);
    // The extra scene must become loaded first. It also means that the boot scene is no longer the
    // last one, so an unload can really take place.
    handle->Activate();
    RunFrames(1);

    // Loaded: unloaded, callback when it completes.
    Ref<Scene> extra = SceneHandler::GetSceneByName("Extra");
    EXPECT_TRUE(SceneHandler::UnloadScene(extra, op, false, onUnload));
    ASSERT_NE(op, nullptr);
    // The count has not moved yet: for a real unload the callback waits for the operation, while
    // the missing scene above got its call at once.
    EXPECT_EQ(unloads, 1);
    RunFrames(1);
    EXPECT_EQ(unloads, 2);
    EXPECT_FALSE(extra);

    // The empty scene value counts as not loaded.
    EXPECT_FALSE(SceneHandler::UnloadScene(Ref<Scene>(), op, true, onUnload));
    EXPECT_EQ(unloads, 3);
}

// ---- replace ----

TEST_F(SceneHandlerTest, ReplacingGameplayWithItselfLeavesOneActiveCopyAndKeepsEverythingElse) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    ASSERT_NE(loader->LoadScene("Gameplay", LoadSceneMode::Additive), nullptr);
    ASSERT_NE(loader->LoadScene("Interface", LoadSceneMode::Additive), nullptr);
    SceneTestSingleton* singleton = PersistentBehaviourSetup::CreatePersistentInstance<SceneTestSingleton>();
    // A few frames give the probes a history, so a counter that restarted from zero would differ
    // from one that carried on.
    RunFrames(3);

    Ref<Scene> oldGameplay = SceneHandler::GetSceneByName("Gameplay");
    Ref<SceneLifeProbe> ui = world->FindRootObject("inInterface")->GetComponent<SceneLifeProbe>();
    Ref<SceneLifeProbe> oldLevel = world->FindRootObject("inGameplay")->GetComponent<SceneLifeProbe>();
    const int uiFrames = ui->frames, singletonFrames = singleton->frames;
    // The count of created probes reveals a copy that was loaded and thrown away again, which
    // scene counts taken at the end would miss.
    const int createdBefore = SceneLifeProbe::created;

    int completions = 0;
    bool activeAtCompletion = false;
    const std::int64_t requested = Frame();
    SceneHandler::ReplaceWithSameScene(
        oldGameplay,
        [&] {
            ++completions;
            activeAtCompletion = loader->activeScene() && loader->activeScene()->name() == "Gameplay";
        },
        [](SceneLoadSettings& s) {
            s.markActive = true;
            s.manualActivation = false;  // forced back on by the replace
            // This is overridden as well. The old copy is still loaded when the new load starts,
            // so a load that refused duplicates would be skipped and the replace would have
            // nothing to put in its place.
            s.allowDuplicates = false;
        });
    int frames = 0;
    // The cap ends the loop when a completion never comes, and the assertion after it then fails
    // instead of the test hanging.
    while (completions == 0 && frames < 30) {
        RunFrames(1);
        ++frames;
        // Never zero and never two loaded copies: the swap happens inside one frame.
        EXPECT_EQ(CountNamed("Gameplay"), 1) << "frame " << frames;
    }
    ASSERT_EQ(completions, 1);
    // The whole swap takes one frame from the request, so loop and clock must agree.
    EXPECT_EQ(Frame() - requested, 1);
    RunFrames(3);

    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(activeAtCompletion);
    EXPECT_EQ(CountNamed("Gameplay", false), 1);
    EXPECT_FALSE(oldGameplay);
    EXPECT_FALSE(oldLevel);
    EXPECT_EQ(loader->activeScene()->name(), "Gameplay");
    EXPECT_EQ(SceneLifeProbe::created, createdBefore + 1);
    // Gameplay was second before the replace and is now last: the new copy is added at the end of
    // the order and does not inherit the old one's place.
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Boot", "Interface", "Gameplay"}));
    // The interface scene and the singletons went on as before.
    ASSERT_TRUE(ui);
    // The loop's frames and the three that follow it all count. With a swap in one frame, the
    // probe must have advanced by exactly 4.
    EXPECT_EQ(ui->frames, uiFrames + frames + 3);
    EXPECT_EQ(SceneTestSingleton::Instance(), singleton);
    EXPECT_EQ(singleton->frames, singletonFrames + frames + 3);
    EXPECT_EQ(SceneHandler::Instance(), handler);
    EXPECT_TRUE(SceneHandler::activeOperations().empty());
    EXPECT_EQ(log.Count(LogLevel::Info), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The log is never cleared here, so the counts add up: the empty scene brings the "not loaded"
// message to 1 and the loading scene brings it to 2.
TEST_F(SceneHandlerTest, ReplaceByAnotherSceneAndTheRefusedReplaces) {
    ASSERT_NE(loader->LoadScene("Level1"), nullptr);
    // Only scene left: refused.
    SceneHandler::ReplaceWithSameScene(SceneHandler::GetSceneByName("Level1"));
    EXPECT_EQ(log.Count(LogLevel::Info, kLastScene), 1);
    // The empty scene value: refused as not loaded.
    SceneHandler::ReplaceScene(Ref<Scene>(), "Level1");
    EXPECT_EQ(log.Count(LogLevel::Info, kNotLoaded), 1);

    // Still loading: refused as not loaded, the load goes on.
    auto loading = SceneHandler::LoadSingle("Extra", [](SceneLoadSettings& s) { s.manualActivation = true; });
    int completions = 0;
    SceneHandler::ReplaceWithSameScene(SceneHandler::GetSceneByName("Extra"), [&] { ++completions; });
    EXPECT_EQ(log.Count(LogLevel::Info, kNotLoaded), 2);
    loading->Activate();
    RunFrames(2);
    EXPECT_EQ(CountNamed("Extra"), 1);
    // A refused replace drops its completion callback altogether. It does not run later, even
    // after the scene it named has finished loading.
    EXPECT_EQ(completions, 0);

    // Another scene in its place.
    Ref<Scene> level1 = SceneHandler::GetSceneByName("Level1");
    // By now two scenes are loaded, so removing Level1 is allowed where it was refused at the
    // start.
    SceneHandler::ReplaceScene(level1, "Level10", [&] { ++completions; });
    RunFrames(2);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(level1);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Extra", "Level10"}));
}

TEST_F(SceneHandlerTest, ReplaceWithACopyThatCannotBeReadKeepsTheScene) {
    // The text is well-formed JSON, but it names a component class that does not exist. The
    // failure therefore comes while the scene is being built, after the file has been found and
    // parsed.
    WriteContent("Scenes/Broken.scene.json", R"({"objects": [{"name": "x", "components": [{"class": "Nope"}]}]})");
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    ASSERT_NE(loader->LoadScene("Gameplay", LoadSceneMode::Additive), nullptr);
    Ref<Scene> gameplay = SceneHandler::GetSceneByName("Gameplay");
    int completions = 0;
    SceneHandler::ReplaceScene(gameplay, "Broken", [&] { ++completions; });
    RunFrames(3);
    EXPECT_TRUE(gameplay);
    EXPECT_TRUE(gameplay->isLoaded());
    // Completion means that the swap took place, so a failed copy must not report it. Callers
    // waiting on this callback get no signal from it in the failing case.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Boot", "Gameplay"}));
    EXPECT_EQ(log.Count(LogLevel::Error, "Scenes/Broken.scene.json"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "the scene stays"), 1);
    // The failed load must leave the tracked list too. An entry left behind would keep the list
    // from emptying, and the finished event depends on that.
    EXPECT_TRUE(SceneHandler::activeOperations().empty());
    // The loader is not blocked afterwards.
    SceneHandler::LoadSingle("Extra");
    RunFrames(1);
    EXPECT_EQ(CountNamed("Extra"), 1);
}

// ---- outside play and teardown ----

TEST_F(SceneHandlerTest, WithoutASceneLoaderNothingLoadsAndCallbacksStillRun) {
    Scene& here = world->CreateScene("Here");
    world->CreateScene("There");
    loader.reset();
    // With no loader the load returns a null handle, unlike a skipped duplicate, which returns a
    // handle without an operation.
    EXPECT_EQ(SceneHandler::LoadSingle("Extra"), nullptr);
    EXPECT_EQ(SceneHandler::LoadGroup({}, "Extra", "Level1"), nullptr);
    EXPECT_TRUE(SceneHandler::IsSceneLoaded("Here"));
    SceneOperationPtr op;
    int calls = 0;
    // Accepted with no operation to wait for, so the callback runs inside the call. Neither this
    // nor the replace below needs a frame, and together they bring the count to 2.
    EXPECT_TRUE(SceneHandler::UnloadScene(&here, op, false, [&] { ++calls; }));
    EXPECT_EQ(op, nullptr);
    SceneHandler::ReplaceWithSameScene(&here, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(started.empty());
}

TEST_F(SceneHandlerTest, DestroyedHandlerLeavesNoTrackedLoads) {
    ASSERT_NE(loader->LoadScene("Boot"), nullptr);
    // Held manually so that the operation is still tracked when its handler is destroyed.
    SceneHandler::LoadSingle("Extra", [](SceneLoadSettings& s) { s.manualActivation = true; });
    EXPECT_EQ(SceneHandler::activeOperations().size(), 1u);
    world->DestroyImmediate(&handler->sceneObject());
    EXPECT_EQ(SceneHandler::Instance(), nullptr);
    // The query is static and must work with no handler alive, giving an empty list and not the
    // entry the old handler was tracking.
    EXPECT_TRUE(SceneHandler::activeOperations().empty());
}

}  // namespace
