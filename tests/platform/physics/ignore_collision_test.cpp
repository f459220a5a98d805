// Ignored collider pairs: no response and no reports between them, while both still meet
// everything else; the ignore can be lifted again.
#include "platform/physics/layer_collision_rules.h"
#include "tests/platform/physics/physics_fixture.h"

namespace physics_test {
namespace {

// Heights used by the tests below: the floor's top is 0.5, so the box rests at 1 with its top at
// 1.5. The ball rests at 0.5 + 0.25 = 0.75 on the floor and at 1.5 + 0.25 = 1.75 on the box. A
// bound of 1.6 tells the two apart.
class IgnoreCollision : public PhysicsFixture {
protected:
    // A ball dropped onto a box lying on the floor.
    void SetUp() override {
        // An override replaces the inherited SetUp, so the base has to be called by hand, and
        // first, before objects are created.
        PhysicsFixture::SetUp();
        Floor();
        SceneObject& box = Object("Box", {0, 1.0f, 0});
        boxBody = &box.AddComponent<RigidBody>();
        boxCollider = &AddBox(box, {1, 1, 1});
        boxProbe = &Probe(box);
        SceneObject& ball = Object("Ball", {0, 3.f, 0});
        ballBody = &ball.AddComponent<RigidBody>();
        ballCollider = &AddSphere(ball, 0.25f);
        ballProbe = &Probe(ball);
    }
    // Plain pointers to components that the scene owns. They dangle once a test destroys the
    // object behind them.
    RigidBody *boxBody = nullptr, *ballBody = nullptr;
    BoxCollider* boxCollider = nullptr;
    SphereCollider* ballCollider = nullptr;
    ContactProbe *boxProbe = nullptr, *ballProbe = nullptr;
};

}  // namespace

TEST_F(IgnoreCollision, AnIgnoredPairPassesThroughWithoutReportsAndStillMeetsTheRest) {
    physics.IgnoreCollision(*ballCollider, *boxCollider);
    EXPECT_TRUE(physics.GetIgnoreCollision(*boxCollider, *ballCollider)) << "either order";
    Run(120);
    // At 0.75 the ball sits inside the box, which fills y = 0.5 to 1.5. That is possible when no
    // response is computed for the pair.
    EXPECT_NEAR(ballBody->transform().position().y, 0.75f, 0.05f)
        << "the ball fell through the box onto the floor";
    EXPECT_NEAR(boxBody->transform().position().y, 1.0f, 0.05f) << "the box was not pushed";
    // These loops pass on empty lists as well, so the check for a floor contact further down is
    // needed to show that reporting works at all.
    for (const auto& hit : ballProbe->collisions) EXPECT_NE(hit.other, "Box");
    for (const auto& hit : boxProbe->collisions) EXPECT_NE(hit.other, "Ball");
    EXPECT_FALSE(ballProbe->collisions.empty()) << "it still lands on the floor";
}

TEST_F(IgnoreCollision, ATriggerOfAnIgnoredPairReportsNothingEvenWhenPassedFast) {
    ballCollider->SetTrigger(true);
    ballBody->SetUseGravity(false);
    ballBody->transform().SetPosition({-6, 1, 0});
    physics.IgnoreCollision(*ballCollider, *boxCollider);
    // Lets the body take over the new position while it is at rest, before it gets its speed.
    Run(1);
    // From x = -6 the next poses are 4, 14 and 24, while the box covers -0.5 to 0.5, so the first
    // step jumps right across it.
    ballBody->SetVelocity({600, 0, 0});  // 10 m per step: only a sweep can see the box
    Run(3);
    EXPECT_TRUE(ballProbe->triggers.empty());
    EXPECT_TRUE(boxProbe->triggers.empty());
}

TEST_F(IgnoreCollision, LiftingTheIgnoreMakesThemCollideAgain) {
    physics.IgnoreCollision(*ballCollider, *boxCollider);
    // The last argument defaults to true; false removes the pair again.
    physics.IgnoreCollision(*ballCollider, *boxCollider, false);
    EXPECT_FALSE(physics.GetIgnoreCollision(*ballCollider, *boxCollider));
    Run(120);
    EXPECT_GT(ballBody->transform().position().y, 1.6f) << "the ball rests on the box";
}

TEST_F(IgnoreCollision, IgnoringTwoColliderTouchingNowSeparatesThemAtOnce) {
    // Slightly lower than the resting height of 1.75, so the ball touches the box from the start
    // and settles there.
    ballBody->transform().SetPosition({0, 1.7f, 0});
    Run(60);
    ASSERT_GT(ballBody->transform().position().y, 1.6f) << "resting on the box";
    // The contact already exists here, so the call has to end it and set a resting ball in motion,
    // not just filter out pairs that meet later.
    physics.IgnoreCollision(*boxCollider, *ballCollider);
    Run(60);
    EXPECT_NEAR(ballBody->transform().position().y, 0.75f, 0.05f);
}

TEST_F(IgnoreCollision, ADestroyedColliderLeavesNoIgnoredPairBehind) {
    physics.IgnoreCollision(*ballCollider, *boxCollider);
    // Leaves ballBody, ballCollider and ballProbe dangling. A new collider may also be given the
    // freed address, in which case a leftover pair kept by address would wrongly match it.
    world.DestroyImmediate(&ballBody->sceneObject());
    SceneObject& ball = Object("Ball 2", {0, 3.f, 0});
    ball.AddComponent<RigidBody>();
    SphereCollider& second = AddSphere(ball, 0.25f);
    EXPECT_FALSE(physics.GetIgnoreCollision(second, *boxCollider));
    Run(120);
    EXPECT_GT(ball.transform().position().y, 1.6f) << "a new ball is not ignored";
}

// A limb hanging from a kinematic anchor that moves at `speed`: how far its socket trails.
float TrailAt(PhysicsFixture& f, World& world, float correction, float speed) {
    SceneObject& anchor = world.CreateObject("Anchor");
    anchor.transform().SetPosition({0, 5, 0});
    auto& arb = anchor.AddComponent<RigidBody>();
    arb.SetKinematic(true);
    SceneObject& limb = world.CreateObject("Limb");
    limb.transform().SetPosition({0, 4.5f, 0});
    limb.AddComponent<RigidBody>();
    limb.AddComponent<BoxCollider>().SetSize({0.2f, 1.f, 0.2f});
    auto& j = limb.AddComponent<CharacterJoint>();
    // The socket starts at 4.5 + 0.5 = 5, exactly on the anchor, so the measured trail begins at
    // zero.
    j.anchor = {0, 0.5f, 0};
    j.connectedBody = &arb;
    j.errorCorrection = correction;
    float worst = 0.f;
    for (int i = 0; i < 90; ++i) {
        world.RunFrame(1.0 / 60.0);
        // After the step, before the anchor is moved again.
        worst = std::max(worst, glm::distance(limb.transform().TransformPoint(j.anchor),
                                              anchor.transform().position()));
        // At 12 m/s this is 0.2 m per frame, set as a jump after the measurement.
        anchor.transform().SetPosition(anchor.transform().position() +
                                       glm::vec3(speed / 60.f, 0, 0));
    }
    (void)f;
    return worst;
}

TEST_F(IgnoreCollision, JointErrorCorrectionKeepsABodyOnAFastKinematicAnchor) {
    // With a fifth of the gap corrected per step, the gap grows until that fifth balances the 0.2
    // m of motion, at around 1 m. With full correction it closes within the step. The second call
    // adds its own pair to the same world, after the first anchor has moved 18 m away.
    const float soft = TrailAt(*this, world, 0.2f, 12.f);
    const float firm = TrailAt(*this, world, 1.f, 12.f);
    EXPECT_GT(soft, 0.6f) << "the default trails by about v dt / 0.2";
    EXPECT_LT(firm, 0.05f) << "full correction keeps the socket on the anchor after each step";
}

}  // namespace physics_test

namespace physics_test {

TEST_F(IgnoreCollision, AnIgnoredPairStaysIgnoredAfterABodyTurnsKinematicAndBack) {
    physics.IgnoreCollision(*ballCollider, *boxCollider);
    // A single step puts the pair into the engine while the ball is still high above the box. The
    // passage through the box thus happens after both rebuilds below.
    Run(1);
    // Turning kinematic rebuilds the body in the engine: the ignore must hold for the new one.
    ballBody->SetKinematic(true);
    ballBody->SetKinematic(false);
    Run(120);
    EXPECT_NEAR(ballBody->transform().position().y, 0.75f, 0.05f);
    for (const auto& hit : ballProbe->collisions) EXPECT_NE(hit.other, "Box");
}

}  // namespace physics_test

namespace physics_test {

TEST_F(IgnoreCollision, IgnoredLayersPassThroughEachOtherAndKeepTheirOtherPairs) {
    ballBody->sceneObject().SetLayer(8);
    boxBody->sceneObject().SetLayer(10);
    // One call covers both orders of the pair, as the swapped query shows. Layer 0, where the
    // floor lies, stays outside the rule, so both bodies still land.
    physics.IgnoreLayerCollision(8, 10);
    EXPECT_TRUE(physics.GetIgnoreLayerCollision(10, 8));
    EXPECT_FALSE(physics.GetIgnoreLayerCollision(8, 0));
    Run(120);
    EXPECT_NEAR(ballBody->transform().position().y, 0.75f, 0.05f)
        << "through the box, onto the floor (layer 0)";
    for (const auto& hit : ballProbe->collisions) EXPECT_NE(hit.other, "Box");
}

TEST_F(IgnoreCollision, LayerRulesFromContentHoldWhileTheComponentIsEnabled) {
    ballBody->sceneObject().SetLayer(8);
    boxBody->sceneObject().SetLayer(10);
    SceneObject& rules = Object("Rules", {0, 0, 0});
    auto& r = rules.AddComponent<LayerCollisionRules>();
    r.ignore = {{8, 10}};
    // The component was enabled with an empty list when it was added. Switching it off and on
    // makes it apply the list assigned since then.
    r.SetEnabled(false);
    r.SetEnabled(true);
    EXPECT_TRUE(physics.GetIgnoreLayerCollision(8, 10));
    r.SetEnabled(false);
    EXPECT_FALSE(physics.GetIgnoreLayerCollision(8, 10)) << "lifted with the component";
    Run(120);
    EXPECT_GT(ballBody->transform().position().y, 1.6f) << "so the ball rests on the box";
}

TEST_F(IgnoreCollision, LayersOutsideTheRangeAreReportedAndIgnored) {
    physics.IgnoreLayerCollision(3, 32);
    physics.IgnoreLayerCollision(-1, 3);
    // One call breaks the upper bound and the other the lower, each with a valid partner. The
    // count is taken before the query below, so it covers those two calls.
    EXPECT_EQ(log.Count(LogLevel::Error, "layers are 0..31"), 2);
    EXPECT_FALSE(physics.GetIgnoreLayerCollision(3, 32));
}

}  // namespace physics_test
