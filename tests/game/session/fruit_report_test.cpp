// The run report's fruit fields on the real game: counted where fruit is spawned, cut and
// blended, per run and per play-through (a restart begins a new "levels" entry).
#include <gtest/gtest.h>

#include "game/economy/currency_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/sliced_fruit.h"
#include "tests/support/game_session.h"

using testsupport::GameSession;

namespace {

// Returns the first fruit that is uncut, active and at the root of the scene, or null when there
// is none, so callers assert on the result before slicing it.
Cuttable* AnyWholeFruit(platform::World& world) {
    for (Cuttable* c : world.FindComponents<Cuttable>())
        if (!c->isCut && c->sceneObject().activeInHierarchy() && c->sceneObject().transform().parent() == nullptr)
            return c;
    return nullptr;
}

}  // namespace

TEST(FruitReport, CountsSpawnsCutsAndBlendsPerRunAndPerPlayThrough) {
    GameSession game;
    ASSERT_TRUE(game.ok());
    nlohmann::json before = GameReport::Build();
    EXPECT_EQ(before["fruitSpawned"], 0);
    EXPECT_TRUE(before["levels"].empty()) << "no play-through before play starts";

    ASSERT_TRUE(game.StartPlaying());
    game.Frames(60);
    Cuttable* fruit = AnyWholeFruit(game.world());
    ASSERT_NE(fruit, nullptr);
    fruit->Slice(nullptr, nullptr);
    game.Frames(1);

    nlohmann::json r = GameReport::Build();
    // Kept from this one snapshot so that the run total and the first "levels" entry are compared
    // at the same moment; spawning goes on in later frames.
    const int spawned = r["fruitSpawned"];
    EXPECT_GE(spawned, 3) << "one fruit at once, then one per interval";
    EXPECT_EQ(r["fruitSliced"], 1);
    EXPECT_EQ(r["piecesBlended"], 0);
    EXPECT_EQ(r["money"], 0) << "a fresh store holds no money; whole amounts print as integers";
    EXPECT_EQ(r["maxCombo"], 0) << "a cut by no player does not count";
    EXPECT_EQ(r["juiceSegments"], 0);
    ASSERT_EQ(r["levels"].size(), 1u);
    EXPECT_EQ(r["levels"][0]["levelIndex"], 0);
    EXPECT_EQ(r["levels"][0]["level"], game.gameManager()->LevelName());
    EXPECT_EQ(r["levels"][0]["fruitSpawned"], spawned);
    EXPECT_EQ(r["levels"][0]["fruitSliced"], 1);

    // A piece shredded at once: blended once, paid through the combo counter.
    SlicedFruit* piece = nullptr;
    // Keeps the last piece found; which one does not matter, because its payout and fill are
    // overwritten below.
    for (SlicedFruit* p : game.world().FindComponents<SlicedFruit>()) piece = p;
    ASSERT_NE(piece, nullptr);
    // Equal ends leave the payout draw only one result, so the money can be checked as exactly 7.
    piece->monetaryValuePerSliceMinMax = {7.f, 7.f};
    // Two segments for one piece keeps the two counters apart: piecesBlended must read 1 while
    // juiceSegments reads 2.
    piece->fillByAmount = 2;
    // Starting the shred directly spares the test the piece's ride to the intake.
    piece->StartTask(piece->Shred());
    game.Frames(1);
    r = GameReport::Build();
    EXPECT_EQ(r["piecesBlended"], 1);
    EXPECT_EQ(r["money"], 7);
    EXPECT_EQ(r["juiceSegments"], 2);
    EXPECT_EQ(r["levels"][0]["piecesBlended"], 1);

    // A Ref turns false once its object is destroyed, where a raw pointer would dangle. The wait
    // below needs both the old manager gone and a new one present, so it cannot end on the old
    // scene.
    Ref<GameManager> first(game.gameManager());
    first->RestartGame();
    ASSERT_TRUE(game.FramesUntil([&] { return !first && game.gameManager(); }, 120)) << "the scene was replaced";
    ASSERT_TRUE(game.StartPlaying());
    game.Frames(2);
    r = GameReport::Build();
    ASSERT_EQ(r["levels"].size(), 2u) << "the restart began a second play-through";
    EXPECT_EQ(r["levels"][1]["fruitSliced"], 0);
    EXPECT_GE(r["levels"][1]["fruitSpawned"], 1);
    EXPECT_EQ(r["fruitSpawned"], r["levels"][0]["fruitSpawned"].get<int>() + r["levels"][1]["fruitSpawned"].get<int>());
    EXPECT_EQ(r["fruitSliced"], 1) << "run totals include the earlier play-through";
    EXPECT_EQ(r["juiceSegments"], 0) << "the new scene's glass is empty";
    EXPECT_EQ(r["money"], 7) << "money is stored, it outlives the scene";

    // The new scene's glass fills and its counters count.
    game.Frames(30);
    Cuttable* again = AnyWholeFruit(game.world());
    ASSERT_NE(again, nullptr);
    again->Slice(nullptr, nullptr);
    // Collected before the next frame runs, while the pieces are still children of this fruit;
    // they are detached at the end of the cut frame.
    const auto newPieces = again->sceneObject().GetComponentsInChildren<SlicedFruit>(true);
    ASSERT_FALSE(newPieces.empty());
    SlicedFruit* newPiece = newPieces.front();
    game.Frames(1);
    // Only the fill is fixed here. The payout keeps its own range, so money is not checked again
    // after this blend.
    newPiece->fillByAmount = 1;
    newPiece->StartTask(newPiece->Shred());
    game.Frames(1);
    r = GameReport::Build();
    EXPECT_EQ(r["juiceSegments"], 1);
    EXPECT_EQ(r["levels"][1]["fruitSliced"], 1);
    EXPECT_EQ(r["levels"][1]["piecesBlended"], 1);
    // One piece from each play-through: 1 + 1 = 2, while the second entry alone holds 1.
    EXPECT_EQ(r["piecesBlended"], 2);
}
