// CameraController: the damped follow at the offset captured at start, on scaled time; one
// shake at a time (a second shake in the same frame completes the first), a strength of 0
// shaking by nothing. ShurikenPhysics: a wall hit at two contacts gives one puff at the first,
// one sound and one vibration; anything not tagged "Wall" gives none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/camera/camera_controller.h"
#include "game/camera/shuriken_physics.h"
#include "game/flow/game_report.h"
#include "haptics/haptic_feedback_controller.h"
#include "platform/android/recording_java_bridge.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "tests/game/flow/play_world.h"
#include "tests/support/expect_vec.h"

using namespace platform;

namespace {

using testsupport::ExpectNear;

// Steps a PlayWorld frame by frame and checks what the camera and the shuriken do to things a
// player would notice: positions, tweens, sounds, pooled puffs and vibrations. The camera tests
// start from a rig resting at kRest, 20 units behind its target, and measure sway as distance from
// that place, so the target has to stay still while a shake is measured. The wall tests bypass the
// physics step: they build a Collision by hand, pass it to onCollisionContact and read the results
// at once, without running a frame.
constexpr glm::vec3 kRest{0.f, 6.f, -20.f};

class CameraTest : public gametest::PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        target = &world->CreateObject("Shuriken").transform();
        target->SetPosition({0.f, 6.f, 0.f});
        SceneObject& rig = world->CreateObject("Cameras");
        rig.transform().SetPosition(kRest);
        // Kept inactive until its fields are set, so that the controller starts with its target in
        // place. The frame after activation captures the offset: (0, 6, -20) minus (0, 6, 0) gives
        // (0, 0, -20).
        rig.SetActive(false);
        cam = &rig.AddComponent<CameraController>();
        cam->targetTransform = target;
        cam->shakeDuration = 0.2f;
        cam->shakeStrength = 0.3f;
        rig.SetActive(true);
        Frame();
        ASSERT_EQ(cam->GetOffset(), glm::vec3(0.f, 0.f, -20.f));
    }
    Transform& own() { return cam->transform(); }
    // Largest distance from the rest place over the next `frames` frames.
    float LargestSwayOver(int frames) {
        float most = 0.f;
        for (int i = 0; i < frames; ++i) {
            // The frame runs before the measurement, so the place held before the first frame is
            // not sampled.
            Frame();
            most = std::max(most, glm::distance(own().position(), kRest));
        }
        return most;
    }

    Transform* target = nullptr;
    CameraController* cam = nullptr;
};

TEST_F(CameraTest, FollowsTheTargetSoftlyOnScaledTime) {
    target->SetPosition({4.f, 6.f, 0.f});
    Frame();
    const float x = own().position().x;
    EXPECT_GT(x, 0.f);
    EXPECT_LT(x, 4.f) << "damped, not a jump";
    EXPECT_NEAR(own().position().z, -20.f, 1e-5f);

    world->clock().SetTimeScale(0.f);
    Frames(10);
    // Compared exactly rather than nearly, so even a tiny step of the damping at time scale 0
    // would fail.
    EXPECT_EQ(own().position().x, x) << "frozen time, frozen camera";

    world->clock().SetTimeScale(1.f);
    // 180 frames of 1/60 s are three seconds, enough for the damping to settle on x = 4 and for
    // its velocity to die away.
    Frames(180);
    ExpectNear(own().position(), {4.f, 6.f, -20.f}, 1e-3f);
    EXPECT_LT(glm::length(cam->FollowVelocity()), 1e-2f);
}

TEST_F(CameraTest, TwoShakesInOneFrameCompleteTheFirstAndRunTheSecond) {
    cam->ShakeCamera(-1.f);
    // The handle is kept in a local because ShakeTween() returns the newer shake after the second
    // call.
    const TweenHandle first = cam->ShakeTween();
    ASSERT_TRUE(first.IsActive());
    cam->ShakeCamera(-1.f);
    EXPECT_FALSE(first.IsActive()) << "completed at once";
    const TweenHandle second = cam->ShakeTween();
    ASSERT_TRUE(second.IsActive());
    EXPECT_FLOAT_EQ(second.Duration(), cam->shakeDuration);

    // Ten frames are about 0.17 s, inside the 0.2 s of the shake, so the second shake is still
    // running at each sample.
    const float sway = LargestSwayOver(10);
    EXPECT_GT(sway, 0.02f);
    // The limit is one strength, 0.3, so the completed first shake must not add its sway to the
    // second.
    EXPECT_LE(sway, cam->shakeStrength + 1e-3f);
    Frames(60);  // the shake is over; the follow eases back from where it left the camera
    EXPECT_FALSE(second.IsActive());
    ExpectNear(own().position(), kRest, 1e-3f);
}

struct ShakeCase {
    const char* name;
    float strength;
    float most;  // the largest sway allowed; the sway is above a tenth of it unless it is 0
};
void PrintTo(const ShakeCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraShake : public CameraTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(CameraShake, ShakesByItsStrengthANegativeOneMeaningTheDefault) {
    const ShakeCase& c = GetParam();
    cam->ShakeCamera(c.strength);
    EXPECT_TRUE(cam->ShakeTween().IsActive()) << "a shake runs, even of strength 0";
    // Twelve frames of 1/60 s cover the whole shakeDuration of 0.2 s.
    const float sway = LargestSwayOver(12);
    EXPECT_LE(sway, c.most + 1e-4f);
    // A strength of 0 has no lower bound to meet. For 0.05 the sway has to exceed 0.005, which
    // shows that the camera really moved.
    if (c.most > 0.f) {
        EXPECT_GT(sway, c.most * 0.1f);
    }
}

// The first case expects 0.3 because SetUp sets shakeStrength to that. The second shows that only
// a negative strength falls back to it, while 0 is taken as given.
INSTANTIATE_TEST_SUITE_P(Strengths, CameraShake,
                         ::testing::Values(ShakeCase{"NegativeUsesShakeStrength", -1.f, 0.3f},
                                           ShakeCase{"ZeroDoesNotFallBack", 0.f, 0.f},
                                           ShakeCase{"Small", 0.05f, 0.05f}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- wall hits ---

class WallHit : public gametest::PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        // Records the Java calls, so that a vibration can be counted as a line of text. The
        // binding is static and outlives the fixture's objects, which is why TearDown resets it.
        bridge = std::make_shared<RecordingJavaBridge>();
        bridge->SetStaticActivityField("org.libsdl.app.SDLActivity", "mSingleton",
                                       "Lorg/libsdl/app/SDLActivity;");
        HapticFeedbackController::SetAndroidBinding({bridge});
        SceneObject& h = world->CreateObject("-HapticFeedbackController");
        h.AddComponent<HapticFeedbackController>().RegisterCreatedInstance();
        // Two items per pool: one for the expected puff and one to reveal a second puff.
        gm = &MakeGameManager(2);
        SceneObject& s = world->CreateObject("Shuriken");
        s.SetActive(false);
        shuriken = &s.AddComponent<ShurikenPhysics>();
        shuriken->wallHitSound = Sound(Clip(2.0));
        s.SetActive(true);
        Frame();
        // The test never assigns gameManager, so the component has to find it by itself when it
        // starts.
        ASSERT_EQ(shuriken->gameManager.get(), gm);
        // Parked far from both contact points, so that an item nobody took is recognised by its
        // position.
        for (std::size_t i = 0; i < 2; ++i) PoolItem(gm->smokePfx, i)->transform().SetPosition({50.f, 50.f, 50.f});
    }
    void TearDown() override {
        HapticFeedbackController::ResetAndroidBinding();
        PlayWorld::TearDown();
    }
    [[nodiscard]] int Vibrations() const {
        return static_cast<int>(std::count_if(bridge->Calls().begin(), bridge->Calls().end(), [](const std::string& l) {
            return l.starts_with("call android.os.Vibrator.vibrate(");
        }));
    }
    // A collision with a box on an object tagged `tag`, at two contacts.
    Collision HitOn(const std::string& tag) {
        SceneObject& o = world->CreateObject("Thing");
        // An empty tag leaves the object with the tag it was created with.
        if (!tag.empty()) o.SetTag(tag);
        Collision c;
        // The collision holds only the collider's address; the object stays in the world, so the
        // address remains valid after the return.
        c.collider = &o.AddComponent<BoxCollider>();
        c.contactCount = 2;
        c.contacts[0].point = {1.f, 2.f, 3.f};
        c.contacts[0].normal = {1.f, 0.f, 0.f};
        // Differs from the first contact in both point and normal, so a puff placed or turned by
        // the wrong contact shows up.
        c.contacts[1].point = {1.f, 4.f, 3.f};
        c.contacts[1].normal = {0.f, 1.f, 0.f};
        return c;
    }

    std::shared_ptr<RecordingJavaBridge> bridge;
    GameManager* gm = nullptr;
    ShurikenPhysics* shuriken = nullptr;
};

struct HitCase {
    const char* name;
    const char* tag;
    bool wall;
};
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class WallHits : public WallHit, public ::testing::WithParamInterface<HitCase> {};

TEST_P(WallHits, OnlyAWallGivesOnePuffAtTheFirstContactASoundAndAVibration) {
    const HitCase& c = GetParam();
    // Hits and vibrations are compared as differences, so whatever was counted before this call
    // does not matter.
    const int hitsBefore = GameReport::Counters().wallHits;
    const int vibrationsBefore = Vibrations();
    shuriken->onCollisionContact(HitOn(c.tag));

    const int n = c.wall ? 1 : 0;
    EXPECT_EQ(GameReport::Counters().wallHits - hitsBefore, n);
    EXPECT_EQ(Playing(), n) << "the wall-hit sound";
    EXPECT_EQ(Vibrations() - vibrationsBefore, n);
    ParticleSystem* puff = PoolItem(gm->smokePfx, 0);
    // Holds for a wall as well: two contacts in one collision must not take a second puff.
    ExpectNear(PoolItem(gm->smokePfx, 1)->transform().position(), {50.f, 50.f, 50.f});
    if (!c.wall) {
        ExpectNear(puff->transform().position(), {50.f, 50.f, 50.f});
        EXPECT_FALSE(puff->isPlaying());
        return;
    }
    ExpectNear(puff->transform().position(), {1.f, 2.f, 3.f});
    // The puff's own y axis has to lie along the first contact's normal. The second normal is (0,
    // 1, 0), which would leave it upright.
    ExpectNear(puff->transform().rotation() * glm::vec3(0.f, 1.f, 0.f), {1.f, 0.f, 0.f});
    EXPECT_TRUE(puff->isPlaying());
}

// The last case differs from the wall tag only in the case of one letter and must not count as a
// wall.
INSTANTIATE_TEST_SUITE_P(Tags, WallHits,
                         ::testing::Values(HitCase{"Wall", "Wall", true}, HitCase{"Untagged", "", false},
                                           HitCase{"Cutter", "Cutter", false}, HitCase{"LowerCaseWall", "wall", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
