// Fast bodies against triggers that move too: a pass-through is judged on the relative
// motion, so bodies flying together report nothing and bodies crossing head-on report once.
// Also: a physics world may outlive its World.
#include <memory>

#include "tests/platform/physics/physics_fixture.h"

namespace physics_test {
namespace {

struct MovingCase {
    const char* name;
    float triggerX;         // start, metres; the shot starts at 0
    float triggerVelocity;  // m/s along x; the shot flies at 120 m/s (2 m per step)
    int contacts;           // trigger contacts expected on each side
};
inline void PrintTo(const MovingCase& c, std::ostream* os) { *os << c.name; }

class MovingTrigger : public PhysicsFixture, public ::testing::WithParamInterface<MovingCase> {};

TEST_P(MovingTrigger, PassThroughJudgedOnRelativeMotion) {
    const MovingCase& mc = GetParam();
    SceneObject& shot = Object("Shot", {0, 0, 0});
    auto& shotBody = shot.AddComponent<RigidBody>();
    shotBody.SetUseGravity(false);
    shotBody.SetVelocity({120, 0, 0});
    AddSphere(shot, 0.05f);
    ContactProbe& shotProbe = Probe(shot);
    SceneObject& fruit = Object("Fruit", {mc.triggerX, 0, 0});
    auto& fruitBody = fruit.AddComponent<RigidBody>();
    fruitBody.SetUseGravity(false);
    fruitBody.SetVelocity({mc.triggerVelocity, 0, 0});
    AddSphere(fruit, 0.05f, true);
    ContactProbe& fruitProbe = Probe(fruit);

    Run(10);

    EXPECT_EQ(static_cast<int>(shotProbe.triggers.size()), mc.contacts);
    EXPECT_EQ(static_cast<int>(fruitProbe.triggers.size()), mc.contacts);
    EXPECT_TRUE(shotProbe.collisions.empty());
}

// Trailing: the fruit stays 1 m behind the shot, inside the shot's path of every step but
// never touching it. HeadOn: 3 m of closing per step, the two never overlap at a step.
INSTANTIATE_TEST_SUITE_P(Physics, MovingTrigger,
                         ::testing::Values(MovingCase{"TrailingAtTheSameSpeed", -1.f, 120.f, 0},
                                           MovingCase{"AheadAtTheSameSpeed", 1.f, 120.f, 0},
                                           MovingCase{"HeadOn", 10.f, -60.f, 1},
                                           MovingCase{"StillInThePath", 7.f, 0.f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsLifetime, PhysicsWorldOutlivesItsWorld) {
    auto world = std::make_unique<World>();
    PhysicsWorld physics(*world);
    world->clock().SetFixedDeltaTime(1.f / 60.f);
    SceneObject& box = world->CreateObject("Box");
    box.AddComponent<RigidBody>();
    box.AddComponent<BoxCollider>();
    SceneObject& zone = world->CreateObject("Zone");
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    world->RunFrame(1.0 / 60.0);
    EXPECT_EQ(physics.objectCount(), 2);

    world.reset();
    EXPECT_EQ(physics.objectCount(), 0) << "the World's components left as it was torn down";
}  // destroying the physics world now must not touch the destroyed World

}  // namespace
}  // namespace physics_test
