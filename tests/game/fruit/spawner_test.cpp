// The fruit spawner: the spawning time from the duration upgrade, the slider, the fruit count,
// the victory five seconds after the time ran out, spawn points and bad content.
#include <gtest/gtest.h>

#include <limits>

#include "framework/persistence/internal_app_data.h"
#include "game/fruit/cuttable_spawner.h"
#include "game/ui/ui_manager.h"
#include "platform/ui/slider.h"
#include "tests/game/fruit/fruit_world.h"

using namespace fruittest;

namespace {

// Builds a game that has not started, an optional interface with a time slider, and spawners with
// a chosen spawning time. Each test decides when play begins, since the order of interface,
// spawner and StartGame is part of what is checked.
class Spawner : public FruitWorld {
protected:
    void SetUp() override {
        FruitWorld::SetUp();
        gm = &MakeGameManager(/*start=*/false);
    }
    UiManager& MakeUi() {
        SceneObject& o = world->CreateObject("UI");
        SceneObject& bar = world->CreateObject("Time Bar", &o.transform());
        Slider& s = bar.AddComponent<Slider>();
        // Switched off while the slider is assigned, so that UiManager becomes active with its
        // slider already set.
        o.SetActive(false);
        UiManager& ui = o.AddComponent<UiManager>();
        ui.slider = &s;
        o.SetActive(true);
        return ui;
    }
    // A spawner of apples with `seconds` of spawning time and `points` spawn points (the
    // ones listed in `inactive` are switched off).
    CuttableSpawner& MakeSpawner(float seconds, int points, std::vector<int> inactive = {}) {
        auto upgrade = std::make_unique<UpgradeSO>();
        upgrade->levels = {UpgradeLevel{0, seconds, {}, nullptr}};
        // The counter gives each asset its own path, since one test makes several spawners in the
        // same game. The asset is moved into the game, and the pointer kept here refers to the
        // newest one.
        duration = static_cast<UpgradeSO*>(game->AddAsset("Tests/Duration" + std::to_string(++assetCount), std::move(upgrade)));
        SceneObject& o = world->CreateObject("Level");
        o.SetActive(false);
        for (int i = 0; i < points; ++i) {
            SceneObject& p = world->CreateObject("Point " + std::to_string(i), &o.transform());
            // Points stand 3 units apart along x, so the x of a fruit tells which point it came
            // from: point 1 is at x = 3.
            p.transform().SetPosition({static_cast<float>(i) * 3.f, 100.f, 0.f});
            p.AddComponent<SpawnPosition>().spawnPoint = &p.transform();
            if (std::find(inactive.begin(), inactive.end(), i) != inactive.end()) p.SetActive(false);
        }
        CuttableSpawner& s = o.AddComponent<CuttableSpawner>();
        s.durationUpgrade = duration;
        s.toSpawn = {Template("Fruit/Apple").GetComponent<Cuttable>()};
        o.SetActive(true);
        return s;
    }
    std::vector<Cuttable*> Fruit() { return world->FindComponents<Cuttable>(false); }

    GameManager* gm = nullptr;
    UpgradeSO* duration = nullptr;
    // Owns the clones, so they stay alive while a spawner refers to them.
    std::vector<std::unique_ptr<SceneObject>> keep;  // detached templates made by a test
    int assetCount = 0;
};

}  // namespace

TEST_F(Spawner, TenSecondsGiveAboutFortyFruitThenTheLevelIsWonFiveSecondsLater) {
    UiManager& ui = MakeUi();
    CuttableSpawner& spawner = MakeSpawner(10.f, 5);
    RunFrames(30);  // Intro: nothing happens
    EXPECT_EQ(spawner.spawnedCount(), 0);
    gm->StartGame();
    RunFrames(1);
    EXPECT_EQ(spawner.spawnedCount(), 1);  // the first fruit comes with the slider's set-up
    EXPECT_FLOAT_EQ(ui.slider->maxValue(), 10.f);
    EXPECT_NEAR(ui.slider->value(), 10.f, 0.02f);

    const int startIndex = InternalAppData::CurrentLevelIndex();
    ASSERT_TRUE(RunUntil([&] { return ui.slider->value() <= 0.f; }, 11 * 60));
    // 40 fruit in 10 seconds is one about every quarter of a second. One more or less is allowed
    // for frame timing.
    EXPECT_NEAR(spawner.spawnedCount(), 40, 1);
    const int spawned = spawner.spawnedCount();
    // 290 frames, 10 short of five seconds. The 20 frames run afterwards pass the 300 mark, so the
    // win is pinned to within about 10 frames on either side.
    RunFrames(4 * 60 + 50);  // the grace period: no more fruit, not yet won
    EXPECT_EQ(spawner.spawnedCount(), spawned);
    EXPECT_EQ(gm->CurrentGameState(), GameState::InGame);
    RunFrames(20);
    EXPECT_EQ(gm->CurrentGameState(), GameState::GameOver);
    // Winning also moves the stored level index on by one, so it is compared with the value read
    // before the win.
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), startIndex + 1);
}

TEST_F(Spawner, NoSpawningTimeGivesNoFruitAndAWinFiveSecondsAfterTheStart) {
    MakeUi();
    CuttableSpawner& spawner = MakeSpawner(0.f, 5);
    RunFrames(1);
    gm->StartGame();
    // With no spawning time the five seconds count from the start of play, so the game must still
    // be running 10 frames before they end.
    RunFrames(5 * 60 - 10);
    EXPECT_EQ(gm->CurrentGameState(), GameState::InGame);
    RunFrames(20);
    EXPECT_EQ(gm->CurrentGameState(), GameState::GameOver);
    EXPECT_EQ(spawner.spawnedCount(), 0);
    EXPECT_TRUE(Fruit().empty());
}

TEST_F(Spawner, WithoutTheInterfaceNothingIsSpawnedAndTheGameNeverEnds) {
    CuttableSpawner& spawner = MakeSpawner(2.f, 5);
    RunFrames(1);
    gm->StartGame();
    // Ten seconds is longer than the 2 of spawning and the 5 of waiting together, so a clock that
    // ran without the interface would have ended the game by now.
    RunFrames(10 * 60);
    EXPECT_EQ(spawner.spawnedCount(), 0);
    EXPECT_EQ(gm->CurrentGameState(), GameState::InGame);
    // The interface arriving late starts it all.
    MakeUi();
    RunFrames(2);
    EXPECT_EQ(spawner.spawnedCount(), 1);
}

TEST_F(Spawner, FruitGoesOnlyToSpawnPointsThatWereActiveWhenPlayStarted) {
    MakeUi();
    // Points 0 and 2 are switched off, which leaves point 1 as the only usable one.
    CuttableSpawner& spawner = MakeSpawner(1.f, 3, {0, 2});
    RunFrames(1);
    gm->StartGame();
    RunFrames(2);
    // Spawn points switched on after the start stay unused.
    for (int i = 0; i < spawner.sceneObject().transform().childCount(); ++i)
        spawner.sceneObject().transform().GetChild(i).sceneObject().SetActive(true);
    RunFrames(60);
    ASSERT_EQ(spawner.spawnPositions.size(), 1u);
    // More than one fruit is needed, or the loop below might see only fruit spawned before the
    // other points were switched on.
    EXPECT_GT(spawner.spawnedCount(), 1);
    for (Cuttable* f : Fruit()) EXPECT_NEAR(f->transform().position().x, 3.f, 1e-3f) << f->name();
}

TEST_F(Spawner, ChangingTheUpgradeDuringPlayKeepsThisPlayThroughsTime) {
    UiManager& ui = MakeUi();
    CuttableSpawner& spawner = MakeSpawner(3.f, 5);
    RunFrames(1);
    gm->StartGame();
    RunFrames(2);
    // Edits the live asset the spawner refers to. Its own copy of the time, taken when play
    // started, must not follow.
    duration->levels[0].value = 30.f;
    EXPECT_FLOAT_EQ(spawner.spawnDuration, 3.f);
    ASSERT_TRUE(RunUntil([&] { return ui.slider->value() <= 0.f; }, 4 * 60));
    // The world clock also counts the frame run before StartGame, so the slider is expected to run
    // out slightly after 3 seconds: 3 + 3/60 = 3.05.
    EXPECT_NEAR(world->clock().time(), 3.0 + 3.0 / 60, 0.05);
}

TEST_F(Spawner, BadContentIsReportedOnceAndTheLevelStillRunsItsTime) {
    struct Case {
        const char* name;
        std::function<void(CuttableSpawner&)> spoil;
        const char* message;
        // Counts every error logged in the case, not only those that match the message. The broken
        // template therefore brings one further error besides its own.
        int errors;  // in all
    };
    const Case cases[] = {
        {"empty toSpawn", [](CuttableSpawner& s) { s.toSpawn.clear(); }, "has no fruit to spawn", 1},
        {"a template that cannot be cut",
         [this](CuttableSpawner& s) {
             // The clone leaves its owner here and is taken over by the keep list below. Its new
             // name has to match the one in the expected message.
             SceneObject& broken = *World::CloneDetached(Template("Fruit/Apple")).release();
             broken.SetName("Broken Apple");
             broken.GetComponent<Cuttable>()->subObjectsParent = nullptr;
             keep.emplace_back(&broken);
             s.toSpawn = {broken.GetComponent<Cuttable>()};
         },
         "the fruit template 'Broken Apple' cannot be cut (subObjectsParent is not set); it is never spawned", 2},
        {"no spawn point",
         [this](CuttableSpawner& s) {
             while (s.transform().childCount() > 0) world->DestroyImmediate(&s.transform().GetChild(0).sceneObject());
         },
         "has no active SpawnPosition under it", 1},
    };
    MakeUi();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the counts below cover this spawner alone.
        log.Clear();
        CuttableSpawner& spawner = MakeSpawner(1.f, 3);
        // Spoiled while inactive and before any frame has run, so the spawner is switched on again
        // with the bad content in place.
        spawner.sceneObject().SetActive(false);
        c.spoil(spawner);
        spawner.sceneObject().SetActive(true);
        RunFrames(1);
        gm->StartGame();
        // 90 frames outlast the 1 second of spawning, which would show an error repeated each
        // frame, yet end before the five-second wait is over.
        RunFrames(90);
        EXPECT_EQ(spawner.spawnedCount(), 0);
        EXPECT_EQ(log.Count(LogLevel::Error, c.message), 1) << LogText(log);
        EXPECT_EQ(log.Count(LogLevel::Error), c.errors) << LogText(log);
        world->DestroyImmediate(&spawner.sceneObject());
    }
}

TEST_F(Spawner, ANegativeOrNonFiniteSpawningTimeIsReportedAndCountsAsNone) {
    MakeUi();
    RunFrames(1);
    // Play is already running when the spawners are made, so each has to read its time while the
    // game is in progress.
    gm->StartGame();
    for (const float seconds : {-3.f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(seconds);
        log.Clear();
        CuttableSpawner& spawner = MakeSpawner(seconds, 3);
        RunFrames(30);
        EXPECT_EQ(spawner.spawnDuration, 0.f);
        EXPECT_EQ(spawner.timer, 0.f);
        EXPECT_EQ(spawner.spawnedCount(), 0);
        EXPECT_EQ(log.Count(LogLevel::Error, duration->path()), 1) << LogText(log);
        EXPECT_EQ(log.Count(LogLevel::Error, "levels[0].value"), 1) << LogText(log);
        // Together the three counts show that one single message names both the asset and the
        // field. A second message would raise this total.
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << LogText(log);
        world->DestroyImmediate(&spawner.sceneObject());
    }
}
