// Frame-task helpers and the vector, random and sequence helpers.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "framework/utilities/collection_extensions.h"
#include "framework/utilities/frame_task_extensions.h"
#include "framework/utilities/vector_extensions.h"
#include "game/extensions.h"
#include "platform/render/camera.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {
// Checks when delayed actions run relative to frames, rendering, scaled time and the life of their
// component, and what the vector, random, collection and sequence helpers answer. The frame tests
// share one fixture: Host runs a callback inside its onFrame, Marker notes each render, and both
// feed one event list whose order is compared. The other tests need no world, except the last,
// which places a camera in the fixture's world. Random tests seed the generator first, so their
// draws are repeatable.
class Host : public GameComponent {
    KESTREL_CLASS(Host, GameComponent)
public:
    static void Reflect(TypeBuilder<Host>&) {}
    std::function<void()> inFrame;
    void onFrame() override {
        if (inFrame) {
            // The callback is moved to a local before the call, so it stays alive while running
            // even if it assigns inFrame again.
            auto f = std::move(inFrame);
            f();
        }
    }
};

class Marker : public WorldSystem {
public:
    // Must be set before the system is added, since OnRender uses it unchecked.
    std::vector<std::string>* out = nullptr;
    void OnRender() override { out->push_back("render"); }
};

class FrameHelpers : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        host = &world->CreateObject("host").AddComponent<Host>();
        marker.out = &events;
        world->AddSystem(&marker);
    }
    void TearDown() override {
        // The world was given the address of a fixture member, so the system is taken out before
        // the base fixture tears down.
        world->RemoveSystem(&marker);
        WorldFixture::TearDown();
    }
    Host* host = nullptr;
    Marker marker;
    std::vector<std::string> events;
};
}  // namespace

TEST_F(FrameHelpers, WaitForFrameCalledInOnFrameRunsAfterRenderingOfThatFrame) {
    RunFrames(1);
    host->inFrame = [&] {
        GameComponentExtensions::WaitForFrame(*host, [&] { events.push_back("after"); });
        events.push_back("called");
    };
    RunFrames(1);
    // The first render belongs to the frame before the callback was set. In the second frame the
    // order is onFrame, render, then the waiting action.
    EXPECT_EQ(events, (std::vector<std::string>{"render", "called", "render", "after"}));
}

TEST_F(FrameHelpers, FrameCountsZeroOrLessRunAtOnceAndNRunsAtTheEndOfTheNMinusFirstNextFrame) {
    int ran = 0;
    GameComponentExtensions::WaitForFrames(*host, [&] { ++ran; }, 0);
    GameComponentExtensions::WaitForFrames(*host, [&] { ++ran; }, -3);
    // Counts of 0 and -3 run inside the call itself, before any frame passes.
    EXPECT_EQ(ran, 2);
    RunFrames(1);
    // Adding 10 keeps the delayed action apart from the two immediate ones: 2 becomes 12 only when
    // it runs exactly once.
    host->inFrame = [&] { GameComponentExtensions::WaitForFrames(*host, [&] { ran += 10; }, 3); };
    RunFrames(1);  // calling frame: its end is the 1st
    RunFrames(1);
    EXPECT_EQ(ran, 2);
    RunFrames(1);  // the 2nd frame after the calling frame ends with the 3rd frame end
    EXPECT_EQ(ran, 12);
    // A none action ends silently.
    GameComponentExtensions::WaitForFrames(*host, nullptr, 1);
    RunFrames(2);
    // The wait with a none action must also finish and leave no task behind.
    EXPECT_EQ(world->tasks().count(), 0u);
}

TEST_F(FrameHelpers, SecondsFollowScaledTimeAndFrameWaitsRunWhileFrozen) {
    int seconds = 0, frames = 0;
    world->clock().SetTimeScale(0.5f);
    Extensions::WaitForSeconds(*host, [&] { ++seconds; }, 1.f);
    // 190 frames of 0.01 s at half speed give 0.95 s of scaled time, just short of the 1 s wait.
    // The next 20 frames bring it to 1.05 s.
    RunFrames(190, 0.01);
    EXPECT_EQ(seconds, 0);
    RunFrames(20, 0.01);
    EXPECT_EQ(seconds, 1);  // about two seconds of real time

    world->clock().SetTimeScale(0.f);
    Extensions::WaitForSeconds(*host, [&] { ++seconds; }, 0.1f);
    GameComponentExtensions::WaitForFrame(*host, [&] { ++frames; });
    // At time scale 0 the 100 frames add no scaled time, so even a 0.1 s wait stays open, while
    // the frame wait ends once.
    RunFrames(100, 0.01);
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(frames, 1);
}

TEST_F(FrameHelpers, DestroyedComponentNeverRunsItsAction) {
    bool ran = false, flag = false;
    GameComponentExtensions::WaitUntil(*host, [&] { return flag; }, [&] { ran = true; });
    // The condition is still false when the object is destroyed. It turns true only afterwards, so
    // an action that ran would have outlived its component.
    world->Destroy(&host->sceneObject());
    RunFrames(1);
    flag = true;
    RunFrames(2);
    EXPECT_FALSE(ran);
}

TEST(VectorExtensions, RandomRangesAndRounding) {
    Random::Seed(3);
    bool sawZero = false, sawOne = false;
    for (int i = 0; i < 2000; ++i) {
        // The result is rounded to a whole number and both ends can come up, which the two flags
        // confirm over the 2000 draws.
        const int v = VectorExtensions::GetIntBetween({0, 1});
        ASSERT_TRUE(v == 0 || v == 1);
        sawZero |= v == 0;
        sawOne |= v == 1;
        const int f = VectorExtensions::GetRandomElementInt(glm::vec2(1, 3));
        ASSERT_TRUE(f >= 1 && f <= 3);
        // The integer overload leaves the upper end out: {1, 3} gives 1 or 2. The float overload
        // above is allowed to reach 3.
        const int n = VectorExtensions::GetRandomElementInt(glm::ivec2(1, 3));
        ASSERT_TRUE(n == 1 || n == 2);
        const float x = VectorExtensions::GetFloatBetween({2, 4});
        ASSERT_TRUE(x >= 2 && x <= 4);
    }
    EXPECT_TRUE(sawZero && sawOne);
    // Halves go to the even neighbour.
    EXPECT_EQ(VectorExtensions::GetIntBetween({2.5f, 2.5f}), 2);
    // Equal bounds take the chance out of the draw, so only the rounding is tested: 3.5 becomes 4,
    // and -2.5 becomes -2.
    EXPECT_EQ(VectorExtensions::GetIntBetween({3.5f, 3.5f}), 4);
    EXPECT_EQ(VectorExtensions::GetIntBetween({-2.5f, -2.5f}), -2);
    EXPECT_EQ(VectorExtensions::GetIntBetween({0.5f, 0.5f}), 0);
    EXPECT_EQ(VectorExtensions::GetRandomElementInt(glm::vec2(3, 3)), 3);
    // This helper cuts toward zero instead of rounding: -1.7 gives -1, where rounding or flooring
    // would give -2.
    EXPECT_EQ(VectorExtensions::GetRandomElementInt(glm::vec2(-1.7f, -1.7f)), -1);
}

TEST(VectorExtensions, RotationsFollowTheirFormulas) {
    auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    // Here +90 degrees about Y takes +x to +z. RotatePointAroundPivot below turns the other way,
    // so the two can't be swapped for each other.
    EXPECT_TRUE(near(VectorExtensions::Rotate(glm::vec3(1, 0, 0), glm::vec3(0, 90, 0)), {0, 0, 1}));
    EXPECT_TRUE(near(VectorExtensions::RotateAroundY({1, 0, 0}, 90), {0, 0, 1}));
    EXPECT_TRUE(near(VectorExtensions::RotateAroundX({0, 1, 0}, 90), {0, 0, 1}));
    EXPECT_TRUE(near(VectorExtensions::RotateAroundZ({1, 0, 0}, 90), {0, 1, 0}));
    // X first, then Y, then Z.
    EXPECT_TRUE(near(VectorExtensions::Rotate(glm::vec3(0, 1, 0), 90, 90, 0), {-1, 0, 0}));
    const glm::vec3 v(1, 2, 3);
    // A zero axis cancels the cross and dot terms of the formula, leaving v times cos 60, which is
    // half of v.
    EXPECT_TRUE(near(VectorExtensions::RotateAroundNormalRodrigues(v, {0, 0, 0}, 60), v * 0.5f));
    // The axis length must not matter: 5 and 0.1 along Y give the same result.
    EXPECT_TRUE(near(VectorExtensions::RotateAroundNormalRodrigues(v, {0, 5, 0}, 37),
                     VectorExtensions::RotateAroundNormalRodrigues(v, {0, 0.1f, 0}, 37)));
    const glm::vec2 r = VectorExtensions::Rotate(glm::vec2(1, 0), 90);
    EXPECT_NEAR(r.y, 1, 1e-6);
    // The offset from the pivot is (1, 0, 0). It turns to (0, 0, -1), and adding the pivot back
    // gives (1, 0, -1).
    EXPECT_TRUE(near(VectorExtensions::RotatePointAroundPivot({2, 0, 0}, {1, 0, 0}, {0, 90, 0}), {1, 0, -1}));
    // The second component of the pair goes to z, and the separate number becomes the height y.
    EXPECT_TRUE(near(VectorExtensions::XYZ({1, 2}, 5), {1, 5, 2}));
}

TEST(CollectionExtensions, ShuffleKeepsInputAndPicksStayInside) {
    Random::Seed(9);
    const std::vector<int> in = {1, 2, 3, 4, 5, 6};
    const auto out = ListExtensions::Shuffle(in);
    EXPECT_EQ(in, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(std::is_permutation(out.begin(), out.end(), in.begin()));
    EXPECT_TRUE(ListExtensions::Shuffle(std::vector<int>{}).empty());
    const std::map<std::string, int> m = {{"a", 1}, {"b", 2}};
    for (int i = 0; i < 50; ++i) {
        const auto [k, v] = ListExtensions::GetRandomKeyValuePair(m);
        // Key and value must come from the same entry, not from two separate picks.
        EXPECT_EQ(m.at(k), v);
        const int picked = ListExtensions::GetRandomElement(in);
        EXPECT_TRUE(picked >= 1 && picked <= 6);
    }
    // An empty list has nothing to pick, so the call throws, whereas Shuffle just answers an empty
    // list.
    EXPECT_THROW(ListExtensions::GetRandomElement(std::vector<int>{}), std::out_of_range);
}

TEST(IteratorExtensions, LazySequenceReadsCountOncePerEnumeration) {
    int countCalls = 0;
    std::vector<int> getterCalls;
    auto seq = IteratorExtensions::IterateOver<int>([&](int i) { getterCalls.push_back(i); return i * 10; },
                                                    std::function<int()>([&] { ++countCalls; return 3; }));
    // Building the sequence calls neither function; the count is read when a loop starts.
    EXPECT_EQ(countCalls, 0);
    std::vector<int> values;
    for (int v : seq) values.push_back(v);
    for (int v : seq) values.push_back(v);
    // Two loops read the count twice, not once per element, and call the getter again for 0, 1 and
    // 2 each time.
    EXPECT_EQ(countCalls, 2);
    EXPECT_EQ(getterCalls, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(values, (std::vector<int>{0, 10, 20, 0, 10, 20}));
    int n = 0;
    // A negative count gives no elements. Adding v + 1 makes even a stray index 0 change the sum.
    for (int v : IteratorExtensions::IterateOver<int>([](int i) { return i; }, -1)) n += v + 1;
    EXPECT_EQ(n, 0);
}

TEST_F(FrameHelpers, ChangeXYInputToXZUsesTheMainCameraOnTheGround) {
    SceneObject& cam = world->CreateObject("cam");
    cam.SetTag("MainCamera");
    cam.AddComponent<platform::Camera>();
    // Looking down at 45 degrees and turned 90 degrees: forward on the ground is +x, right is -z.
    cam.transform().SetLocalEulerAngles({45, 90, 0});
    const glm::vec3 v = VectorExtensions::ChangeXYInputToXZ({0, 1, 0});
    // Pitched down by 45 degrees, the forward vector keeps cos 45, about 0.707, on the ground. Its
    // height is dropped and the rest is not stretched back to length 1.
    EXPECT_NEAR(v.x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(v.y, 0, 1e-6);
    EXPECT_NEAR(v.z, 0, 1e-5);
    const glm::vec3 r = VectorExtensions::ChangeXYInputToXZ({1, 0, 5});
    // Pitch leaves the camera's right vector level, so sideways input keeps its full length of 1.
    EXPECT_NEAR(r.z, -1, 1e-5);
}
