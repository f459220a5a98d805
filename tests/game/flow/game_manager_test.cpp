// GameManager: the level chosen by the stored index, time frozen in Intro, the first outcome
// wins, the stored index moves on with a victory and with ProgressToNextLevel, the pools are
// built under the manager in their order, and an empty level list is one error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/persistence/internal_app_data.h"
#include "game/flow/game_manager.h"
#include "platform/particles/particle_system.h"
#include "tests/game/flow/game_test_world.h"

using namespace platform;

namespace {

class GameManagerTest : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // One detached object carries both component types and serves as the template for all six
        // pools. It belongs to the fixture, so it outlives the managers that copy from it.
        fx = std::make_unique<SceneObject>("Fx");
        fx->AddComponent<ParticleSystem>();
        fx->AddComponent<SlicePfxController>();
    }
    // Level templates "Level 0".."Level n-1" (detached objects are templates).
    void MakeLevels(int n) {
        for (int i = 0; i < n; ++i)
            levels.push_back(std::make_unique<SceneObject>("Level " + std::to_string(i)));
    }
    // A manager with every pool of size 1; started by the next frame.
    GameManager& MakeManager(bool affectTimeScale = true) {
        SceneObject& o = world->CreateObject("Game Manager");
        // The object stays inactive while its fields are filled, so the manager does not begin
        // with empty factories or an empty level list. Activation and one frame then start it.
        o.SetActive(false);
        GameManager& gm = o.AddComponent<GameManager>();
        gm.affectTimeScale = affectTimeScale;
        // Refers to the templates owned by the fixture's own list, so MakeLevels has to be called
        // before this.
        for (const auto& l : levels) gm.levels.emplace_back(l.get());
        auto* slice = fx->GetComponent<SlicePfxController>();
        auto* system = fx->GetComponent<ParticleSystem>();
        gm.SlicePfxFactory = ObjectFactory<SlicePfxController>(slice, 1);
        gm.ShredSlicePfxFactory = ObjectFactory<SlicePfxController>(slice, 1);
        gm.BlendDripPfxFactory = ObjectFactory<SlicePfxController>(slice, 1);
        gm.smokePfx = ObjectFactory<ParticleSystem>(system, 1);
        gm.teleportLinePfxFactory = ObjectFactory<ParticleSystem>(system, 1);
        gm.teleportStarPfxFactory = ObjectFactory<ParticleSystem>(system, 1);
        // Added before activation so that state changes made during startup are recorded as well.
        // Tests interested only in later changes clear the list first.
        gm.OnGameStateChanged.Add([this](GameState s) { states.push_back(s); });
        gm.OnGameFinished.Add([this](GameOutcome o) { outcomes.push_back(o); });
        o.SetActive(true);
        Frame();
        return gm;
    }
    [[nodiscard]] std::vector<std::string> Roots() const {
        std::vector<std::string> names;
        for (const auto& r : world->activeScene()->roots()) names.push_back(r->name());
        return names;
    }

    std::unique_ptr<SceneObject> fx;
    std::vector<std::unique_ptr<SceneObject>> levels;
    std::vector<GameState> states;
    std::vector<GameOutcome> outcomes;
};

}  // namespace

// With three levels, index 7 gives 7 % 3 = 1 and index 9 gives 0, so a stored index may grow past
// the list and wrap around.
TEST_F(GameManagerTest, TheStoredIndexPicksTheLevelModuloTheirNumber) {
    struct Case {
        int stored;
        const char* level;
    };
    MakeLevels(3);
    for (const Case c :
         {Case{0, "Level 0"}, Case{2, "Level 2"}, Case{7, "Level 1"}, Case{9, "Level 0"}}) {
        SCOPED_TRACE(c.stored);
        InternalAppData::CurrentLevelIndex(c.stored);
        GameManager& gm = MakeManager();
        EXPECT_EQ(gm.LevelName(), c.level);
        const auto roots = Roots();
        EXPECT_EQ(std::count(roots.begin(), roots.end(), std::string(c.level)), 1)
            << "instantiated at the root";
        // The level sits at the root and not under the manager, so it has to be removed
        // separately, or the next case could count two. Destroy leaves the removal to the frame
        // below, which keeps the root list unchanged while it is walked.
        world->DestroyImmediate(&gm.sceneObject());
        for (const auto& r : world->activeScene()->roots())
            if (r->name().rfind("Level", 0) == 0) world->Destroy(r.get());
        Frame();
    }
}

TEST_F(GameManagerTest, TimeIsFrozenInIntroAndRunsOtherwiseOnlyWhenAffected) {
    MakeLevels(1);
    GameManager& gm = MakeManager();
    EXPECT_EQ(gm.CurrentGameState(), GameState::Intro);
    EXPECT_EQ(world->clock().timeScale(), 0.f);
    gm.StartGame();
    EXPECT_EQ(world->clock().timeScale(), 1.f);
    gm.WinGame();
    EXPECT_EQ(gm.CurrentGameState(), GameState::GameOver);
    EXPECT_EQ(world->clock().timeScale(), 1.f);

    world->DestroyImmediate(&gm.sceneObject());
    // The manager sets 0 or 1 when it controls time, so 0.5 would reveal any write at all.
    world->clock().SetTimeScale(0.5f);
    GameManager& untouched = MakeManager(false);
    EXPECT_EQ(untouched.CurrentGameState(), GameState::Intro);
    untouched.StartGame();
    untouched.LoseGame();
    EXPECT_EQ(world->clock().timeScale(), 0.5f) << "never touched with affectTimeScale cleared";
}

TEST_F(GameManagerTest, TheFirstOutcomeWinsAndAVictoryAdvancesTheIndexOnce) {
    MakeLevels(2);
    // Index 4 of two levels plays level 0. The first victory makes it 5; a second one counted by
    // mistake would make it 6.
    InternalAppData::CurrentLevelIndex(4);
    GameManager& gm = MakeManager();
    // Drops what startup recorded, so the expected list holds only the changes caused by the calls
    // below.
    states.clear();
    gm.WinGame();  // from Intro, without StartGame: accepted
    gm.WinGame();
    gm.LoseGame();
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), 5);
    EXPECT_EQ(states, std::vector<GameState>{GameState::GameOver});
    EXPECT_EQ(outcomes, std::vector<GameOutcome>{GameOutcome::Victory});
    EXPECT_EQ(gm.RecordedOutcome(), GameOutcome::Victory);
}

TEST_F(GameManagerTest, ADefeatKeepsTheIndexAndStartGameFromGameOverKeepsTheOutcome) {
    MakeLevels(1);
    InternalAppData::CurrentLevelIndex(2);
    GameManager& gm = MakeManager();
    gm.StartGame();
    gm.LoseGame();
    // StartGame is accepted even after the game is over and sets the state back to InGame, but it
    // does not erase the recorded defeat.
    gm.StartGame();
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);
    EXPECT_EQ(gm.RecordedOutcome(), GameOutcome::Defeat);
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), 2);
}

TEST_F(GameManagerTest, OnGameStartedSeesTheStateBeforeInGame) {
    MakeLevels(1);
    GameManager& gm = MakeManager();
    // Pause differs from both states expected in this test, so a callback that never ran would
    // also fail the check.
    GameState seen = GameState::Pause;
    gm.OnGameStarted.Add([&] { seen = gm.CurrentGameState(); });
    gm.StartGame();
    EXPECT_EQ(seen, GameState::Intro);
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);
}

TEST_F(GameManagerTest, ProgressAfterAVictoryLeavesTheIndexTwoAboveTheLevelWon) {
    MakeLevels(3);
    InternalAppData::CurrentLevelIndex(1);
    GameManager& gm = MakeManager();
    // The victory moves the index from 1 to 2, and ProgressToNextLevel moves it again to 3.
    gm.WinGame();
    gm.ProgressToNextLevel();  // no scene definition here: the restart itself is logged
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), 3);
}

TEST_F(GameManagerTest, PoolsAreBuiltUnderTheManagerInTheirOrder) {
    MakeLevels(1);
    GameManager& gm = MakeManager();
    const Transform& t = gm.transform();
    // Must hold before the loop, which reads children 0 to 5 without checking further.
    ASSERT_EQ(t.childCount(), 6);
    // Shred, slice, drip, smoke, teleport line, teleport star: one item each.
    const std::vector<const void*> expected = {gm.ShredSlicePfxFactory.items()->front().get(),
                                               gm.SlicePfxFactory.items()->front().get(),
                                               gm.BlendDripPfxFactory.items()->front().get(),
                                               gm.smokePfx.items()->front().get(),
                                               gm.teleportLinePfxFactory.items()->front().get(),
                                               gm.teleportStarPfxFactory.items()->front().get()};
    // The first three children are slice effects and the rest particle systems. The template
    // carries both components, so the type to compare is chosen by position; void pointers let
    // both kinds share one list. The order belongs to the manager: MakeManager fills the slice
    // factory before the shred one, yet shred is built first.
    for (int i = 0; i < 6; ++i) {
        const SceneObject& child = t.GetChild(i).sceneObject();
        const void* item = i < 3
                               ? static_cast<const void*>(child.GetComponent<SlicePfxController>())
                               : static_cast<const void*>(child.GetComponent<ParticleSystem>());
        EXPECT_EQ(item, expected[static_cast<std::size_t>(i)]) << "child " << i;
    }
}

TEST_F(GameManagerTest, AnEmptyLevelListIsOneErrorAndTheGameWaitsInIntro) {
    GameManager& gm = MakeManager();
    // The total and the filtered count are both 1, so the message about the empty list is the only
    // error, with no follow-up failures.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "level list is empty"), 1);
    EXPECT_EQ(gm.CurrentGameState(), GameState::Intro);
    EXPECT_EQ(gm.transform().childCount(), 6) << "the pools are built all the same";
    EXPECT_TRUE(gm.LevelName().empty());
}
