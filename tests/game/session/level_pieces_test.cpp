// Every level of the real game, with its own obstacles: fruit cut at each spawn point and on the
// way down leave pieces that all reach the blender intake (none rests on an obstacle, a shelf
// or the counter).
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <ostream>
#include <string>

#include "framework/persistence/internal_app_data.h"
#include "game/constants.h"
#include "game/flow/game_manager.h"
#include "game/player/player_controller.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/cuttable_spawner.h"
#include "game/fruit/sliced_fruit.h"
#include "game/fruit/spawn_position.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/game_session.h"

using namespace platform;
using testsupport::GameSession;

namespace {

struct LevelCase {
    int index;
    std::string name;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LevelPieces : public ::testing::TestWithParam<LevelCase> {};
class LevelStart : public ::testing::TestWithParam<LevelCase> {};

const auto kLevels = ::testing::Values(LevelCase{0, "Orchard"}, LevelCase{1, "Twin Pillars"},
                                       LevelCase{2, "Fruit Rain"});
std::string LevelTestName(const ::testing::TestParamInfo<LevelCase>& info) {
    std::string n = info.param.name;
    std::erase(n, ' ');
    return n;
}

}  // namespace

TEST_P(LevelPieces, PiecesCutAnywhereReachTheIntake) {
    GameSession game;
    ASSERT_TRUE(game.ok());
    InternalAppData::CurrentLevelIndex(GetParam().index);
    ASSERT_TRUE(game.StartPlaying());
    // The shuriken starts in mid-air; the cuts begin once it rests on its floor, out of the way.
    const RigidBody* shuriken = game.player()->GetShurikenRigid();
    ASSERT_TRUE(game.FramesUntil([&] { return glm::length(shuriken->velocity()) < 0.05f; }, 240));
    // It rests in the middle of the room, above the shredder: its cutter must not cut the
    // test's fruit before the test does.
    for (Collider* c : shuriken->sceneObject().GetComponentsInChildren<Collider>())
        if (c->CompareTag(Constants::Tags::Cutter)) c->SetEnabled(false);
    ASSERT_NE(game.gameManager()->LevelName().find(GetParam().name), std::string::npos) << game.gameManager()->LevelName();
    const CuttableSpawner* spawner = game.world().FindComponents<CuttableSpawner>().front();
    std::vector<glm::vec3> cutsAt;
    for (const SpawnPosition* p : game.world().FindComponents<SpawnPosition>()) {
        const glm::vec3 at = p->GetPosition();
        for (float y : {at.y, at.y * 0.6f, at.y * 0.3f}) cutsAt.push_back({at.x, y, at.z});
    }
    ASSERT_GE(cutsAt.size(), 15u);

    const glm::vec3 directions[] = {{12, 0, 0}, {-9, 9, 0}, {0, -12, 0}, {8, 8, 0}, {-12, 0, 0}, {0, 12, 0}};
    std::vector<Ref<SlicedFruit>> pieces;
    SceneObject& cutterObject = game.world().CreateObject("Test Cutter");
    RigidBody& cutter = cutterObject.AddComponent<RigidBody>();
    cutter.SetKinematic(true);
    for (std::size_t i = 0; i < cutsAt.size(); ++i) {
        const Cuttable* fruitTemplate = spawner->toSpawn[i % spawner->toSpawn.size()].get();
        ASSERT_NE(fruitTemplate, nullptr);
        SceneObject& fruit = game.world().Instantiate(fruitTemplate->sceneObject());
        fruit.transform().SetPosition(cutsAt[i]);
        const Ref<Cuttable> cuttable(fruit.GetComponent<Cuttable>());
        game.Frames(1);
        if (!cuttable || cuttable->isCut) {
            ADD_FAILURE() << "fruit " << i << " at (" << cutsAt[i].x << ", " << cutsAt[i].y << ") was gone or cut before the test cut it";
            continue;
        }
        cutter.SetKinematic(false);
        cutter.SetUseGravity(false);
        cutter.SetVelocity(directions[i % std::size(directions)]);
        cuttable->Slice(&cutter, nullptr);
        cutter.SetVelocity({0, 0, 0});
        cutter.SetKinematic(true);
        for (SlicedFruit* p : fruit.GetComponentsInChildren<SlicedFruit>(true)) pieces.emplace_back(p);
        game.Frames(3);
    }
    ASSERT_GT(pieces.size(), 2 * cutsAt.size());

    const auto allGone = [&] {
        for (const auto& p : pieces)
            if (p) return false;
        return true;
    };
    game.FramesUntil(allGone, 60 * 30);
    for (const auto& p : pieces)
        if (p) {
            const glm::vec3 at = p->transform().position();
            ADD_FAILURE() << "a piece never reached the intake; it rests at (" << at.x << ", " << at.y << ", " << at.z
                          << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPieces, kLevels, LevelTestName);

// The shuriken waits on the Intro screen in mid-air with the chef hanging from it: no obstacle
// of the level may cover it there, and once play starts it drops straight onto its floor
// instead of being pushed out of an obstacle sideways.
TEST_P(LevelStart, TheShurikenWaitsClearOfTheLevelAndDropsStraightOntoItsFloor) {
    GameSession game;
    ASSERT_TRUE(game.ok());
    InternalAppData::CurrentLevelIndex(GetParam().index);
    ASSERT_TRUE(game.FramesUntil([&] { return game.gameManager() != nullptr; }, 30));
    game.Frames(2);
    ASSERT_NE(game.gameManager()->LevelName().find(GetParam().name), std::string::npos);
    const RigidBody* shuriken = game.player()->GetShurikenRigid();
    const glm::vec3 start = shuriken->position();
    float reach = 0.f;  // the blades' trigger, the widest part drawn
    for (const SphereCollider* c : shuriken->sceneObject().GetComponentsInChildren<SphereCollider>())
        reach = std::max(reach, c->radius() * c->transform().lossyScale().x);
    ASSERT_GT(reach, 0.3f);
    for (const BoxCollider* c : game.world().FindComponents<BoxCollider>()) {
        if (c->isTrigger() || !c->CompareTag(Constants::Tags::Wall)) continue;
        // The box's world bounds (rotated boxes by their enclosing box).
        const Transform& t = c->transform();
        const glm::mat3 turn = glm::mat3_cast(t.rotation());
        const glm::vec3 half = 0.5f * c->size() * t.lossyScale();
        glm::vec3 extent{0.f};
        for (int axis = 0; axis < 3; ++axis) extent += glm::abs(turn[axis]) * half[axis];
        const glm::vec3 centre = t.TransformPoint(c->center());
        const glm::vec3 nearest = glm::clamp(start, centre - extent, centre + extent);
        EXPECT_GT(glm::distance(nearest, start), reach)
            << c->sceneObject().name() << " covers the waiting shuriken";
    }

    ASSERT_TRUE(game.StartPlaying());
    ASSERT_TRUE(game.FramesUntil([&] { return glm::length(shuriken->velocity()) < 0.05f; }, 240));
    EXPECT_NEAR(shuriken->position().x, start.x, 0.05f) << "it fell straight down";
    EXPECT_LT(shuriken->position().y, start.y - 2.f) << "it rests on its floor";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStart, kLevels, LevelTestName);
