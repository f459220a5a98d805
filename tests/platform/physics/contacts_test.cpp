// Contact reporting: solid contacts and trigger overlaps begin once, carry points and
// normals, fast bodies do not skip thin triggers, and objects that left report nothing.
#include <cmath>

#include "tests/platform/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Contacts = PhysicsFixture;

// The box drops 2 m, from y = 3 to its resting height of 1, and each side's probe records the
// landing from its own point of view.
TEST_F(Contacts, FallingBoxLandsWithOneCollisionBeginOnEachSide) {
    SceneObject& floor = Floor();
    ContactProbe& floorProbe = Probe(floor);
    SceneObject& box = Object("Box", {0, 3, 0});
    auto& rb = box.AddComponent<RigidBody>();
    AddBox(box, {1, 1, 1});
    ContactProbe& boxProbe = Probe(box);

    Run(240);  // lands, settles and falls asleep

    ASSERT_EQ(boxProbe.collisions.size(), 1u);
    const ContactProbe::Hit& hit = boxProbe.collisions[0];
    EXPECT_EQ(hit.other, "Floor");
    // The floor has a collider but no RigidBody, so there is no other body to name.
    EXPECT_EQ(hit.otherBody, nullptr);
    ASSERT_GE(hit.contacts.size(), 1u);
    for (const ContactPoint& p : hit.contacts) {
        EXPECT_NEAR(p.normal.y, 1.f, 1e-3f) << "normal points from the floor to the box";
        EXPECT_NEAR(p.point.y, 0.5f, 0.05f) << "point lies on the floor's surface";
        EXPECT_EQ(p.otherCollider, floor.GetComponent<Collider>());
    }
    // Fell about 2 m: 6.3 to 7 m/s downwards at the step the contact began, so the floor
    // approaches at that speed upwards.
    EXPECT_GT(hit.relativeVelocity.y, 6.f);
    EXPECT_LT(hit.relativeVelocity.y, 7.1f);
    EXPECT_NEAR(hit.relativeVelocity.x, 0.f, 1e-4f);

    // The same contact seen from the floor. Relative velocity is the other side's minus one's own:
    // 0 - (-6.3) = 6.3 for the box and -6.3 for the floor. The normal flips in the same way.
    ASSERT_EQ(floorProbe.collisions.size(), 1u);
    EXPECT_EQ(floorProbe.collisions[0].other, "Box");
    EXPECT_EQ(floorProbe.collisions[0].otherBody, &rb);
    EXPECT_NEAR(floorProbe.collisions[0].contacts.at(0).normal.y, -1.f, 1e-3f);
    EXPECT_NEAR(floorProbe.collisions[0].relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);

    EXPECT_TRUE(boxProbe.triggers.empty());
    EXPECT_NEAR(box.transform().position().y, 1.f, 0.02f);
    // Exact equality, since the transform is a copy of the body's pose and not a second
    // calculation.
    EXPECT_EQ(box.transform().position(), rb.position()) << "dynamic body drives its transform";
    EXPECT_TRUE(rb.IsSleeping());
}

// The zone spans y = 1.5 to 2.5 and the ball starts above it at 4. The overlap lasts for several
// steps, yet a single begin is expected on each side.
TEST_F(Contacts, TriggerReportsOneBeginAndLetsTheBodyThrough) {
    Floor();
    SceneObject& zone = Object("Zone", {0, 2, 0});
    AddBox(zone, {4, 1, 4}, true);
    ContactProbe& zoneProbe = Probe(zone);
    SceneObject& ball = Object("Ball", {0, 4, 0});
    ball.AddComponent<RigidBody>();
    AddSphere(ball, 0.25f);
    ContactProbe& ballProbe = Probe(ball);

    Run(180);

    ASSERT_EQ(zoneProbe.triggers.size(), 1u);
    EXPECT_EQ(zoneProbe.triggers[0].other, "Ball");
    EXPECT_TRUE(zoneProbe.collisions.empty());
    ASSERT_EQ(ballProbe.triggers.size(), 1u);
    EXPECT_EQ(ballProbe.triggers[0].other, "Zone");
    ASSERT_EQ(ballProbe.collisions.size(), 1u) << "the ball passed the trigger and landed";
    EXPECT_EQ(ballProbe.collisions[0].other, "Floor");
    // Floor top 0.5 plus radius 0.25. The ball's top is then at 1.0, clear below the zone, so it
    // went right through.
    EXPECT_NEAR(ball.transform().position().y, 0.75f, 0.02f);
}

// Which pairs report: kinematic bodies touch triggers but not static solids.
struct PairCase {
    const char* name;
    bool moverKinematic;
    bool targetTrigger;
    int triggers, collisions;
};
inline void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class PairKinds : public PhysicsFixture, public ::testing::WithParamInterface<PairCase> {};

// Both kinds of mover travel at the same pace: 3 m/s is 0.05 m per step, the same as the distance
// set by hand. The mover's half size is 0.25 and the target's face is at -0.5, so they meet at x =
// -0.75, after about 45 of the 120 steps.
TEST_P(PairKinds, ReportAsTheBodyKindsAllow) {
    const PairCase& pc = GetParam();
    SceneObject& target = Object("Target", {0, 0, 0});
    AddBox(target, {1, 1, 1}, pc.targetTrigger);
    ContactProbe& targetProbe = Probe(target);
    SceneObject& mover = Object("Mover", {-3, 0, 0});
    auto& rb = mover.AddComponent<RigidBody>();
    rb.SetKinematic(pc.moverKinematic);
    rb.SetUseGravity(false);
    if (!pc.moverKinematic) rb.SetVelocity({3, 0, 0});
    AddBox(mover, {0.5f, 0.5f, 0.5f});
    Probe(mover);

    for (int i = 0; i < 120; ++i) {
        if (pc.moverKinematic) mover.transform().SetPosition({-3.f + 0.05f * static_cast<float>(i), 0, 0});
        Run(1);
    }
    EXPECT_EQ(static_cast<int>(targetProbe.triggers.size()), pc.triggers);
    EXPECT_EQ(static_cast<int>(targetProbe.collisions.size()), pc.collisions);
    if (pc.moverKinematic) {
        // The last position set is -3 + 0.05 * 119 = 2.95, well beyond the target.
        EXPECT_GT(mover.transform().position().x, 2.5f) << "nothing stops a kinematic body";
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, PairKinds,
                         ::testing::Values(PairCase{"KinematicThroughTrigger", true, true, 1, 0},
                                           PairCase{"KinematicThroughStaticSolid", true, false, 0, 0},
                                           PairCase{"DynamicIntoStaticSolid", false, false, 0, 1},
                                           PairCase{"DynamicThroughTrigger", false, true, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 5 cm ball at 120 m/s moves 2 m per step: a 2 cm trigger lies between two of its poses.
class FastBody : public PhysicsFixture, public ::testing::WithParamInterface<bool> {};

// From x = 0 the ball's poses are 2, 4, 6 and so on. The gate at 5 and the wall at 11 both lie
// midway between two poses, with far more clearance than the radius of 0.05, so a check of the
// poses alone sees neither.
TEST_P(FastBody, ThinTriggerIsNotSkippedAndThinWallNotTunnelled) {
    const bool continuous = GetParam();
    SceneObject& gate = Object("Gate", {5, 0, 0});
    AddBox(gate, {0.02f, 2, 2}, true);
    ContactProbe& gateProbe = Probe(gate);
    SceneObject& wall = Object("Wall", {11, 0, 0});
    AddBox(wall, {0.05f, 2, 2});
    SceneObject& shot = Object("Shot", {0, 0, 0});
    auto& rb = shot.AddComponent<RigidBody>();
    rb.SetUseGravity(false);
    // Set before the first step, as the ball passes the gate in the third one.
    rb.SetContinuousCollision(continuous);
    rb.SetVelocity({120, 0, 0});
    AddSphere(shot, 0.05f);
    ContactProbe& shotProbe = Probe(shot);

    Run(20);

    if (continuous) {
        ASSERT_EQ(gateProbe.triggers.size(), 1u);
        EXPECT_EQ(gateProbe.triggers[0].other, "Shot");
        ASSERT_EQ(shotProbe.triggers.size(), 1u);
        EXPECT_LT(shot.transform().position().x, 11.f) << "stopped by the wall";
        EXPECT_EQ(shotProbe.collisions.size(), 1u);
    } else {
        // The control shows the setup really skips both without continuous detection.
        EXPECT_TRUE(gateProbe.triggers.empty());
        // With nothing in its way the ball covers 20 * 2 = 40 m.
        EXPECT_GT(shot.transform().position().x, 11.f);
    }
}

// Bool() supplies false and true, so the detecting run and its control stay in one test body.
INSTANTIATE_TEST_SUITE_P(Physics, FastBody, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Continuous" : "Discrete"; });

TEST_F(Contacts, DisabledColliderTakesPartInNothing) {
    SceneObject& floor = Floor();
    auto* floorCollider = floor.GetComponent<BoxCollider>();
    ContactProbe& floorProbe = Probe(floor);
    SceneObject& box = Object("Box", {0, 2, 0});
    box.AddComponent<RigidBody>();
    AddBox(box, {1, 1, 1});
    // Switched off before the first step, so no contact with the floor can have begun yet.
    floorCollider->SetEnabled(false);

    Run(60);
    EXPECT_LT(box.transform().position().y, 0.f) << "fell through the disabled floor";
    EXPECT_TRUE(floorProbe.collisions.empty());
    EXPECT_FALSE(floorCollider->isInWorld());
    // The ray may well hit the fallen box, so a hit as such is allowed, just not one on the floor.
    // The && keeps the second cast from being dereferenced when the first is empty.
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, {0, -1, 0}, 20).has_value() &&
                 physics.Raycast({0, 10, 0}, {0, -1, 0}, 20)->collider == floorCollider);

    // Enabled again it is solid again.
    floorCollider->SetEnabled(true);
    // Moving a body keeps its velocity, so the speed gathered in the fall has to be cleared
    // separately. Otherwise the box would strike the floor at its old speed.
    box.GetComponent<RigidBody>()->SetPosition({0, 2, 0});
    box.GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
    Run(120);
    EXPECT_NEAR(box.transform().position().y, 1.f, 0.02f);
    // One in total: the first fall added none and the second added this one.
    EXPECT_EQ(floorProbe.collisions.size(), 1u);
}

TEST_F(Contacts, DeactivatedObjectLeavesAtOnceAndReportsNothing) {
    SceneObject& floor = Floor();
    ContactProbe& floorProbe = Probe(floor);
    SceneObject& ball = Object("Ball", {0, 1.5f, 0});
    ball.AddComponent<RigidBody>();
    AddSphere(ball, 0.25f);
    ContactProbe& ballProbe = Probe(ball);
    // Ten steps lower the ball by about 0.15 m, from 1.5 to some 1.35. It is still well above its
    // resting height of 0.75 when it is switched off, so a landing is yet to come.
    Run(10);
    const int before = physics.objectCount();
    const glm::vec3 at = ball.transform().position();

    ball.SetActive(false);
    EXPECT_EQ(physics.objectCount(), before - 1) << "left the physics world without waiting for a step";
    Run(120);
    EXPECT_TRUE(floorProbe.collisions.empty());
    EXPECT_TRUE(ballProbe.collisions.empty());
    EXPECT_EQ(ball.transform().position(), at) << "an inactive body does not move";

    ball.SetActive(true);  // back in the world, from where it was
    Run(120);
    // The probe has counted since the start, so this single begin belongs to the time after
    // reactivation.
    EXPECT_EQ(floorProbe.collisions.size(), 1u);
}

// A ball passes a trigger just above the floor and lands, all inside one frame of 8 steps.
// Destroying it from the trigger hook must silence the landing that follows in that frame.
class DestroyInHook : public PhysicsFixture, public ::testing::WithParamInterface<bool> {};

// The zone spans y = 0.9 to 1.0 and the ball's lower edge starts at 1.1. At 8 m/s it moves over
// 0.13 m per step, so it enters the zone in the first step and reaches the floor around the fifth,
// with both inside the 8.
TEST_P(DestroyInHook, NoContactAfterTheDestroyRequest) {
    const bool destroy = GetParam();
    SceneObject& floor = Floor();
    ContactProbe& floorProbe = Probe(floor);
    SceneObject& zone = Object("Zone", {0, 0.95f, 0});
    AddBox(zone, {4, 0.1f, 4}, true);
    ContactProbe& zoneProbe = Probe(zone);
    SceneObject& ball = Object("Ball", {0, 1.2f, 0});
    auto& rb = ball.AddComponent<RigidBody>();
    AddSphere(ball, 0.1f);
    rb.SetVelocity({0, -8, 0});
    // Turns false once the object is destroyed, so it can be tested when the plain reference ball
    // may already be dangling.
    Ref<SceneObject> ballRef(&ball);
    // Destroy is a request carried out later, and the remaining steps of the frame still follow
    // it. That leaves a gap in which the ball could report its landing.
    if (destroy) zoneProbe.onTrigger = [&](Collider& other) { world.Destroy(&other.sceneObject()); };

    world.RunFrame(8.0 / 60.0);

    ASSERT_EQ(zoneProbe.triggers.size(), 1u);
    EXPECT_EQ(floorProbe.collisions.size(), destroy ? 0u : 1u);
    EXPECT_EQ(static_cast<bool>(ballRef), !destroy);
    Run(30);
    // Later frames change nothing: a destroyed ball sends no late report, and a resting one does
    // not begin its contact again.
    EXPECT_EQ(floorProbe.collisions.size(), destroy ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Physics, DestroyInHook, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Destroyed" : "Kept"; });

TEST_F(Contacts, DestroyedBetweenFramesReportsNothingAndLeavesAtFrameEnd) {
    SceneObject& floor = Floor();
    ContactProbe& floorProbe = Probe(floor);
    SceneObject& ball = Object("Ball", {0, 0.9f, 0});
    auto& rb = ball.AddComponent<RigidBody>();
    AddSphere(ball, 0.25f);
    rb.SetVelocity({0, -3, 0});
    const int before = physics.objectCount();
    Run(1);
    // Requested between two frames, so the object leaves during the next one. After that Run
    // neither ball nor rb may be used.
    world.Destroy(&ball);
    Run(1);  // it would land in this frame's step
    EXPECT_TRUE(floorProbe.collisions.empty());
    EXPECT_EQ(physics.objectCount(), before - 1);
}

TEST_F(Contacts, HookThatThrowsIsLoggedAndOthersStillRun) {
    Floor();
    SceneObject& box = Object("Box", {0, 1.2f, 0});
    box.AddComponent<RigidBody>();
    AddBox(box, {1, 1, 1});
    // Two probes on one object receive the same contact. The first one's exception must neither
    // stop the second nor escape from Run.
    ContactProbe& first = Probe(box);
    ContactProbe& second = Probe(box);
    first.onCollision = [](const Collision&) { throw std::runtime_error("boom"); };
    Run(60);
    // The hit is recorded even though the hook threw.
    EXPECT_EQ(first.collisions.size(), 1u);
    EXPECT_EQ(second.collisions.size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, "boom"), 1);
}

}  // namespace
}  // namespace physics_test
