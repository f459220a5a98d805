// Bodies and colliders: kinematic and dynamic motion, compound bodies, bad shapes,
// raycasts, content registration and determinism.
#include <cstring>
#include <memory>

#include "platform/physics/physics_module.h"
#include "platform/reflect/module.h"
#include "tests/platform/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Bodies = PhysicsFixture;
// Equals the step that one Run(1) advances, so an expected distance is velocity times steps times
// kDt: 2 m/s over 30 steps gives 2 * 30 / 60 = 1 m.
constexpr float kDt = 1.f / 60.f;

// The pusher's right face starts at x = -2.5 and the crate's left face at -0.5, so at 0.05 m per
// frame they meet after about 40 of the 90 frames. The pusher ends at x = 1.5, which puts the
// crate near 2.5, well past the 0.5 asked for.
TEST_F(Bodies, KinematicFollowsItsTransformAndPushesDynamicBodies) {
    Floor();
    SceneObject& pusher = Object("Pusher", {-3, 1.f, 0});
    auto& rb = pusher.AddComponent<RigidBody>();
    rb.SetKinematic(true);
    AddBox(pusher, {1, 1, 1});
    SceneObject& crate = Object("Crate", {0, 1.f, 0});
    crate.AddComponent<RigidBody>();
    AddBox(crate, {1, 1, 1});
    // Lets the crate settle before the pusher starts, so that its later shift in x comes from the
    // push.
    Run(30);

    for (int i = 0; i < 90; ++i) {
        // Worked out from i instead of summed up, then compared with exact equality: the pose has
        // to reach the engine without being integrated or rounded on the way.
        pusher.transform().SetPosition({-3.f + 0.05f * static_cast<float>(i + 1), 1.f, 0});
        Run(1);
        ASSERT_EQ(rb.position(), pusher.transform().position()) << "engine pose follows the transform, frame " << i;
    }
    EXPECT_EQ(rb.velocity(), glm::vec3(0.f)) << "a kinematic body reports no velocity from its motion";
    EXPECT_GT(crate.transform().position().x, 0.5f) << "pushed along";
}

TEST_F(Bodies, KinematicPieceMadeDynamicMidFlightKeepsPoseAndTakesTheSetVelocity) {
    // A thrown "fruit" carrying a kinematic "piece" on a child object.
    SceneObject& fruit = Object("Fruit", {0, 5, 0});
    auto& fruitRb = fruit.AddComponent<RigidBody>();
    fruitRb.SetUseGravity(false);
    // A trigger gives no solid response, so the fruit's own shape cannot push the piece out of
    // place.
    AddSphere(fruit, 0.3f, true);
    SceneObject& piece = Object("Piece", {0, 5, 0}, &fruit.transform());
    piece.transform().SetLocalPosition({0.5f, 0, 0});
    auto& pieceRb = piece.AddComponent<RigidBody>();
    pieceRb.SetKinematic(true);
    AddBox(piece, {0.2f, 0.2f, 0.2f});
    fruitRb.SetVelocity({2, 0, 0});
    Run(30);
    EXPECT_NEAR(piece.transform().position().x, 0.5f + 2 * 30 * kDt, 1e-3f) << "rides with its parent";
    // The kinematic body takes its pose from the transform before the step, and the parent moves
    // that transform once the step is done. The lag is one step of travel, 2 / 60 = 0.033 m, plus
    // 1% of slack.
    EXPECT_LT(glm::distance(pieceRb.position(), piece.transform().position()), 2 * kDt * 1.01f)
        << "the engine pose is at most the step its parent has just made behind";

    pieceRb.SetVelocity({0, 0, -3});
    EXPECT_EQ(pieceRb.velocity(), glm::vec3(0, 0, -3)) << "kept while kinematic";
    // Detached before it turns dynamic, so the fruit's 2 m/s no longer carries it. Were it still a
    // child, x would shift by 2 * kDt = 0.033 m in the next step, far beyond the 1e-4 allowed
    // below.
    piece.transform().SetParent(nullptr, true);
    const glm::vec3 start = piece.transform().position();
    pieceRb.SetKinematic(false);
    EXPECT_EQ(pieceRb.velocity(), glm::vec3(0, 0, -3)) << "takes effect at once";
    Run(1);
    const glm::vec3 p = piece.transform().position();
    EXPECT_NEAR(p.x, start.x, 1e-4f);
    // One step at -3 m/s is 0.05 m. The velocity set while kinematic is what moves the piece, with
    // nothing added from its former parent.
    EXPECT_NEAR(p.z, start.z - 3 * kDt, 1e-4f);
    EXPECT_LT(p.y, start.y) << "gravity acts now";

    // And back: kinematic stops it where it is.
    pieceRb.SetKinematic(true);
    // Read after the switch and compared exactly, so even one more step of the earlier fall would
    // fail here.
    const glm::vec3 held = piece.transform().position();
    Run(10);
    EXPECT_EQ(piece.transform().position(), held);
    EXPECT_EQ(pieceRb.velocity(), glm::vec3(0.f));
}

// Two directions of control: a changed transform is taken over by the body in the next step, while
// a pose set on the body reaches the transform without a step.
TEST_F(Bodies, MovingADynamicBodysTransformTeleportsItKeepingItsVelocity) {
    SceneObject& ball = Object("Ball", {0, 0, 0});
    auto& rb = ball.AddComponent<RigidBody>();
    rb.SetUseGravity(false);
    AddSphere(ball, 0.5f);
    rb.SetVelocity({1, 0, 0});
    Run(10);
    ball.transform().SetPosition({0, 10, 0});
    Run(1);
    EXPECT_NEAR(rb.position().y, 10.f, 1e-5f);
    // Ten steps had brought x to 1/6. The teleport puts it back to 0 and the step after it adds 1
    // m/s * kDt, so kDt is left: the jump replaces the pose and the velocity carries on from
    // there.
    EXPECT_NEAR(rb.position().x, kDt, 1e-5f);
    EXPECT_NEAR(rb.velocity().x, 1.f, 1e-5f);

    rb.SetPosition({4, 4, 4});
    EXPECT_EQ(ball.transform().position(), glm::vec3(4, 4, 4)) << "setting the body's pose moves the transform at once";
}

TEST_F(Bodies, ChildCollidersFormOneCompoundBody) {
    Floor();
    // Taken after the floor and before the body, so the later count shows what the compound adds,
    // whatever the floor itself takes up.
    const int staticObjects = physics.objectCount();
    SceneObject& body = Object("Body", {0, 3, 0});
    auto& rb = body.AddComponent<RigidBody>();
    ContactProbe& bodyProbe = Probe(body);
    SceneObject& left = Object("Left", {-1, 3, 0}, &body.transform());
    auto& leftBox = AddBox(left, {1, 1, 1});
    ContactProbe& leftProbe = Probe(left);
    SceneObject& right = Object("Right", {1, 3, 0}, &body.transform());
    auto& rightBox = AddBox(right, {1, 1, 1});
    SceneObject& sensor = Object("Sensor", {0, 3, 0}, &body.transform());
    AddSphere(sensor, 0.2f, true);
    // A child with its own body is a separate body.
    SceneObject& rider = Object("Rider", {0, 4, 0}, &body.transform());
    auto& riderRb = rider.AddComponent<RigidBody>();
    riderRb.SetKinematic(true);
    AddSphere(rider, 0.2f);

    // Asserted before any Run: a collider is tied to the nearest body above it as soon as it is
    // set up. The rider's own RigidBody wins over the one on its parent.
    EXPECT_EQ(leftBox.attachedRigidbody(), &rb);
    EXPECT_EQ(rightBox.attachedRigidbody(), &rb);
    EXPECT_EQ(rider.GetComponent<Collider>()->attachedRigidbody(), &riderRb);
    EXPECT_EQ(physics.objectCount(), staticObjects + 3) << "one compound body, its trigger, the rider";

    Run(180);
    // The child boxes have half height 0.5 and stand on a floor whose top is y = 0.5, so the
    // body's origin, level with their centres, comes to rest at 1. The rider sits 1 m above that,
    // at 2.
    EXPECT_NEAR(body.transform().position().y, 1.f, 0.02f) << "rests on both child boxes";
    EXPECT_NEAR(left.transform().position().x, -1.f, 0.02f);
    EXPECT_NEAR(rider.transform().position().y, 2.f, 0.03f) << "a kinematic child rides along";
    // The body's object hears about both children; each child about its own contact.
    ASSERT_EQ(bodyProbe.collisions.size(), 2u);
    EXPECT_NE(bodyProbe.collisions[0].thisCollider, bodyProbe.collisions[1].thisCollider);
    ASSERT_EQ(leftProbe.collisions.size(), 1u);
    EXPECT_EQ(leftProbe.collisions[0].thisCollider, &leftBox);
    EXPECT_TRUE(bodyProbe.triggers.empty()) << "its own trigger does not touch its own colliders";

    // A ray finds the child collider and its body.
    auto hit = physics.Raycast({1, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, &rightBox);
    EXPECT_EQ(hit->rigidbody, &rb);
    EXPECT_NEAR(hit->point.y, 1.5f, 0.02f);
    EXPECT_NEAR(hit->distance, 8.5f, 0.02f);
    EXPECT_NEAR(hit->normal.y, 1.f, 1e-3f);

    // Removing the body's component leaves its children as static colliders.
    world.DestroyImmediate(&rb);
    EXPECT_EQ(leftBox.attachedRigidbody(), nullptr);
}

TEST_F(Bodies, RaycastSkipsTriggersUnlessAsked) {
    Floor();
    SceneObject& zone = Object("Zone", {0, 3, 0});
    auto& zoneBox = AddBox(zone, {2, 2, 2}, true);
    // The direction has length 2 on purpose of neither hit nor reach: callers need not pass a unit
    // vector. The ray goes through the zone and stops at the floor.
    auto solid = physics.Raycast({0, 10, 0}, {0, -2, 0}, 100);
    ASSERT_TRUE(solid.has_value());
    EXPECT_EQ(solid->collider->sceneObject().name(), "Floor");
    auto any = physics.Raycast({0, 10, 0}, {0, -1, 0}, 100, true);
    ASSERT_TRUE(any.has_value());
    EXPECT_EQ(any->collider, &zoneBox);
    // The zone is 2 m high around y = 3, so its top is at 4 and the distance from y = 10 is 6.
    EXPECT_NEAR(any->distance, 6.f, 1e-3f);
    // A reach of 5 ends at y = 5, while the floor's top is 9.5 m away. A zero direction, as in the
    // next line, gives an empty result too.
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, {0, -1, 0}, 5).has_value()) << "beyond reach";
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, {0, 0, 0}, 100).has_value()) << "no direction";
}

TEST_F(Bodies, SettingKinematicStopsAFallingBodyAtOnce) {
    SceneObject& ball = Object("Ball", {0, 10, 0});
    auto& rb = ball.AddComponent<RigidBody>();
    AddSphere(ball, 0.5f);
    Run(30);
    // Half a second of falling gives roughly -4.9 m/s. Without real speed here, standing still
    // afterwards would prove nothing about the switch.
    ASSERT_LT(rb.velocity().y, -1.f);
    rb.SetKinematic(true);
    const glm::vec3 at = ball.transform().position();
    Run(30);
    EXPECT_EQ(ball.transform().position(), at);
}

// Bad content: each of these is logged once, naming the object, and stays out of the world.
struct BadShape {
    const char* name;
    std::function<Collider&(SceneObject&)> add;
    const char* what;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadShape. Without it a failing case would be printed as raw bytes.
inline void PrintTo(const BadShape& c, std::ostream* os) { *os << c.name; }

class BadShapes : public PhysicsFixture, public ::testing::WithParamInterface<BadShape> {};

TEST_P(BadShapes, LoggedAndLeftOut) {
    const BadShape& bs = GetParam();
    Floor();
    const int objects = physics.objectCount();
    // The parent makes the logged path two levels deep, as in "Level/FlatBox", which shows that
    // the message carries the full path and not just the object's name.
    SceneObject& parent = Object("Level", {0, 3, 0});
    SceneObject& o = Object(bs.name, {0, 3, 0}, &parent.transform());
    o.AddComponent<RigidBody>();
    Collider& c = bs.add(o);
    Run(30);
    const std::string path = std::string("Level/") + bs.name;
    // Thirty steps have passed, so a complaint repeated per step would count 30. PointHull adds a
    // further demand: its collider has no points between AddComponent and SetPoints, and that
    // passing state must not be logged as well.
    EXPECT_EQ(log.Count(LogLevel::Error, "physics: " + path + ": "), 1) << bs.what;
    EXPECT_EQ(log.Count(LogLevel::Error, bs.what), 1);
    EXPECT_FALSE(c.isInWorld());
    EXPECT_EQ(c.attachedRigidbody(), nullptr);
    EXPECT_EQ(physics.objectCount(), objects + 1) << "only the body, with no shape of its own";
}

// One flat axis is enough to lose the volume, as in 1 x 0 x 1, and so is a zero scale on a
// collider with its default size. A negative radius is treated like zero, and two equal points
// span nothing although the list is not empty.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadShapes,
    ::testing::Values(
        BadShape{"FlatBox", [](SceneObject& o) -> Collider& { auto& c = o.AddComponent<BoxCollider>(); c.SetSize({1, 0, 1}); return c; }, "no volume"},
        BadShape{"ScaledAway", [](SceneObject& o) -> Collider& { o.transform().SetLocalScale({0, 0, 0}); return o.AddComponent<BoxCollider>(); }, "no volume"},
        BadShape{"NoBall", [](SceneObject& o) -> Collider& { auto& c = o.AddComponent<SphereCollider>(); c.SetRadius(0); return c; }, "no volume"},
        BadShape{"ThinPill", [](SceneObject& o) -> Collider& { auto& c = o.AddComponent<CapsuleCollider>(); c.SetRadius(-1); return c; }, "no volume"},
        BadShape{"EmptyHull", [](SceneObject& o) -> Collider& { return o.AddComponent<MeshCollider>(); }, "has no points"},
        BadShape{"PointHull", [](SceneObject& o) -> Collider& { auto& c = o.AddComponent<MeshCollider>(); c.SetPoints({{1, 1, 1}, {1, 1, 1}}); return c; }, "span no volume"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, ConvexHullAndCapsuleRestOnTheirShapes) {
    Floor();
    SceneObject& wedge = Object("Hull", {0, 2, 0});
    wedge.AddComponent<RigidBody>();
    auto& hull = wedge.AddComponent<MeshCollider>();
    // A cube of half size 0.5 given as its corners plus an inner point.
    std::vector<glm::vec3> pts{{0, 0, 0}};
    // Bits 0, 1 and 2 of i choose the sign of x, y and z. For i = 5, binary 101, the corner is
    // (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) pts.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    hull.SetPoints(pts);
    SceneObject& pill = Object("Pill", {3, 2, 0});
    pill.AddComponent<RigidBody>();
    auto& cap = pill.AddComponent<CapsuleCollider>();
    cap.SetRadius(0.25f);
    cap.SetHeight(2.f);
    cap.SetDirection(0);  // lying along x
    Run(240);
    EXPECT_NEAR(wedge.transform().position().y, 1.f, 0.03f);
    EXPECT_NEAR(pill.transform().position().y, 0.75f, 0.03f);
    EXPECT_TRUE(hull.isInWorld());
}

TEST(PhysicsModule, RegistersTheComponentsForContent) {
    RegisterPhysicsModule();
    RegisterPhysicsModule();  // idempotent
    for (const char* name : {"RigidBody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                             "CharacterJoint", "HingeJoint"}) {
        // The assertion after this lookup ends the test on null, before t is dereferenced.
        const TypeInfo* t = ModuleRegistry::FindType(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->moduleName(), "Platform.Physics") << name;
    }
    const TypeInfo& rb = TypeOf<RigidBody>();
    for (const char* f : {"mass", "drag", "angularDrag", "useGravity", "isKinematic"}) EXPECT_NE(rb.FindField(f), nullptr) << f;
    EXPECT_NE(TypeOf<BoxCollider>().FindField("isTrigger"), nullptr) << "inherited from Collider";
    EXPECT_NE(TypeOf<CharacterJoint>().FindField("connectedBody"), nullptr);
}

// Same scene twice gives the same poses, bit for bit.
std::vector<glm::vec3> RunPile() {
    // Both are built afresh in each call, so no state passes from one run to the next. The physics
    // world refers to the scene world and is declared second, hence destroyed first.
    World world;
    PhysicsWorld physics(world);
    world.clock().SetFixedDeltaTime(1.f / 60.f);
    SceneObject& floor = world.CreateObject("Floor");
    floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 24; ++i) {
        SceneObject& o = world.CreateObject("B" + std::to_string(i));
        // A tall, slightly staggered column that topples into many contacts. Body 5 starts at
        // (0.6, 7.0, 0.2), turned by 35 and 65 degrees.
        o.transform().SetPosition({0.3f * static_cast<float>(i % 3), 1.5f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
        o.transform().SetEulerAngles({7.f * static_cast<float>(i), 13.f * static_cast<float>(i), 0});
        auto& rb = o.AddComponent<RigidBody>();
        if (i % 2) o.AddComponent<SphereCollider>().SetRadius(0.4f);
        else o.AddComponent<BoxCollider>().SetSize({0.8f, 0.6f, 1.f});
        rb.SetAngularVelocity({0.1f * static_cast<float>(i), 0, 1});
        objects.push_back(&o);
    }
    for (int f = 0; f < 300; ++f) world.RunFrame(1.0 / 60.0);
    std::vector<glm::vec3> out;
    // The object pointers die with the local world, so the positions are copied out before it
    // goes.
    for (SceneObject* o : objects) out.push_back(o->transform().position());
    return out;
}

TEST(PhysicsDeterminism, SameRunTwiceGivesTheSamePositionsBitForBit) {
    const std::vector<glm::vec3> a = RunPile();
    const std::vector<glm::vec3> b = RunPile();
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes, not values: 0 and -0 would count as different. The size check above keeps
    // the read within both buffers.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)), 0);
    // Keeps the comparison from passing on a ruined scene: a body that fell past the floor, or a
    // NaN position, fails here.
    EXPECT_GT(a.back().y, 0.f);
}

}  // namespace
}  // namespace physics_test
