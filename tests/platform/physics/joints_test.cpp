// Ragdoll joints keep their bodies together and inside their limits.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "tests/platform/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Joints = PhysicsFixture;

// Unsigned angle from 0 to 180 degrees; neither vector may be zero. The clamp matters because
// rounding can bring the dot product of two equal directions to just above 1, where acos gives
// NaN. The callers' std::max(worst, NaN) would then return worst and hide the bad value.
float AngleDeg(const glm::vec3& a, const glm::vec3& b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.f, 1.f)));
}

// Plain pointers into the scene; the world owns the objects.
struct Limb {
    SceneObject* anchor;
    SceneObject* limb;
    RigidBody* rb;
};

// A kinematic anchor at (0, 5, 0) and a 1 m limb hanging from it.
template <class J>
Limb Hang(PhysicsFixture& f, World& world, J*& joint, bool connect = true) {
    // The type of the caller's joint pointer selects J. With connect set to false the joint gets
    // no partner, which ties it to the world.
    SceneObject& anchor = world.CreateObject("Anchor");
    anchor.transform().SetPosition({0, 5, 0});
    auto& arb = anchor.AddComponent<RigidBody>();
    arb.SetKinematic(true);
    // This sphere overlaps the top end of the limb. It does not disturb connected pairs, but an
    // unconnected limb would be pushed by it.
    anchor.AddComponent<SphereCollider>().SetRadius(0.1f);
    SceneObject& limb = world.CreateObject("Limb");
    limb.transform().SetPosition({0, 4.5f, 0});
    auto& rb = limb.AddComponent<RigidBody>();
    limb.AddComponent<BoxCollider>().SetSize({0.2f, 1.f, 0.2f});
    J& j = limb.AddComponent<J>();
    // The limb's centre is at 4.5, so its socket lies at 4.5 + 0.5 = 5, on the anchor, and the
    // joint starts without any error to correct.
    j.anchor = {0, 0.5f, 0};
    if (connect) j.connectedBody = &arb;
    joint = &j;
    return {&anchor, &limb, &rb};
}

TEST_F(Joints, CharacterJointHoldsTheLimbInsideItsSwingCone) {
    CharacterJoint* joint = nullptr;
    Limb l = Hang(*this, world, joint);
    joint->axis = {0, 1, 0};         // twist along the limb
    joint->swingAxis = {1, 0, 0};
    joint->swing1Limit = 30.f;
    joint->swing2Limit = 30.f;
    // The joint was added before its axes and limits were set; Refresh makes it take them over.
    joint->Refresh();
    Run(1);
    ASSERT_TRUE(joint->isBuilt());
    l.rb->SetVelocity({6, 0, 2});  // kick it hard sideways

    float worstGap = 0.f, worstSwing = 0.f;
    for (int i = 0; i < 180; ++i) {
        Run(1);
        const glm::vec3 socket = l.limb->transform().TransformPoint(joint->anchor);
        // The extremes over all frames are kept, so a brief slip in mid-swing counts even if the
        // limb recovers by the end.
        worstGap = std::max(worstGap, glm::distance(socket, l.anchor->transform().position()));
        worstSwing = std::max(worstSwing, AngleDeg(l.limb->transform().up(), {0, 1, 0}));
    }
    EXPECT_LT(worstGap, 0.05f) << "the limb stays on its socket";
    EXPECT_LT(worstSwing, 30.f + 6.f) << "and inside the swing cone (soft limit tolerance)";
    EXPECT_GT(worstSwing, 15.f) << "the kick did swing it";

    // Moving the kinematic anchor drags the limb along.
    l.anchor->transform().SetPosition({3, 5, 0});
    // The anchor jumps 3 m at once, so the limb is given two seconds to catch up and calm down.
    Run(120);
    EXPECT_LT(glm::distance(l.limb->transform().TransformPoint(joint->anchor), glm::vec3(3, 5, 0)), 0.05f);
}

TEST_F(Joints, HingeTurnsOnlyAboutItsAxisWithinItsLimits) {
    HingeJoint* joint = nullptr;
    Limb l = Hang(*this, world, joint);
    joint->axis = {0, 0, 1};
    joint->useLimits = true;
    joint->minLimit = -20.f;
    joint->maxLimit = 20.f;
    joint->Refresh();
    Run(1);
    ASSERT_TRUE(joint->isBuilt());
    l.rb->SetVelocity({5, 0, 0});
    l.rb->SetAngularVelocity({3, 0, 0});  // would tilt it off the hinge plane

    float lo = 0.f, hi = 0.f, worstOffAxis = 0.f;
    for (int i = 0; i < 180; ++i) {
        Run(1);
        // Both extremes start at 0, the angle at rest, so lo stays at or below 0 and hi at or
        // above it.
        lo = std::min(lo, joint->angle());
        hi = std::max(hi, joint->angle());
        // A turn about z leaves the forward direction where it is, so an angle to z is motion that
        // the hinge should have blocked.
        worstOffAxis = std::max(worstOffAxis, AngleDeg(l.limb->transform().forward(), {0, 0, 1}));
    }
    EXPECT_GT(hi - lo, 20.f) << "it swung";
    EXPECT_GE(lo, -20.f - 4.f);
    EXPECT_LE(hi, 20.f + 4.f);
    EXPECT_LT(worstOffAxis, 3.f);
    EXPECT_LT(glm::distance(l.limb->transform().TransformPoint(joint->anchor), glm::vec3(0, 5, 0)), 0.05f);
}

// With no partner the socket is held at the world point where it started, (0, 5, 0).
TEST_F(Joints, WithoutConnectedBodyTheJointPinsToTheWorld) {
    HingeJoint* joint = nullptr;
    Limb l = Hang(*this, world, joint, false);
    l.anchor->SetActive(false);  // not connected, so it would collide with the limb
    joint->axis = {0, 0, 1};
    joint->Refresh();
    l.rb->SetVelocity({3, 0, 0});
    Run(120);
    EXPECT_TRUE(joint->isBuilt());
    EXPECT_LT(glm::distance(l.limb->transform().TransformPoint(joint->anchor), glm::vec3(0, 5, 0)), 0.05f);
}

TEST_F(Joints, JointWaitsWhileItsPartnerIsAwayAndNeverPinsToTheWorldInstead) {
    CharacterJoint* joint = nullptr;
    Limb l = Hang(*this, world, joint);
    Run(2);
    ASSERT_TRUE(joint->isBuilt());
    // The joint comes apart within this call; the next line looks before any step has run.
    l.anchor->SetActive(false);
    EXPECT_FALSE(joint->isBuilt());
    Run(60);
    // One second of free fall takes the limb nearly 5 m down from 4.5, whereas a held limb would
    // stay close to its starting height.
    EXPECT_LT(l.limb->transform().position().y, 3.f) << "falls freely while its partner is away";
    // After this l.anchor dangles. The joint must tell a lost partner from one that was not set at
    // all, since the latter means a pin to the world.
    world.DestroyImmediate(l.anchor);
    Run(2);
    EXPECT_FALSE(joint->isBuilt()) << "a destroyed partner does not turn into a world pin";
}

// A body held to its plane (linear factor z = 0, spinning only about z) stays there while a
// limb hanging from it swings in every direction and code asks for motion out of the plane.
TEST_F(Joints, AxisFactorsHoldABodyInItsPlaneWhateverItsJointPulls) {
    CharacterJoint* joint = nullptr;
    Limb l = Hang(*this, world, joint);
    SceneObject& disc = *l.anchor;  // a free body now, held in its plane
    RigidBody& body = *disc.GetComponent<RigidBody>();
    body.SetKinematic(false);
    // The limb keeps its own gravity and still drags the disc down, which is allowed within the
    // plane.
    body.SetUseGravity(false);
    body.SetLinearFactor({1, 1, 0});
    body.SetAngularFactor({0, 0, 1});
    SceneObject& limb = *l.limb;
    RigidBody& limbBody = *l.rb;
    Run(1);
    ASSERT_TRUE(joint->isBuilt());

    // The factors multiply the velocity per axis: (3, 1, 4) times (1, 1, 0) gives (3, 1, 0), and
    // the spin (5, 5, 5) times (0, 0, 1) gives (0, 0, 5).
    body.SetVelocity({3, 1, 4});
    body.SetAngularVelocity({5, 5, 5});
    EXPECT_EQ(body.velocity(), glm::vec3(3, 1, 0)) << "a velocity set from code is held too";
    EXPECT_EQ(body.angularVelocity(), glm::vec3(0, 0, 5));
    limbBody.SetVelocity({0, 0, 8});  // the limb swings hard out of the plane
    float worstZ = 0.f, worstTilt = 0.f, limbSwing = 0.f;
    for (int i = 0; i < 120; ++i) {
        Run(1);
        // The limb's motion in z is the load on the constraint. If it were small, a disc that
        // stays in its plane would say little.
        limbSwing = std::max(limbSwing, std::abs(limb.transform().position().z));
        worstZ = std::max(worstZ, std::abs(body.position().z));
        worstTilt = std::max(worstTilt, AngleDeg(disc.transform().forward(), {0, 0, 1}));
    }
    EXPECT_LT(worstZ, 1e-4f) << "the disc stays in the plane z = 0";
    EXPECT_LT(worstTilt, 0.1f) << "and turns only about z";
    EXPECT_GT(limbSwing, 0.2f) << "while the limb did swing out of it";
    // Measured from the starting point (0, 5). A disc that was simply frozen would pass the two
    // limits above but fail here.
    EXPECT_GT(std::abs(body.position().x) + std::abs(body.position().y - 5.f), 0.5f) << "the disc moved in its plane";
}

}  // namespace
}  // namespace physics_test
