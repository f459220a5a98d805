/*
 * Drives an InputSystem from scripted events and checks the pointer, key and quit state it reports
 * per frame. Most tests keep a reference to a ScriptedInput, move its ownership into the system,
 * queue events and then poll. One OnPollInput call is one input frame: down, up and key flags last
 * for that poll, while held, position and quit carry over. The later tests cover swapping the
 * source, having none, polling through a World and running without allocations.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/scene/game_component.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "tests/platform/input/input_test_support.h"
#include "tests/support/alloc_counter.h"

namespace platform {
namespace {

// One frame of the table: what the driver queues, then the expected flags.
struct Step {
    // An empty string still polls a frame, with nothing queued.
    std::string events;  // d = down, m = move, u = up, in queue order
    // H is the state at the end of the frame, so a press and release within one frame reads "D-U".
    std::string expect;  // "DHU" with '-' for false, e.g. "D--", "-H-"
};

// The steps of a case run on one InputSystem, so each expectation depends on the steps before it.
struct SemanticsCase {
    const char* name;
    std::vector<Step> steps;
    // gtest finds this by argument-dependent lookup and prints the case name on failure instead of
    // raw bytes.
    friend void PrintTo(const SemanticsCase& c, std::ostream* os) { *os << c.name; }
};

class PointerSemantics : public ::testing::TestWithParam<SemanticsCase> {};

TEST_P(PointerSemantics, FlagsPerFrame) {
    auto driver = std::make_unique<ScriptedInput>();
    // Taken before the move: the system then owns the driver, and the reference is valid only as
    // long as the system keeps that source.
    ScriptedInput& d = *driver;
    InputSystem input(std::move(driver));
    float x = 0.f;
    int frame = 0;
    for (const Step& s : GetParam().steps) {
        for (char c : s.events) {
            // Gives every event its own position, so an 'm' is a real move: "dudu" in a first
            // frame runs through x = 1, 2, 3, 4.
            x += 1.f;
            if (c == 'd') d.Press(x, 10.f);
            if (c == 'm') d.Move(x, 10.f);
            if (c == 'u') d.Release(x, 10.f);
        }
        input.OnPollInput();
        const std::string got = {input.PointerDown() ? 'D' : '-', input.PointerHeld() ? 'H' : '-',
                                 input.PointerUp() ? 'U' : '-'};
        EXPECT_EQ(got, s.expect) << "frame " << frame << " after '" << s.events << "'";
        ++frame;
    }
}

// Down and up record that an edge happened, not how often: "dudu" gives one D and one U. An
// ignored event sets no flag, so a second press while held stays "-H-" and a release with nothing
// held stays "---".
INSTANTIATE_TEST_SUITE_P(
    Table, PointerSemantics,
    ::testing::Values(
        SemanticsCase{"HoldThreeFrames",
                      {{"d", "DH-"}, {"", "-H-"}, {"m", "-H-"}, {"u", "--U"}, {"", "---"}}},
        SemanticsCase{"PressAndReleaseInOneFrame", {{"du", "D-U"}, {"", "---"}}},
        SemanticsCase{"ReleaseThenPressInOneFrame",
                      {{"d", "DH-"}, {"ud", "DHU"}, {"", "-H-"}, {"u", "--U"}}},
        SemanticsCase{"TwoTapsInOneFrame", {{"dudu", "D-U"}, {"", "---"}}},
        SemanticsCase{"SecondPressWhileHeldIsIgnored", {{"d", "DH-"}, {"d", "-H-"}, {"u", "--U"}}},
        SemanticsCase{"StrayReleaseIsIgnored", {{"u", "---"}, {"m", "---"}, {"d", "DH-"}}},
        SemanticsCase{"NothingHappens", {{"", "---"}, {"m", "---"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputSystem, PositionFollowsThePointerAndStaysAfterRelease) {
    auto driver = std::make_unique<ScriptedInput>();
    ScriptedInput& d = *driver;
    InputSystem input(std::move(driver));
    d.Press(100, 200);
    // The last argument is the frame the event is due in; without it the event arrives with the
    // next poll.
    d.Move(100, 300, 1);
    d.Move(100, 400, 1);  // same frame: the last move wins
    d.Release(120, 410, 2);
    // RunFrames copies the state after each poll, so earlier frames can still be checked once all
    // four have run.
    const auto states = inputtest::RunFrames(input, 4);
    EXPECT_EQ(states[0].pointerPosition(), glm::vec2(100, 200));
    EXPECT_EQ(states[1].pointerPosition(), glm::vec2(100, 400));
    EXPECT_EQ(states[2].pointerPosition(), glm::vec2(120, 410));
    EXPECT_TRUE(states[2].pointerUp());
    EXPECT_EQ(states[3].pointerPosition(), glm::vec2(120, 410));
}

TEST(InputSystem, KeysAreDownForOneFrameAndQuitStays) {
    auto driver = std::make_unique<ScriptedInput>();
    ScriptedInput& d = *driver;
    InputSystem input(std::move(driver));
    // The overload taking a name returns whether the name is a known key.
    EXPECT_TRUE(d.Key("space"));
    d.Key(Key::R);
    EXPECT_FALSE(d.Key("warp"));
    d.Key(Key::Escape, 1);
    d.Quit(1);

    input.OnPollInput();
    EXPECT_TRUE(input.KeyDown(Key::Space));
    EXPECT_TRUE(input.KeyDown("r"));
    EXPECT_FALSE(input.KeyDown("escape"));
    EXPECT_FALSE(input.KeyDown("warp"));
    EXPECT_FALSE(input.QuitRequested());

    input.OnPollInput();
    EXPECT_FALSE(input.KeyDown(Key::Space));
    EXPECT_TRUE(input.KeyDown(Key::Escape));
    EXPECT_TRUE(input.QuitRequested());

    // Nothing is due in this third poll: the Escape press has lapsed, but the quit request stays
    // set.
    input.OnPollInput();
    EXPECT_FALSE(input.state().anyKeyDown());
    EXPECT_TRUE(input.QuitRequested());
}

TEST(InputSystem, NewSourceStartsAtFrameZeroWithThePointerReleased) {
    auto first = std::make_unique<ScriptedInput>();
    first->Press(5, 5);
    InputSystem input(std::move(first));
    inputtest::RunFrames(input, 3);
    ASSERT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.framesPolled(), 3);

    // A replay whose first event is at frame 1 relative to the moment it is set.
    input.SetSource(std::make_unique<ScriptedInput>(
        std::vector<TimedInputEvent>{{1, InputEvent::Down({7, 8})}}));
    // Swapping the source drops the held press without reporting a release; the last position is
    // kept.
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_FALSE(input.PointerUp());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(5, 5));
    // Polls frame 0 of the new source, which has no event. The press at frame 1 comes with the
    // next poll, although the system had already polled three frames.
    input.OnPollInput();
    EXPECT_FALSE(input.PointerDown());
    input.OnPollInput();
    EXPECT_TRUE(input.PointerDown());
    EXPECT_TRUE(input.SourceFinished());
}

TEST(InputSystem, WithoutSourceNothingIsPressed) {
    InputSystem input;
    inputtest::RunFrames(input, 2);
    EXPECT_FALSE(input.PointerHeld());
    // A missing source counts as finished, just like one that has run out of events.
    EXPECT_TRUE(input.SourceFinished());
}

// Reads the input in onFrame, as the pointer service above the platform does.
class InputProbe : public GameComponent {
public:
    void onFrame() override {
        auto* input = world().FindSystem<InputSystem>();
        // Down is tested before held, because both are true in the frame of a press.
        seen.push_back(input && input->PointerDown()   ? 'D'
                       : input && input->PointerHeld() ? 'H'
                                                       : '-');
    }
    std::string seen;
};

TEST(InputSystem, ComponentsSeeTheInputOfTheirOwnFrame) {
    World world;
    auto driver = std::make_unique<ScriptedInput>();
    ScriptedInput& d = *driver;
    InputSystem input(std::move(driver));
    world.AddSystem(&input);
    ASSERT_EQ(world.FindSystem<InputSystem>(), &input);
    auto& probe = world.CreateObject("probe").AddComponent<InputProbe>();

    // Expected trace: no event '-', press 'D', still held 'H', release '-'. The press is seen in
    // the very frame that polls it, so the world must poll input before it calls onFrame.
    world.RunFrame(1.0 / 60);
    d.Press(1, 1);
    world.RunFrame(1.0 / 60);
    world.RunFrame(1.0 / 60);
    d.Release(1, 1);
    world.RunFrame(1.0 / 60);
    EXPECT_EQ(probe.seen, "-DH-");
    world.RemoveSystem(&input);
}

TEST(InputSystem, SteadyStateDrivenFramesDoNotAllocate) {
    auto driver = std::make_unique<ScriptedInput>();
    ScriptedInput& d = *driver;
    InputSystem input(std::move(driver));
    auto frame = [&](int i) {
        d.Press(i, i);
        d.Move(i, i + 1);
        d.Release(i, i + 2);
        d.Key(Key::Space);
        input.OnPollInput();
    };
    // Warm-up outside the counted scope, since the first frames may grow the event buffers.
    for (int i = 0; i < 10; ++i) frame(i);  // buffers reach their size
    testsupport::AllocationScope scope;
    for (int i = 0; i < 1000; ++i) frame(i);
    EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace platform
