// A long headless session of repeated throws (slow ones that keep the chef, fast ones that
// free him, throws into the walls, presses that re-lock him): the ragdoll never explodes. No
// body of the chef gets a non-finite or excessive speed, and no joint opens by more than a
// small distance. Through the same throws the chef's container and ragdoll folder never move.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "framework/input/user_input.h"
#include "game/character/character_visuals.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/player/player_controller.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/game_session.h"

using testsupport::GameSession;

namespace {

// One joint of the chef: its anchor on its own body, and the same point, captured at the
// start, in the connected body's frame.
struct JointProbe {
    const platform::Joint* joint;
    glm::vec3 onConnected;
    // Measured on the poses the physics engine holds (a kinematic anchor's transform may
    // already have moved on for the next step).
    [[nodiscard]] float Gap() const {
        const platform::RigidBody& own = *joint->body();
        const platform::RigidBody& other = *joint->connectedBody;
        const glm::vec3 a =
            own.position() + own.rotation() * (joint->anchor * joint->transform().lossyScale());
        const glm::vec3 b =
            other.position() + other.rotation() * (onConnected * other.transform().lossyScale());
        return glm::distance(a, b);
    }
};

// A level in play, two frames in, with the chef on the shuriken.
class ChefInPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.ok());
        ASSERT_TRUE(game.StartPlaying());
        game.Frames(2);
        chef = game.chef();
        ASSERT_NE(chef, nullptr);
    }

    GameSession game;
    CharacterVisuals* chef = nullptr;
};
using RagdollStability = ChefInPlay;
using ChefHierarchy = ChefInPlay;

}  // namespace

TEST_F(RagdollStability, ThrowsWallHitsAndLocksNeverExplodeTheChef) {
    const auto& bodies = chef->RagdollBodies();
    ASSERT_GE(bodies.size(), 7u);

    std::vector<JointProbe> joints;
    for (const auto& body : bodies)
        for (const platform::Joint* j :
             body->sceneObject().GetComponentsInChildren<platform::Joint>())
            if (j->sceneObject().GetComponent<platform::RigidBody>() == body.get() &&
                j->connectedBody)
                joints.push_back({j, j->connectedBody->transform().InverseTransformPoint(
                                         j->transform().TransformPoint(j->anchor))});
    ASSERT_GE(joints.size(), 7u);

    const float ppu = UserInput::Instance()->GetPPU();
    const float speedPerPixel = game.player()->speed / ppu;
    float worstSpeed = 0.f, worstGap = 0.f;
    std::string worstJoint;
    // Drags in pixels: slow and fast, up, sideways into the walls, down into the floor.
    const glm::vec2 drags[] = {{0, 60},      {0, 260},   {-400, 120}, {400, 150}, {30, 20},
                               {-250, -200}, {150, 400}, {0, -300},   {-80, 40},  {500, 500}};
    int throws = 0;
    bool frozenLastFrame = false;
    for (int round = 0; round < 300; ++round) {
        // A level won on the way (its spawning time ran out) goes straight on being played.
        if (game.gameManager()->CurrentGameState() != GameState::InGame)
            game.gameManager()->StartGame();
        const glm::vec2 d = drags[round % std::size(drags)];
        const int hold = 6 + round % 23;
        game.pointer().Press(360, 500);
        for (int i = 1; i <= hold; ++i)
            game.pointer().Move(360 + d.x * i / hold, 500 + d.y * i / hold, i);
        game.pointer().Release(360 + d.x, 500 + d.y, hold + 1);
        const int frames = hold + 2 + (round * 7) % 60;
        for (int f = 0; f < frames; ++f) {
            game.Frames(1);
            for (const auto& body : bodies) {
                const float s = glm::length(body->velocity());
                ASSERT_TRUE(std::isfinite(s)) << body->name() << " in round " << round;
                worstSpeed = std::max(worstSpeed, s);
            }
            // While a lock holds the bodies kinematic the ragdoll jumps as one piece, and the
            // anchor catches up with it in the first step after the bodies are released: the
            // joints have to hold while the bodies are simulated.
            const bool justReleased = frozenLastFrame;
            frozenLastFrame = bodies.front()->isKinematic();
            if (frozenLastFrame || justReleased) continue;
            for (const JointProbe& j : joints) {
                const float gap = j.Gap();
                if (gap > worstGap) {
                    worstGap = gap;
                    worstJoint = j.joint->name() + " round " + std::to_string(round) + " frame " +
                                 std::to_string(f);
                }
            }
        }
        if (glm::length(d) * speedPerPixel > PlayerController::kMinThrowSpeed) ++throws;
    }
    RecordProperty("worstSpeed", std::to_string(worstSpeed));
    RecordProperty("worstGap", std::to_string(worstGap));
    EXPECT_EQ(GameReport::Counters().throws, throws);
    EXPECT_GT(GameReport::Counters().wallHits, 50) << "the session did hit the walls";
    // The fastest throw is 17 units/s; a limb whipped round the hand once the chef is freed
    // reaches about 45. An explosion goes far beyond.
    EXPECT_LT(worstSpeed, 60.f);
    // Joints hold within a few centimetres; the worst moments are whips of a freshly freed
    // chef (about 0.2 for a frame or two).
    EXPECT_LT(worstGap, 0.25f) << worstJoint;
}

// The chef's container and ragdoll folder stay where they were authored through throws,
// locks and frees: only "Chef Marker" (the chef follower's target) and the two anchors move,
// so no physics body is carried by a moved parent.
TEST_F(ChefHierarchy, OnlyTheMarkerAndAnchorsMoveNeverARagdollParent) {
    platform::Transform& root = chef->transform();
    platform::SceneObject* ragdoll = nullptr;
    platform::SceneObject* marker = nullptr;
    for (const auto& c : chef->sceneObject().children()) {
        if (c->name() == "Ragdoll") ragdoll = c.get();
        if (c->name() == "Chef Marker") marker = c.get();
    }
    ASSERT_NE(ragdoll, nullptr);
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(chef->chefReplicate->GetTo(), &marker->transform()) << "the chef follower moves the marker";
    EXPECT_TRUE(marker->children().empty()) << "nothing hangs under the marker";
    const glm::vec3 rootAt = root.position(), ragdollAt = ragdoll->transform().position();
    const glm::quat rootTurn = root.rotation(), ragdollTurn = ragdoll->transform().rotation();

    bool freed = false;
    for (int round = 0; round < 6; ++round) {
        const float dx = round % 2 ? 120.f : -120.f;
        game.pointer().Press(360.f, 500.f);
        for (int i = 1; i <= 6; ++i) {
            game.Frames(1);
            game.pointer().Move(360.f + dx * static_cast<float>(i) / 6.f, 500.f + 40.f * static_cast<float>(i));
        }
        game.Frames(1);
        game.pointer().Release(360.f + dx, 740.f);
        game.Frames(40);
        freed = freed || !chef->IsAttached();
        EXPECT_EQ(root.position(), rootAt);
        EXPECT_EQ(ragdoll->transform().position(), ragdollAt);
        EXPECT_EQ(root.rotation(), rootTurn);
        EXPECT_EQ(ragdoll->transform().rotation(), ragdollTurn);
    }
    EXPECT_TRUE(freed) << "the throws were fast enough to free the chef";
}
