// The game booted on its real content, played with a scripted pointer: start, press, drag,
// release. Checks the throw (velocity and spin), the chef kept below the unlock speed and
// freed above it, and slow motion with the physics step following the time scale.
#include <cmath>

#include <gtest/gtest.h>

#include "framework/input/user_input.h"
#include "game/character/character_visuals.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/player/player_controller.h"
#include "tests/support/game_session.h"

using testsupport::GameSession;

namespace {

constexpr float kPressX = 360.f, kPressY = 400.f;

class ThrowSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.ok());
        ASSERT_TRUE(game.StartPlaying());
        game.Frames(1);
        ASSERT_EQ(game.gameManager()->CurrentGameState(), GameState::InGame);
        player = game.player();
        chef = game.chef();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(chef, nullptr);
        ppu = UserInput::Instance()->GetPPU();
        ASSERT_GT(ppu, 0.f);
    }
    // Pixels to drag straight up for a throw of `speed` units per second.
    float DragFor(float speed) const { return speed / player->speed * ppu; }
    // Presses, drags up by `pixels` over `frames` frames, releases; answers the shuriken's
    // velocity right after the release frame.
    glm::vec3 Throw(float pixels, int frames) {
        game.pointer().Press(kPressX, kPressY);
        for (int i = 1; i <= frames; ++i) {
            game.Frames(1);
            game.pointer().Move(
                kPressX, kPressY + pixels * static_cast<float>(i) / static_cast<float>(frames));
        }
        game.Frames(1);
        game.pointer().Release(kPressX, kPressY + pixels);
        game.Frames(1);
        return player->GetShurikenRigid()->velocity();
    }

    GameSession game;
    PlayerController* player = nullptr;
    CharacterVisuals* chef = nullptr;
    float ppu = 0.f;
};

}  // namespace

TEST_F(ThrowSession, HoldingEasesTimeIntoSlowMotionAndThePhysicsStepFollows) {
    auto& clock = game.world().clock();
    game.pointer().Press(kPressX, kPressY);
    float previous = clock.timeScale();
    EXPECT_FLOAT_EQ(previous, 1.f);
    for (int i = 0; i < 40; ++i) {
        game.Frames(1);
        const float scale = clock.timeScale();
        EXPECT_LT(scale, previous) << "frame " << i;
        EXPECT_GE(scale, player->timeScaleMinMax.x) << "frame " << i;
        EXPECT_NEAR(clock.fixedDeltaTime(), scale / 60.f, 1e-6f) << "frame " << i;
        previous = scale;
        if (scale == player->timeScaleMinMax.x) break;
    }
    EXPECT_NEAR(clock.timeScale(), player->timeScaleMinMax.x, 0.01f);
    EXPECT_TRUE(player->isAiming());

    game.pointer().Release(kPressX, kPressY);
    game.Frames(30);
    EXPECT_FALSE(player->isAiming());
    EXPECT_NEAR(clock.timeScale(), player->timeScaleMinMax.y, 0.01f)
        << "time comes back after the release";
    EXPECT_NEAR(clock.fixedDeltaTime(), clock.timeScale() / 60.f, 1e-6f);
}

TEST_F(ThrowSession, ReleaseThrowsWithTheDragVelocityAndASpinAboutTheViewAxis) {
    const float speed = 8.f;
    const glm::vec3 v = Throw(DragFor(speed), 20);
    EXPECT_NEAR(v.x, 0.f, 1e-3f);
    EXPECT_NEAR(v.y, speed, 0.02f);
    EXPECT_NEAR(v.z, 0.f, 1e-4f);
    const glm::vec3 spin = player->GetShurikenRigid()->angularVelocity();
    EXPECT_NEAR(spin.x, 0.f, 1e-4f);
    EXPECT_NEAR(spin.y, 0.f, 1e-4f);
    EXPECT_LE(spin.z, -20.f);
    EXPECT_GE(spin.z, -30.f);
    EXPECT_EQ(GameReport::Counters().throws, 1);
}

TEST_F(ThrowSession, AFastThrowFreesTheChefASlowOneKeepsHimAttached) {
    struct Case {
        float speed;
        bool freed;
    };
    for (const Case c : {Case{2.f, false}, Case{5.f, true}, Case{2.f, false}}) {
        SCOPED_TRACE(c.speed);
        const glm::vec3 v = Throw(DragFor(c.speed), 12);
        EXPECT_NEAR(glm::length(v), c.speed, 0.03f);
        EXPECT_EQ(chef->IsAttached(), !c.freed);
        game.Frames(20);
    }
}

TEST_F(ThrowSession, TheDragIsCappedAtMaxMagnitude) {
    const glm::vec3 v = Throw(DragFor(player->maxMagnitude * 3.f), 10);
    EXPECT_NEAR(glm::length(v), player->maxMagnitude, 0.02f);
    EXPECT_FALSE(chef->IsAttached());
}

// A chef freed high in the air falls with his free anchor and comes to rest on the shuriken's
// floor, as the resting shuriken does, instead of hanging where he was let go.
TEST_F(ThrowSession, AChefFreedInTheAirFallsToTheFloorTheShurikenRestsOn) {
    constexpr float kShurikenFloorTop = 3.f;  // "Shuriken Floor" in the gameplay scene
    Throw(DragFor(12.f), 8);
    game.Frames(25);
    ASSERT_GT(player->GetShurikenRigid()->position().y, kShurikenFloorTop + 4.f)
        << "the shuriken flies high";

    // Catch the chef again in flight and let him go with a fast sideways drag.
    game.pointer().Press(kPressX, kPressY);
    const float dx = DragFor(6.f);
    for (int i = 1; i <= 15; ++i) {
        game.Frames(1);
        game.pointer().Move(kPressX + dx * static_cast<float>(i) / 15.f, kPressY);
    }
    game.Frames(1);
    game.pointer().Release(kPressX + dx, kPressY);
    game.Frames(1);
    ASSERT_FALSE(chef->IsAttached());
    platform::RigidBody* freeBody = chef->ragdollFreeMoveRigid.get();
    ASSERT_NE(freeBody, nullptr);
    const float letGoY = freeBody->position().y;
    ASSERT_GT(letGoY, kShurikenFloorTop + 4.f) << "let go high in the air";

    game.Frames(240);
    EXPECT_FALSE(chef->IsAttached());
    const float anchorY = chef->stabilizer->position().y;
    EXPECT_GE(anchorY, kShurikenFloorTop) << "let go at y " << letGoY;
    EXPECT_LT(anchorY, kShurikenFloorTop + 0.5f) << "let go at y " << letGoY;
    EXPECT_LT(glm::length(freeBody->velocity()), 0.1f) << "he lies still";
    for (const auto& body : chef->RagdollBodies())
        EXPECT_GT(body->position().y, -0.5f) << body->name() << " hangs above the shredder";
}
