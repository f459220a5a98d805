// Particle systems: emission counts (bursts, rate, looping), lifetime, determinism, play and
// stop with children, start colour modes, shapes, content authoring, drawing.
#include "platform/particles/particle_system.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/content/scene_loader.h"
#include "platform/math/random.h"
#include "platform/particles/particle_draw.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Gives each test a world that can be stepped and a factory for particle systems. RunFrames
// advances the whole world by 1/60 s per frame, while ps.Simulate steps one system directly by an
// exact time.
class ParticleTest : public testsupport::WorldFixture {
protected:
    // Returns a stopped, empty system that emits nothing until a test adds a rate or bursts and
    // calls Play(). The component belongs to its scene object, so the reference is good only as
    // long as that object lives.
    ParticleSystem& Make(const std::string& name = "pfx", Transform* parent = nullptr) {
        SceneObject& o = world->CreateObject(name, parent);
        auto& ps = o.AddComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.rateOverTime = 0.f;
        ps.Stop(false,
                ParticleStopBehavior::StopEmittingAndClear);  // it played on awake when added
        return ps;
    }
};

TEST_F(ParticleTest, BurstEmitsItsCountOnceAndCyclesRepeat) {
    ParticleSystem& ps = Make();
    ps.looping = false;
    ps.duration = 1.f;
    ps.startLifetime = {10.f, 10.f};
    // The second burst emits 5 particles three times, 0.1 s apart from 0.5 s on, so all of it fits
    // inside the 1 s duration.
    ps.bursts = {ParticleBurst{0.f, 12, 1, 0.f}, ParticleBurst{0.5f, 5, 3, 0.1f}};
    ps.Play();
    RunFrames(1);
    EXPECT_EQ(ps.particleCount(), 12);  // the burst at 0 fires in the first step
    RunFrames(60);
    EXPECT_EQ(ps.emittedSincePlay(), 12 + 5 * 3);
    RunFrames(60);  // past the duration of a non-looping system: nothing more
    EXPECT_EQ(ps.emittedSincePlay(), 27);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());  // particles are still alive
}

TEST_F(ParticleTest, RateOverTimeCountsFractionsAcrossFramesAndLoops) {
    ParticleSystem& ps = Make();
    // One step of 1/60 s is worth only 25 / 60, about 0.42 of a particle. The fraction has to
    // carry over between steps, because rounding down each time would emit nothing.
    ps.rateOverTime = 25.f;
    ps.duration = 0.3f;  // many loops in 2 s
    ps.looping = true;
    ps.startLifetime = {100.f, 100.f};
    ps.bursts = {ParticleBurst{0.f, 2, 1, 0.f}};
    ps.Play();
    for (int i = 0; i < 120; ++i) ps.Simulate(1.f / 60.f);
    // 2 s at 25/s, plus 2 per started cycle (0, 0.3, ..., 1.8: 7 cycles).
    EXPECT_NEAR(static_cast<double>(ps.emittedSincePlay()), 50 + 14, 1.0);
}

TEST_F(ParticleTest, MaxParticlesCapsTheLivePool) {
    ParticleSystem& ps = Make();
    ps.maxParticles = 8;
    ps.startLifetime = {10.f, 10.f};
    // The burst asks for 20 but the cap is 8, so the live count stops at 8.
    ps.bursts = {ParticleBurst{0.f, 20, 1, 0.f}};
    ps.Play();
    ps.Simulate(0.1f);
    EXPECT_EQ(ps.particleCount(), 8);
}

TEST_F(ParticleTest, ParticlesDieAtTheirLifetimeAndANonLoopingSystemStopsByItself) {
    ParticleSystem& ps = Make();
    ps.looping = false;
    ps.duration = 0.1f;
    // Each particle draws its own lifetime from this range, so deaths are spread between 0.5 s and
    // 1 s.
    ps.startLifetime = {0.5f, 1.f};
    ps.bursts = {ParticleBurst{0.f, 50, 1, 0.f}};
    ps.Play();
    ps.Simulate(0.05f);
    ASSERT_EQ(ps.particleCount(), 50);
    ps.Simulate(0.4f);
    EXPECT_EQ(ps.particleCount(), 50);  // youngest death is at 0.5 s
    for (const ParticleState& p : ps.particles()) {
        EXPECT_GE(p.lifetime, 0.5f);
        EXPECT_LE(p.lifetime, 1.f);
    }
    // The total is now 0.75 s, in the middle of the lifetime range, so some particles are dead and
    // others are not.
    ps.Simulate(0.3f);
    EXPECT_GT(ps.particleCount(), 0);
    EXPECT_LT(ps.particleCount(), 50);
    // At 1.05 s even the longest lifetime is over. Emission ended at 0.1 s, but the system counts
    // as playing until the last particle dies.
    ps.Simulate(0.3f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_FALSE(ps.IsAlive());
}

TEST_F(ParticleTest, ScaledTimeDrivesTheSimulation) {
    ParticleSystem& ps = Make();
    ps.rateOverTime = 60.f;
    ps.startLifetime = {100.f, 100.f};
    ps.Play();
    // With a scale of 0 the frames still run, but no scaled time passes, so nothing may be
    // emitted.
    world->clock().SetTimeScale(0.f);
    RunFrames(30);
    EXPECT_EQ(ps.emittedSincePlay(), 0);
    world->clock().SetTimeScale(0.5f);
    RunFrames(60);  // half a second of scaled time
    // 60 frames * 1/60 s * 0.5 = 0.5 s, which at 60 per second gives 30 particles. The tolerance
    // of 1 allows for a fraction still waiting.
    EXPECT_NEAR(static_cast<double>(ps.emittedSincePlay()), 30, 1.0);
}

// Two runs from the same global seed produce the same particles; a fixed seed ignores it.
TEST_F(ParticleTest, SeededRunsRepeatParticleForParticle) {
    auto run = [&](std::uint64_t globalSeed, bool fixed) {
        // Seeding comes before Make() and Play(), so whatever they draw from the global generator
        // starts from the same point in each run.
        Random::Seed(globalSeed);
        ParticleSystem& ps = Make();
        ps.shape.type = ParticleShapeType::Sphere;
        ps.startSpeed = {1.f, 4.f};
        ps.startSize = {0.1f, 0.5f};
        ps.startColor = ParticleColor(Color(1, 0, 0), Color(0, 0, 1));
        ps.rateOverTime = 40.f;
        ps.gravityModifier = 1.f;
        // With automatic seeding off, the fixed seed of 7 decides the result. With it on, the
        // global seed does.
        ps.autoRandomSeed = !fixed;
        ps.randomSeed = 7;
        ps.Play();
        // Stepping this system directly leaves alone the systems that earlier runs left in the
        // world. 30 steps at 40 per second give about 20 particles.
        for (int i = 0; i < 30; ++i) ps.Simulate(1.f / 60.f);
        std::vector<float> v;
        // Position reflects the shape, speed and gravity draws; size and red reflect their own. A
        // change in the order of random draws would show up here.
        for (const ParticleState& p : ps.particles())
            v.insert(v.end(),
                     {p.position.x, p.position.y, p.position.z, p.startSize, p.startColor.r});
        return v;
    };
    const auto a = run(42, false), b = run(42, false), c = run(43, false);
    // Two empty results would compare equal, so the run must have produced particles first.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The global seeds differ, but both runs use seed 7 and must match exactly.
    EXPECT_EQ(run(1, true), run(2, true));
}

TEST_F(ParticleTest, PlayAndStopIncludeChildSystemsUnlessToldOtherwise) {
    ParticleSystem& root = Make("root");
    ParticleSystem& child = Make("child", &root.transform());
    ParticleSystem& grandChild = Make("grand", &child.transform());
    for (ParticleSystem* s : {&root, &child, &grandChild}) {
        s->startLifetime = {10.f, 10.f};
        s->bursts = {ParticleBurst{0.f, 4, 1, 0.f}};
    }
    // The default call walks the whole hierarchy, so the grandchild starts as well as the direct
    // child.
    root.Play();
    EXPECT_TRUE(child.isPlaying());
    EXPECT_TRUE(grandChild.isPlaying());
    RunFrames(1);
    EXPECT_EQ(grandChild.particleCount(), 4);

    root.Stop();  // stop emitting: particles stay
    // An explicit Stop() ends isPlaying() at once, even with particles alive. Running past the
    // duration is different: there it stays true until they die. IsAlive() tells whether particles
    // remain.
    EXPECT_FALSE(grandChild.isPlaying());
    EXPECT_EQ(grandChild.particleCount(), 4);
    EXPECT_TRUE(root.IsAlive());
    EXPECT_FALSE(root.IsAlive(false) && root.particleCount() == 0);

    // Passing false restarts the root alone; the child stays stopped from the call above.
    root.Play(false);
    EXPECT_TRUE(root.isPlaying());
    EXPECT_FALSE(child.isPlaying());
}

// Restarting a pooled effect still playing: old particles vanish at once, the effect
// starts from its beginning with the new colour.
TEST_F(ParticleTest, StopAndClearThenPlayRestartsAFreshEffect) {
    ParticleSystem& root = Make("root");
    ParticleSystem& child = Make("child", &root.transform());
    for (ParticleSystem* s : {&root, &child}) {
        s->duration = 1.f;
        s->looping = false;
        s->startLifetime = {10.f, 10.f};
        s->bursts = {ParticleBurst{0.f, 6, 1, 0.f}};
    }
    root.Play();
    // 30 frames are 0.5 s, half the duration, so the restart interrupts an effect that is still
    // running.
    RunFrames(30);
    ASSERT_EQ(child.particleCount(), 6);
    child.SetStartColor(Color(0, 1, 0));
    root.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(root.particleCount(), 0);
    EXPECT_EQ(child.particleCount(), 0);
    EXPECT_FALSE(root.IsAlive());
    root.Play();
    // The clock must be back at 0 before any step. If it stayed at 0.5 s, the burst at time 0
    // would already lie behind it and would not fire again.
    EXPECT_FLOAT_EQ(child.time(), 0.f);
    RunFrames(1);
    // A count of 6 rather than 12 shows that the first burst is gone and the new one fired once.
    ASSERT_EQ(child.particleCount(), 6);
    for (const ParticleState& p : child.particles()) EXPECT_EQ(p.startColor, Color(0, 1, 0));
}

TEST_F(ParticleTest, DisablingClearsAndPlayOnAwakeRestarts) {
    ParticleSystem& ps = Make();
    // Make() switched this off. It is set before the object is reactivated because enabling is the
    // moment at which it takes effect.
    ps.playOnAwake = true;
    ps.startLifetime = {10.f, 10.f};
    ps.bursts = {ParticleBurst{0.f, 3, 1, 0.f}};
    ps.sceneObject().SetActive(false);
    ps.sceneObject().SetActive(true);
    EXPECT_TRUE(ps.isPlaying());
    RunFrames(2);
    EXPECT_EQ(ps.particleCount(), 3);
    ps.sceneObject().SetActive(false);
    // The pool is emptied by the deactivation itself, without another frame.
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleTest, GravityAndSpeedMoveParticlesInWorldSpace) {
    ParticleSystem& ps = Make();
    ps.transform().SetPosition({5.f, 0.f, 0.f});
    ps.simulationSpace = ParticleSimulationSpace::World;
    ps.shape.type = ParticleShapeType::Cone;
    // Zero radius and zero angle shrink the cone to a single ray, so the particle starts exactly
    // at the emitter and flies straight up. That makes its path predictable.
    ps.shape.radius = 0.f;
    ps.shape.angle = 0.f;
    ps.startSpeed = {2.f, 2.f};
    ps.gravityModifier = 1.f;
    ps.startLifetime = {10.f, 10.f};
    ps.bursts = {ParticleBurst{0.f, 1, 1, 0.f}};
    ps.Play();
    ps.Simulate(0.01f);  // born at the emitter
    ASSERT_EQ(ps.particleCount(), 1);
    EXPECT_NEAR(glm::length(ps.particles()[0].position - glm::vec3(5, 0, 0)), 0.f, 1e-5f);
    // x must still be 5 afterwards; a particle tied to the emitter would jump to 0.
    ps.transform().SetPosition({0.f, 0.f, 0.f});  // world-space particles stay behind
    // Small steps keep the integration error near 9.81 * 0.1 * 0.001 / 2, about 0.0005. A single
    // step of 0.1 s would miss by 0.049, far outside the tolerance.
    for (int i = 0; i < 100; ++i) ps.Simulate(0.001f);
    const ParticleState& p = ps.particles()[0];
    // 0.1 s: y = 2*0.1 - 9.81*0.1²/2 (explicit Euler: within a few mm).
    EXPECT_NEAR(p.position.x, 5.f, 1e-4f);
    EXPECT_NEAR(p.position.y, 0.2f - 0.049f, 0.003f);
}

// One shape setup for the parameterised test. The angle is in degrees. The checks use scale times
// radius for a sphere, radius and angle for a cone, and scale alone for a box.
struct ShapeCase {
    const char* name;
    ParticleShapeType type;
    glm::vec3 scale;
    float radius, angle;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes.
inline void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ParticleShapeTest : public ParticleTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ParticleShapeTest, StartPositionsAndDirectionsStayInsideTheShape) {
    const ShapeCase& c = GetParam();
    ParticleSystem& ps = Make();
    ps.shape.type = c.type;
    ps.shape.scale = c.scale;
    ps.shape.radius = c.radius;
    ps.shape.angle = c.angle;
    ps.startSpeed = {1.f, 1.f};
    ps.startLifetime = {10.f, 10.f};
    ps.bursts = {ParticleBurst{0.f, 300, 1, 0.f}};
    ps.Play();
    // The step only has to fire the burst at 0. It is tiny because the checks are about start
    // positions, and the cone check allows just 1e-6 in y.
    ps.Simulate(1e-4f);
    ASSERT_EQ(ps.particleCount(), 300);
    glm::vec3 extent(0.f);
    for (const ParticleState& p : ps.particles()) {
        extent = glm::max(extent, glm::abs(p.position));
        // Normalising needs a velocity other than zero, which the start speed of 1 provides.
        const glm::vec3 dir = glm::normalize(p.velocity);
        switch (c.type) {
            case ParticleShapeType::Sphere: {
                // Dividing by scale times radius maps a stretched sphere back to the unit sphere.
                // With scale 3, a point at x = 3 becomes 1, right on the surface.
                const glm::vec3 unit = p.position / (c.scale * c.radius);
                EXPECT_LE(glm::length(unit), 1.0001f);
                break;
            }
            case ParticleShapeType::Cone:
                // The cone emits from a flat disc at y = 0. A direction may lean from +y by at
                // most the angle, so for 30 degrees its y must be at least cos 30, about 0.866.
                EXPECT_NEAR(p.position.y, 0.f, 1e-6f);
                EXPECT_GE(dir.y, std::cos(glm::radians(c.angle)) - 1e-4f);
                break;
            case ParticleShapeType::Box:
                // The box scale is the full edge length, so coordinates reach half of it each way:
                // the Line case spans y from -3 to 3. Box particles all fly along +y.
                EXPECT_LE(std::abs(p.position.x), c.scale.x * 0.5f + 1e-5f);
                EXPECT_LE(std::abs(p.position.y), c.scale.y * 0.5f + 1e-5f);
                EXPECT_LE(std::abs(p.position.z), c.scale.z * 0.5f + 1e-5f);
                EXPECT_NEAR(dir.y, 1.f, 1e-5f);
                break;
        }
    }
    // The samples fill the shape: the largest coordinate reaches near the shape's extent.
    if (c.type == ParticleShapeType::Box) {
        // Random samples come near the edge without having to touch it. For Line, some y must pass
        // 6 * 0.45 = 2.7 out of a possible 3.
        EXPECT_GT(extent.y, c.scale.y * 0.45f);
    } else {
        EXPECT_GT(extent.x, c.scale.x * c.radius * 0.8f);
    }
}

// The last argument turns each case's name into the test name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ParticleShapeTest,
    ::testing::Values(ShapeCase{"Sphere", ParticleShapeType::Sphere, {1, 1, 1}, 2.f, 0.f},
                      ShapeCase{
                          "SphereStretched", ParticleShapeType::Sphere, {3, 1, 0.5f}, 1.f, 0.f},
                      ShapeCase{"Cone", ParticleShapeType::Cone, {1, 1, 1}, 1.5f, 30.f},
                      ShapeCase{"Line", ParticleShapeType::Box, {0.75f, 6.f, 1.f}, 1.f, 0.f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticleTest, LocalSpaceParticlesFollowTheEmitterWhenDrawn) {
    ParticleSystem& ps = Make();
    ps.shape.type = ParticleShapeType::Box;
    // A box of size zero puts each particle at the emitter's origin, so its drawn position must
    // equal the emitter's.
    ps.shape.scale = glm::vec3(0.f);
    ps.startSpeed = {0.f, 0.f};
    ps.startLifetime = {10.f, 10.f};
    ps.startSize = {0.4f, 0.4f};
    ps.endSizeFactor = 0.f;
    ps.endAlphaFactor = 0.f;
    ps.startColor = Color(1, 0.5f, 0, 1);
    ps.bursts = {ParticleBurst{0.f, 3, 1, 0.f}};
    ps.Play();
    ps.Simulate(0.01f);
    ps.Simulate(4.99f);  // age 5 s of 10: half size, half alpha
    // The move comes after the last step. The particles can follow only if the emitter's transform
    // is applied when they are collected.
    ps.transform().SetPosition({1.f, 2.f, 30.f});

    CameraView cam;  // at the origin looking along +z
    DrawList list;
    CollectParticles(*world, cam, list);
    ASSERT_EQ(list.particleBatches().size(), 1u);
    ASSERT_EQ(list.particles().size(), 3u);
    const Particle& q = list.particles()[0];
    EXPECT_NEAR(glm::length(q.position - glm::vec3(1, 2, 30)), 0.f, 1e-4f);
    // Halfway through life, a size of 0.4 fading to 0 is 0.2. The tolerance covers the doubt
    // whether the first 0.01 s counts towards the age.
    EXPECT_NEAR(q.size, 0.2f, 2e-3f);
    EXPECT_NEAR(q.color.a, 0.5f, 2e-3f);
    EXPECT_EQ(list.particleBatches()[0].material, &ps.material());

    ps.transform().SetPosition({0.f, 0.f, -30.f});  // behind the camera: left out
    // Cleared so that the check below sees only the second collection.
    list.Clear();
    CollectParticles(*world, cam, list);
    EXPECT_TRUE(list.particles().empty());
}

// ---- ParticleColor ----

struct ColorCase {
    const char* name;
    ParticleColor color;
    float systemTime, random;
    Color expected;
};
inline void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

// At time t this gradient is (1 - t, 0, t), so the sampled colour shows directly which time was
// used.
const ColorGradient kRedToBlue{{0.f, Color(1, 0, 0)}, {1.f, Color(0, 0, 1)}};
const ColorGradient kBlackToWhite{{0.f, Color(0, 0, 0)}, {1.f, Color(1, 1, 1)}};

class ParticleColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ParticleColorTest, SampleFollowsTheMode) {
    const ColorCase& c = GetParam();
    const Color got = c.color.Sample(c.systemTime, c.random);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5f);
    EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
    EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
    EXPECT_NEAR(got.a, c.expected.a, 1e-5f);
}

// TwoGradients at time 0.5 gives (0.5, 0, 0.5) and (0.5, 0.5, 0.5); mixing them by the random
// value 0.5 yields (0.5, 0.25, 0.5). RandomColorAtRandom uses the random value as the gradient
// position and ignores system time, which at 0 would give pure red.
INSTANTIATE_TEST_SUITE_P(
    Modes, ParticleColorTest,
    ::testing::Values(ColorCase{"Single", ParticleColor(Color(0.2f, 0.4f, 0.6f, 0.8f)), 0.7f, 0.3f,
                                Color(0.2f, 0.4f, 0.6f, 0.8f)},
                      ColorCase{"TwoColorsAtRandom",
                                ParticleColor(Color(0, 0, 0, 0), Color(1, 1, 1, 1)), 0.9f, 0.25f,
                                Color(0.25f, 0.25f, 0.25f, 0.25f)},
                      ColorCase{"GradientAtSystemTime", ParticleColor(kRedToBlue), 0.75f, 0.1f,
                                Color(0.25f, 0, 0.75f)},
                      ColorCase{"TwoGradients", ParticleColor(kRedToBlue, kBlackToWhite), 0.5f,
                                0.5f, Color(0.5f, 0.25f, 0.5f)},
                      ColorCase{"RandomColorAtRandom", ParticleColor::Random(kRedToBlue), 0.f, 0.5f,
                                Color(0.5f, 0, 0.5f)},
                      ColorCase{"EmptyGradientIsWhite", ParticleColor(ColorGradient{}), 0.3f, 0.3f,
                                Color::White()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorGradientTest, KeysAreSortedAndEndsHold) {
    // The keys are given out of order on purpose; construction has to sort them before Evaluate
    // can search between neighbours.
    const ColorGradient g{{1.f, Color(0, 0, 1)}, {0.25f, Color(1, 0, 0)}, {0.5f, Color(0, 1, 0)}};
    EXPECT_EQ(g.keys.front().time, 0.25f);
    EXPECT_EQ(g.Evaluate(-1.f), Color(1, 0, 0));
    // 0.1 lies before the first key at 0.25, so that key's colour holds unchanged instead of being
    // blended.
    EXPECT_EQ(g.Evaluate(0.1f), Color(1, 0, 0));
    EXPECT_EQ(g.Evaluate(0.5f), Color(0, 1, 0));
    EXPECT_EQ(g.Evaluate(2.f), Color(0, 0, 1));
}

// The record is copied whole: a copy keeps every part and is independent of the original.
TEST(ParticleColorValue, CopiesWholeByValue) {
    ParticleColor a(kRedToBlue, kBlackToWhite);
    // These colours are set although the mode is two gradients, so that copying and comparing also
    // have to cover the parts this mode does not sample.
    a.colorMin = Color(0.1f, 0.2f, 0.3f);
    a.colorMax = Color(0.4f, 0.5f, 0.6f);
    ParticleColor b = a;
    EXPECT_EQ(a, b);
    // If the copy shared its keys with the original, this change would turn b's first key green as
    // well.
    a.gradientMax.keys[0].color = Color(0, 1, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(b.gradientMax.keys[0].color, Color(0, 0, 0));
}

// Content authoring: colour shorthand, full record, gradient as colours, errors name the file.
TEST_F(ParticleTest, ContentAuthorsStartColourAndBursts) {
    // Object a uses the short forms and b the full record. Fields left out keep their defaults.
    WriteContent("Scenes/Fx.scene.json", R"({"objects": [
        {"name": "a", "components": [{"class": "ParticleSystem", "fields": {
            "playOnAwake": false, "startColor": "#FF000080",
            "bursts": [{"time": 0.1, "count": 7}], "shape": {"type": "Box", "scale": [0.75, 3, 1]}}}]},
        {"name": "b", "components": [{"class": "ParticleSystem", "fields": {
            "startColor": {"mode": "TwoGradients", "colorMax": [0, 1, 0],
                           "gradientMin": ["#000000", "#FFFFFF"],
                           "gradientMax": [{"time": 1, "color": [0, 0, 1]}, {"time": 0, "color": [1, 0, 0]}]}}}]}]})");
    ASSERT_NE(loader->LoadScene("Fx"), nullptr);
    auto systems = world->FindComponents<ParticleSystem>();
    ASSERT_EQ(systems.size(), 2u);
    // The indexes rely on the systems coming back in the order of the file.
    const ParticleSystem& a = *systems[0];
    EXPECT_EQ(a.startColor.mode, ParticleColorMode::Color);
    // The last two hex digits are alpha: 0x80 is 128, so alpha is 128 / 255, about 0.502.
    EXPECT_NEAR(a.startColor.color().a, 128.f / 255.f, 1e-4f);
    ASSERT_EQ(a.bursts.size(), 1u);
    EXPECT_EQ(a.bursts[0].count, 7);
    // The file gives no cycle count, so the default of 1 applies.
    EXPECT_EQ(a.bursts[0].cycles, 1);
    EXPECT_EQ(a.shapeScale(), glm::vec3(0.75f, 3.f, 1.f));
    const ParticleColor& b = systems[1]->startColor;
    EXPECT_EQ(b.mode, ParticleColorMode::TwoGradients);
    EXPECT_EQ(b.colorMax, Color(0, 1, 0));
    // Colours listed without times are spread evenly, here at 0 and 1, so the middle is half grey.
    EXPECT_EQ(b.gradientMin.Evaluate(0.5f).r, 0.5f);
    // The file lists the key at time 1 first; getting red at 0 shows that loaded keys are sorted
    // too.
    EXPECT_EQ(b.gradientMax.Evaluate(0.f), Color(1, 0, 0));

    WriteContent("Scenes/BadFx.scene.json", R"({"objects": [{"name": "a", "components": [
        {"class": "ParticleSystem", "fields": {"startColor": {"mode": "Plaid"}}}]}]})");
    // Cleared so that the first entry below comes from the failing load.
    log.Clear();
    // One unknown mode name fails the whole scene. The message must give both the file and the bad
    // value, so that a content author can find the mistake.
    EXPECT_EQ(loader->LoadScene("BadFx"), nullptr);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries().front().message.find("BadFx"), std::string::npos);
    EXPECT_NE(log.entries().front().message.find("Plaid"), std::string::npos);
}

}  // namespace
