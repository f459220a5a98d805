/*
 * Exercises the tween engine by calling Update with chosen scaled and unscaled steps and comparing
 * the written values with hand-worked ones. Tweens read their start through a getter, write
 * through a setter and report through callbacks, so the tests observe plain local variables, call
 * counts and the order of callbacks. Handles are used to configure, complete, kill or alter a
 * tween, and must turn inert once it has ended or its engine is gone. Later tests cover seeded
 * shakes, punches, links to objects, and memory use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/log/log.h"
#include "platform/tween/tween_engine.h"
#include "tests/support/alloc_counter.h"

namespace platform {
namespace {

// A float that tweens read and write, with a count of setter calls.
struct Value {
    float v = 0.f;
    // Lets a test tell a setter that was not called from one that wrote the same value again.
    int sets = 0;
};

class TweenTest : public ::testing::Test {
protected:
    // The getter and setter hold a reference to x, so the Value must stay alive and in place for
    // as long as the engine may drive the tween.
    TweenHandle FloatTo(Value& x, float end, float duration) {
        return engine.To([&x] { return x.v; },
                         [&x](const float& f) {
                             x.v = f;
                             ++x.sets;
                         },
                         end, duration);
    }
    // Steps in equal updates of scaled and unscaled time.
    void Run(float seconds, float step = 0.125f) {
        // The small slack keeps rounding in t from adding an extra step when seconds is a whole
        // number of steps.
        for (float t = 0.f; t < seconds - 1e-6f; t += step) engine.Update(step, step);
    }

    // A fixed seed keeps anything random in the engine the same from run to run.
    TweenEngine engine{42};
    std::vector<std::string> calls;
};

TEST_F(TweenTest, ReadsTheStartWhenItStartsAndReachesTheEndOnce) {
    Value x{3.f};
    int completes = 0;
    TweenHandle h = FloatTo(x, 10.f, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    x.v = 2.f;  // changed before the first update: this is the start
    // From the new start of 2: 2 + 8 * 0.25 = 4. A start read at creation would have given 4.75.
    engine.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 4.f);
    EXPECT_FLOAT_EQ(h.Elapsed(), 0.25f);
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(x.v, 8.f);
    EXPECT_TRUE(h.IsActive());
    engine.Update(0.5f, 0.5f);  // past the end: clamps to it
    EXPECT_FLOAT_EQ(x.v, 10.f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(completes, 1);
    // Remembers the call count, because a finished tween that kept writing 10 could not be noticed
    // from the value.
    const int sets = x.sets;
    engine.Update(0.5f, 0.5f);
    EXPECT_EQ(x.sets, sets);
    EXPECT_EQ(engine.ActiveCount(), 0);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Value x;
    FloatTo(x, 10.f, 1.f);
    // OutQuad at half time is 0.75, so 7.5 of 10; a linear default would give 5.
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(x.v, 7.5f);
}

TEST_F(TweenTest, DelayWaitsInTheTweensOwnTimeBeforeReadingTheStart) {
    Value x{1.f};
    TweenHandle h = FloatTo(x, 5.f, 1.f).SetEase(Ease::Linear).SetDelay(0.5f);
    engine.Update(0.25f, 0.25f);
    EXPECT_EQ(x.sets, 0);
    EXPECT_FLOAT_EQ(h.Elapsed(), 0.f);
    x.v = 0.f;                  // the start is read after the delay
    // 0.25 s of the delay was left, so 0.25 s of this step reaches the tween: 0 + 5 * 0.25 = 1.25.
    // Had the start of 1 been read at creation, the result would be 2.
    engine.Update(0.5f, 0.5f);  // 0.25 s into the tween
    EXPECT_FLOAT_EQ(x.v, 1.25f);
    EXPECT_FLOAT_EQ(h.Elapsed(), 0.25f);

    // An unscaled tween's delay runs on real time even while the time scale is 0.
    Value y;
    FloatTo(y, 1.f, 1.f).SetEase(Ease::Linear).SetDelay(0.5f).SetUpdate(true);
    engine.Update(0.f, 0.75f);
    EXPECT_FLOAT_EQ(y.v, 0.25f);
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensOnly) {
    Value scaled, unscaled;
    FloatTo(scaled, 1.f, 1.f).SetEase(Ease::Linear);
    FloatTo(unscaled, 1.f, 1.f).SetEase(Ease::Linear).SetUpdate(true);
    engine.Update(0.f, 0.5f);
    EXPECT_FLOAT_EQ(scaled.v, 0.f);
    EXPECT_FLOAT_EQ(unscaled.v, 0.5f);
    // Unequal steps show that each tween adds up its own clock: 0 + 0.25 for the scaled one and
    // 0.5 + 0.125 for the other.
    engine.Update(0.25f, 0.125f);  // slow motion: the two clocks differ
    EXPECT_FLOAT_EQ(scaled.v, 0.25f);
    EXPECT_FLOAT_EQ(unscaled.v, 0.625f);
}

struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    // Times must rise, because the test feeds the differences between neighbours to Update.
    std::vector<std::pair<float, float>> samples;  // time since start -> value
    float final;
};

// Takes the parameter interface alone rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the one from TweenTest.
class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, FollowTheirPathAndEndOnTheLastLoop) {
    const LoopCase& c = GetParam();
    Value x;
    int steps = 0, completes = 0;
    TweenHandle h = FloatTo(x, 10.f, 1.f)
                        .SetEase(Ease::Linear)
                        .SetLoops(c.loops, c.type)
                        .OnStepComplete([&] { ++steps; })
                        .OnComplete([&] { ++completes; });
    float now = 0.f;
    for (const auto& [at, expected] : c.samples) {
        // At 1.25 s the second loop is a quarter done: Restart gives 2.5, and Yoyo, on its way
        // back from 10, gives 7.5. Incremental adds 10 per finished loop, so 2.25 s gives 20 +
        // 2.5.
        engine.Update(at - now, at - now);
        now = at;
        EXPECT_NEAR(x.v, expected, 1e-4f) << c.name << " at " << at;
    }
    engine.Update(100.f, 100.f);  // one big step runs through all remaining loops
    EXPECT_NEAR(x.v, c.final, 1e-4f) << c.name;
    EXPECT_FALSE(h.IsActive());
    // The end of the last loop reports OnComplete in place of OnStepComplete, so three loops give
    // two steps.
    EXPECT_EQ(steps, c.loops - 1);
    EXPECT_EQ(completes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TweenLoops,
    ::testing::Values(
        LoopCase{
            "Restart", LoopType::Restart, 3, {{0.5f, 5.f}, {1.25f, 2.5f}, {2.75f, 7.5f}}, 10.f},
        LoopCase{"YoyoOdd", LoopType::Yoyo, 3, {{0.5f, 5.f}, {1.25f, 7.5f}, {2.75f, 7.5f}}, 10.f},
        LoopCase{"YoyoEven", LoopType::Yoyo, 2, {{0.75f, 7.5f}, {1.75f, 2.5f}}, 0.f},
        LoopCase{"Incremental",
                 LoopType::Incremental,
                 3,
                 {{0.5f, 5.f}, {1.5f, 15.f}, {2.25f, 22.5f}},
                 30.f}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    Value x;
    int steps = 0;
    bool completed = false;
    TweenHandle h = FloatTo(x, 4.f, 0.5f)
                        .SetEase(Ease::Linear)
                        .SetLoops(-1, LoopType::Incremental)
                        .OnStepComplete([&] { ++steps; })
                        .OnComplete([&] { completed = true; });
    // 81 steps of 0.125 s cover 20.25 loops of 0.5 s.
    Run(10.125f);
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(h.CompletedLoops(), 20);
    EXPECT_NEAR(x.v, 81.f, 1e-3f);  // 20 loops of +4, then a quarter of the next
    EXPECT_NEAR(h.Elapsed(), 10.125f, 1e-4f);
    // Passing false leaves out the finished loops: 10.125 - 20 * 0.5 = 0.125.
    EXPECT_NEAR(h.Elapsed(false), 0.125f, 1e-4f);
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsCallbacksInOrder) {
    Value x;
    TweenHandle h = FloatTo(x, 10.f, 1.f)
                        .OnUpdate([&] { calls.push_back("update"); })
                        .OnComplete([&] { calls.push_back("complete " + std::to_string(x.v)); })
                        .OnKill([&] { calls.push_back("kill"); });
    engine.Update(0.25f, 0.25f);
    h.Complete();
    EXPECT_FLOAT_EQ(x.v, 10.f);
    EXPECT_FALSE(h.IsActive());
    // The second update comes from Complete writing the end value. The text carries 10, which
    // proves that the value was in place before OnComplete ran; OnKill comes last.
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "update", "complete 10.000000", "kill"}));
}

TEST_F(TweenTest, CompleteWithoutCallbacksAndKillSkipOnComplete) {
    Value a, b, c;
    int completes = 0, kills = 0;
    auto make = [&](Value& v) {
        return FloatTo(v, 10.f, 1.f)
            .SetEase(Ease::Linear)
            .OnComplete([&] { ++completes; })
            .OnKill([&] { ++kills; });
    };
    TweenHandle ha = make(a), hb = make(b), hc = make(c);
    engine.Update(0.5f, 0.5f);
    // Three ways to end at half time: Complete(false) jumps to the end without OnComplete, Kill()
    // stops in place, and Kill(true) jumps to the end and reports it. OnKill runs in each case.
    ha.Complete(false);
    hb.Kill();
    hc.Kill(true);
    EXPECT_FLOAT_EQ(a.v, 10.f);
    EXPECT_FLOAT_EQ(b.v, 5.f);  // stays where it was
    EXPECT_FLOAT_EQ(c.v, 10.f);
    EXPECT_EQ(completes, 1);  // only Kill(true)
    EXPECT_EQ(kills, 3);
    EXPECT_EQ(engine.ActiveCount(), 0);
}

TEST_F(TweenTest, CompleteBeforeTheStartReadsTheStartAndHonoursLoops) {
    Value inDelay{2.f}, incremental{1.f}, yoyo, endless;
    FloatTo(inDelay, 7.f, 1.f).SetDelay(5.f);
    FloatTo(incremental, 3.f, 1.f).SetLoops(3, LoopType::Incremental);  // +2 per loop
    FloatTo(yoyo, 3.f, 1.f).SetLoops(4, LoopType::Yoyo);
    TweenHandle e =
        FloatTo(endless, 4.f, 1.f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    // Nothing has finished yet: the first tween is still inside its 5 s delay, and the looping
    // ones last 3 s, 4 s and for ever.
    engine.Update(2.5f, 2.5f);  // the endless one is half-way through its third loop
    EXPECT_EQ(engine.CompleteAll(), 4);
    EXPECT_FLOAT_EQ(inDelay.v, 7.f);
    // 1 + 3 * 2 = 7, counting the loops still to run. The yoyo below has an even number of loops
    // and so ends at its start.
    EXPECT_FLOAT_EQ(incremental.v, 7.f);
    EXPECT_FLOAT_EQ(yoyo.v, 0.f);
    EXPECT_FLOAT_EQ(endless.v, 12.f);  // end of the loop it was in
    EXPECT_FALSE(e.IsActive());
}

TEST_F(TweenTest, KillFromInsideItsOwnCallbacks) {
    Value x, y;
    // Declared before the tween is made, because its own callback refers to the handle and sees
    // the value assigned afterwards.
    TweenHandle hx;
    int updates = 0;
    bool completed = false;
    hx = FloatTo(x, 10.f, 1.f)
             .SetEase(Ease::Linear)
             .OnUpdate([&] {
                 if (++updates == 2) hx.Kill();
             })
             .OnComplete([&] { completed = true; })
             .OnKill([&] { calls.push_back("killed"); });
    // A tween that completes itself from its own update completes exactly once.
    int yCompletes = 0;
    TweenHandle hy;
    // Complete writes the end value and so may call OnUpdate again from within OnUpdate; that
    // nested Complete must not finish the tween a second time.
    hy = FloatTo(y, 1.f, 1.f).OnUpdate([&] { hy.Complete(); }).OnComplete([&] { ++yCompletes; });
    Run(2.f);
    EXPECT_EQ(updates, 2);
    // The second step of 0.125 s had already written 10 * 0.25 when the callback killed the tween.
    EXPECT_FLOAT_EQ(x.v, 2.5f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(calls, std::vector<std::string>{"killed"});
    EXPECT_EQ(yCompletes, 1);
    EXPECT_FLOAT_EQ(y.v, 1.f);
    EXPECT_EQ(engine.ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayKillOthersAndStartNewTweens) {
    Value a, b, c;
    // Filled in after the first tween is created, which works because its callback does not run
    // before Update.
    TweenHandle hb, hc;
    FloatTo(a, 1.f, 0.25f).OnComplete([&] {
        hb.Kill();
        hc = FloatTo(c, 1.f, 1.f).SetEase(Ease::Linear);  // may reuse a slot: starts next update
    });
    hb = FloatTo(b, 1.f, 1.f).SetEase(Ease::Linear);
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(a.v, 1.f);
    EXPECT_EQ(b.sets, 0);  // killed before its turn in the same update
    EXPECT_FALSE(hb.IsActive());
    // A tween started in the middle of an update gets none of that update's time, even if it lands
    // in a slot the loop has yet to visit.
    EXPECT_EQ(c.sets, 0);
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(c.v, 0.5f);
    EXPECT_EQ(b.sets, 0);
}

TEST_F(TweenTest, CompleteAllLeavesTweensStartedByCompletionCallbacksRunning) {
    Value x;
    std::function<void()> chain;
    int started = 0;
    // Completing a link of the chain starts the next one. CompleteAll therefore has to settle on
    // the tweens present when it was called, or this would go on without end.
    chain = [&] {
        ++started;
        FloatTo(x, 1.f, 1.f).OnComplete(chain);
    };
    chain();
    EXPECT_EQ(engine.CompleteAll(), 1);
    // One start from the direct call and one from the callback; the second tween is left running.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(engine.ActiveCount(), 1);
}

TEST_F(TweenTest, KillAndCompleteByTarget) {
    int a = 0, b = 0;  // only their addresses matter
    Value x1, x2, x3, x4;
    int completes = 0;
    FloatTo(x1, 1.f, 1.f).SetTarget(&a).OnComplete([&] { ++completes; });
    FloatTo(x2, 1.f, 1.f).SetTarget(&a).OnComplete([&] { ++completes; });
    TweenHandle hb = FloatTo(x3, 1.f, 1.f).SetTarget(&b);
    FloatTo(x4, 1.f, 1.f);
    engine.Update(0.5f, 0.5f);
    EXPECT_TRUE(engine.IsTweening(&a));
    EXPECT_EQ(hb.Target(), &b);
    // Null must not match the tween that was given no target.
    EXPECT_EQ(engine.Kill(nullptr), 0);
    EXPECT_EQ(engine.Complete(&a, false), 2);
    EXPECT_FLOAT_EQ(x1.v, 1.f);
    EXPECT_FLOAT_EQ(x2.v, 1.f);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(engine.IsTweening(&a));
    EXPECT_EQ(engine.Kill(&a), 0);
    EXPECT_EQ(engine.Kill(&b), 1);
    // Killed at half time under the default OutQuad, so 0.75 of the way.
    EXPECT_FLOAT_EQ(x3.v, 0.75f);
    EXPECT_EQ(engine.ActiveCount(), 1);
    EXPECT_EQ(engine.KillAll(), 1);
}

TEST_F(TweenTest, ChangeStartAndEndValuesKeepDurationAndElapsed) {
    Value x, y{9.f}, z;
    TweenHandle hx = FloatTo(x, 10.f, 1.f).SetEase(Ease::Linear);
    TweenHandle hy = FloatTo(y, 10.f, 1.f).SetEase(Ease::Linear);
    TweenHandle hz = FloatTo(z, 10.f, 1.f).SetEase(Ease::Linear);
    // The getter would have returned 9; with 4 as the start, half time gives 4 + 6 * 0.5 = 7.
    EXPECT_TRUE(hy.ChangeStartValue(4.f));  // before the start: replaces the getter
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(x.v, 5.f);
    EXPECT_FLOAT_EQ(y.v, 7.f);

    // Elapsed time is kept, so the value follows the new range at once: 20 * 0.75 = 15 after the
    // next step.
    EXPECT_TRUE(hx.ChangeEndValue(20.f));
    EXPECT_TRUE(hz.ChangeEndValue(20.f, true));  // start from here, loop restarts
    engine.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 15.f);
    EXPECT_FLOAT_EQ(z.v, 8.75f);  // 5 + (20 - 5) * 0.25
    engine.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 20.f);
    EXPECT_FALSE(hx.IsActive());
    EXPECT_TRUE(hz.IsActive());
    EXPECT_EQ(hz.Duration(), 1.f);

    LogCapture log;
    EXPECT_FALSE(hz.ChangeEndValue(glm::vec3(1.f)));  // wrong value type
    // The mismatch is refused with a single error line, and the tween keeps its old end.
    EXPECT_EQ(log.Count(LogLevel::Error, "tween:"), 1);
    EXPECT_FALSE(hx.ChangeEndValue(1.f));  // finished: inert
}

TEST_F(TweenTest, VectorsColoursAndRotationsInterpolate) {
    glm::vec2 v2(0.f);
    glm::vec3 v3(1.f);
    glm::vec4 v4(0.f);
    Color col(0.f, 0.f, 0.f, 0.f);
    glm::quat q(1.f, 0.f, 0.f, 0.f);
    engine.To([&] { return v2; }, [&](const glm::vec2& v) { v2 = v; }, glm::vec2(2.f, -4.f), 1.f)
        .SetEase(Ease::Linear);
    engine.To([&] { return v3; }, [&](const glm::vec3& v) { v3 = v; }, glm::vec3(3.f), 1.f)
        .SetEase(Ease::Linear);
    engine.To([&] { return v4; }, [&](const glm::vec4& v) { v4 = v; }, glm::vec4(8.f), 1.f)
        .SetEase(Ease::Linear);
    engine
        .To([&] { return col; }, [&](const Color& c) { col = c; }, Color(1.f, 0.5f, 0.f, 1.f), 1.f)
        .SetEase(Ease::Linear);
    const glm::quat end = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
    engine.To([&] { return q; }, [&](const glm::quat& r) { q = r; }, end, 1.f)
        .SetEase(Ease::Linear);
    engine.Update(0.5f, 0.5f);
    // Halves of these numbers are exact in binary, so the vectors and colours are compared
    // exactly; the rotation goes through trigonometry and needs a tolerance.
    EXPECT_EQ(v2, glm::vec2(1.f, -2.f));
    EXPECT_EQ(v3, glm::vec3(2.f));
    EXPECT_EQ(v4, glm::vec4(4.f));
    EXPECT_EQ(col, Color(0.5f, 0.25f, 0.f, 0.5f));
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 45.f, 1e-3f);
    EXPECT_NEAR(glm::dot(glm::axis(q), glm::vec3(0, 1, 0)), 1.f, 1e-5f);
}

TEST_F(TweenTest, IncrementalRotationsKeepSpinning) {
    glm::quat q(1.f, 0.f, 0.f, 0.f);
    const glm::quat quarter = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1));
    engine.To([&] { return q; }, [&](const glm::quat& r) { q = r; }, quarter, 1.f)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
    // Two and a half loops of 90 degrees. Rotating a vector is a check that does not depend on the
    // quaternion's sign, nor on how an angle beyond 180 is reported.
    engine.Update(2.5f, 2.5f);  // 225 degrees about z
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.x, std::cos(glm::radians(225.f)), 1e-4f);
    EXPECT_NEAR(x.y, std::sin(glm::radians(225.f)), 1e-4f);
}

TEST_F(TweenTest, StaleHandlesAreInertEvenWhenTheSlotIsReused) {
    TweenHandle empty;
    EXPECT_FALSE(empty.IsActive());
    empty.Kill();
    // Setters on an empty handle still return something to chain on, so callers need no check
    // first.
    empty.SetEase(Ease::InBack).SetDelay(1.f);

    Value x, y;
    TweenHandle old = FloatTo(x, 1.f, 0.5f);
    engine.Update(1.f, 1.f);
    ASSERT_FALSE(old.IsActive());
    const int pool = engine.PoolSize();
    TweenHandle fresh = FloatTo(y, 1.f, 1.f).SetEase(Ease::Linear);
    EXPECT_EQ(engine.PoolSize(), pool);  // the finished slot was reused
    EXPECT_NE(old, fresh);
    old.Kill();
    // Had any of these calls reached the new tween in the slot, it would loop for ever or abort
    // the test on completion.
    old.SetLoops(-1).SetUpdate(true).OnComplete([] { std::abort(); });
    EXPECT_FALSE(old.IsPlaying());
    EXPECT_FLOAT_EQ(old.Elapsed(), 0.f);
    engine.Update(0.5f, 0.5f);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FLOAT_EQ(y.v, 0.5f);
}

TEST(TweenHandleLifetime, HandlesOutlivingTheirEngineAreInert) {
    TweenHandle h;
    float x = 0.f;
    {
        // The inner scope destroys the engine while the handle lives on.
        TweenEngine engine;
        h = engine.To([&] { return x; }, [&](const float& v) { x = v; }, 1.f, 1.f);
        ASSERT_TRUE(h.IsActive());
    }
    TweenEngine other;  // may take the freed memory; the handle must not reach it
    other.To([&] { return x; }, [&](const float& v) { x = v; }, 1.f, 1.f);
    EXPECT_FALSE(h.IsActive());
    h.Kill();
    h.Complete();
    EXPECT_FALSE(h.ChangeEndValue(2.f));
    EXPECT_EQ(other.ActiveCount(), 1);
    // The second engine is not updated, so a change in x could have come only from the old
    // handle's Complete.
    EXPECT_FLOAT_EQ(x, 0.f);
}

TEST_F(TweenTest, PauseHoldsTheTweenWhereItIs) {
    Value x;
    TweenHandle h = FloatTo(x, 1.f, 1.f).SetEase(Ease::Linear);
    engine.Update(0.25f, 0.25f);
    h.Pause();
    engine.Update(0.5f, 0.5f);
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    EXPECT_FLOAT_EQ(x.v, 0.25f);
    // Time spent paused is dropped, not caught up: 0.25 + 0.5 = 0.75. A paused tween is still
    // active, just not playing.
    h.Play();
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(x.v, 0.75f);
}

TEST_F(TweenTest, CurveEaseShapesTheTween) {
    // A bob: up to the end value at half time, back to the start at the end.
    const AnimationCurve bob({{0.f, 0.f, 0.f, 0.f}, {0.5f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}});
    Value x;
    // The curve ends at the value it began with, so restarting loops join without a jump.
    FloatTo(x, 2.f, 1.f).SetEase(bob).SetLoops(-1);
    engine.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(x.v, 2.f);
    engine.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 1.f);
    engine.Update(0.375f, 0.375f);  // 0.125 into the second loop: h01(0.25) = 0.15625
    EXPECT_FLOAT_EQ(x.v, 0.3125f);
}

TEST_F(TweenTest, SnappingRoundsValues) {
    Value x;
    FloatTo(x, 10.f, 1.f).SetEase(Ease::Linear).SetSnapping(true);
    // The unrounded value is 3.3; rounding applies to what is written, not to the time.
    engine.Update(0.33f, 0.33f);
    EXPECT_FLOAT_EQ(x.v, 3.f);
}

TEST_F(TweenTest, ZeroDurationTweensEndAtTheirFirstUpdate) {
    Value x;
    bool done = false;
    FloatTo(x, 4.f, 0.f).OnComplete([&] { done = true; });
    // Even a step of zero must finish the tween, where dividing elapsed time by duration would be
    // 0 / 0.
    engine.Update(0.f, 0.f);
    EXPECT_FLOAT_EQ(x.v, 4.f);
    EXPECT_TRUE(done);
    // Endless and zero-length: one loop per update, no hang.
    Value y;
    int steps = 0;
    // Loops of no length use up no time, so taking loops until the step is spent would not end;
    // the rule is one loop for each update.
    FloatTo(y, 1.f, 0.f).SetLoops(-1).OnStepComplete([&] { ++steps; });
    engine.Update(1.f, 1.f);
    engine.Update(1.f, 1.f);
    EXPECT_EQ(steps, 2);
}

// ---- shakes and punches ----

std::vector<glm::vec3> RunShake(std::uint64_t seed, const ShakeSettings& s, glm::vec3 origin,
                                float duration) {
    // A fresh engine for each call makes the path depend on the seed and the arguments alone.
    TweenEngine engine(seed);
    glm::vec3 p = origin;
    std::vector<glm::vec3> path;
    engine.Shake([&] { return p; }, [&](const glm::vec3& v) { p = v; }, duration, s);
    // Seventy frames leave ten spare for one-second shakes, so the path also records what happens
    // after the end.
    for (int i = 0; i < 70; ++i) {
        engine.Update(1.f / 60.f, 1.f / 60.f);
        path.push_back(p);
    }
    return path;
}

TEST(TweenShake, IsDeterministicPerSeedBoundedAndReturnsToItsOrigin) {
    ShakeSettings s;
    s.strength = glm::vec3(0.5f, 1.f, 0.f);
    const glm::vec3 origin(1.f, 2.f, 3.f);
    const auto a = RunShake(7, s, origin, 1.f);
    const auto b = RunShake(7, s, origin, 1.f);
    const auto c = RunShake(8, s, origin, 1.f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.back(), origin);  // ended after 60 frames, then left alone
    float early = 0.f, late = 0.f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const glm::vec3 off = a[i] - origin;
        EXPECT_LE(std::abs(off.x), 0.5f + 1e-5f);
        EXPECT_LE(std::abs(off.y), 1.f + 1e-5f);
        EXPECT_EQ(off.z, 0.f);  // no strength on z
        // In units of the strength, the swing's size is the fade factor.
        const float size = glm::length(glm::vec2(off.x / 0.5f, off.y));
        // Compares the first quarter second with the last quarter before the end, so the fade
        // shows without relying on a single frame.
        if (i < 15) early = std::max(early, size);
        if (i >= 45 && i < 60) late = std::max(late, size);
    }
    EXPECT_GT(early, 0.9f);  // a flat shake swings fully within its plane
    EXPECT_LT(late, 0.4f);   // and fades out
}

TEST(TweenShake, ZeroRandomnessSwingsOnOneLineAndZeroStrengthStaysPut) {
    ShakeSettings s;
    s.randomness = 0.f;
    s.fadeOut = false;
    const auto path = RunShake(3, s, glm::vec3(0.f), 1.f);
    // The fourth frame serves as the reference direction; it must be off the origin, as a zero
    // vector cannot be normalised.
    const glm::vec3 dir = glm::normalize(path[3]);
    bool bothSides[2] = {false, false};
    for (const glm::vec3& p : path) {
        // Near a crossing of the origin the direction is mostly rounding noise, so those points
        // are skipped.
        if (glm::length(p) < 1e-3f) continue;
        EXPECT_NEAR(std::abs(glm::dot(glm::normalize(p), dir)), 1.f, 1e-3f);
        // The comparison gives 0 or 1 and picks the side of the origin to mark.
        bothSides[glm::dot(p, dir) > 0.f] = true;
    }
    EXPECT_TRUE(bothSides[0] && bothSides[1]);

    // With no strength the value must equal the origin exactly, which a NaN from normalising a
    // zero vector would also fail.
    s.strength = glm::vec3(0.f);
    for (const glm::vec3& p : RunShake(3, s, glm::vec3(5.f), 1.f)) EXPECT_EQ(p, glm::vec3(5.f));
}

// Heap bytes in use (small blocks and mapped ones).
std::size_t HeapInUse() {
    // glibc serves large blocks through mmap and counts them in hblkhd, not uordblks; leaving that
    // out would miss just the kind of big buffer the next test looks for.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A shake's memory does not grow with its duration: a shake of a million seconds (ten
// million direction changes) adds no heap beyond its slot, and it still swings, stays within
// its strength and ends at its origin.
TEST(TweenShake, VeryLongShakeTakesConstantMemory) {
    TweenEngine engine(5);
    glm::vec3 shortP(0.f), longP(0.f);
    engine.Shake([&] { return shortP; }, [&](const glm::vec3& v) { shortP = v; }, 1.f);
    engine.Update(1.f / 60.f, 1.f / 60.f);  // the pool and the first shake have grown
    const std::size_t before = HeapInUse();
    TweenHandle h = engine.Shake([&] { return longP; }, [&](const glm::vec3& v) { longP = v; }, 1e6f);
    float largest = 0.f;
    for (int i = 0; i < 120; ++i) {
        engine.Update(1.f / 60.f, 1.f / 60.f);
        // The bound is the length of a vector with 1 on each axis, sqrt(3), plus room for
        // rounding.
        EXPECT_LE(glm::length(longP), std::sqrt(3.f) + 1e-4f);
        largest = std::max(largest, glm::length(longP));
    }
    // Ten million stored vectors of 12 bytes would take about 120 MB, so 64 KiB leaves room for
    // small bookkeeping and still catches a stored path.
    EXPECT_LT(HeapInUse(), before + 64 * 1024) << "the path is not stored";
    EXPECT_GT(largest, 0.5f);
    h.Complete();
    EXPECT_EQ(longP, glm::vec3(0.f));
}

// The path is made as it is read; read backwards (a yoyo loop) it is replayed from its seed
// and retraces the way out exactly.
TEST(TweenShake, YoyoLoopRetracesThePath) {
    TweenEngine engine(9);
    glm::vec3 p(0.f);
    ShakeSettings s;
    s.fadeOut = false;
    engine.Shake([&] { return p; }, [&](const glm::vec3& v) { p = v; }, 1.f, s).SetLoops(2, LoopType::Yoyo);
    std::vector<glm::vec3> path;
    // A hundred steps of 0.02 s cover the two seconds: one out, one back.
    for (int i = 0; i < 100; ++i) {
        engine.Update(0.02f, 0.02f);
        path.push_back(p);
    }
    // Frame i of the way out is at 0.02 (i + 1) s; the way back passes there at frame 98 - i.
    for (int i = 5; i < 45; ++i) {
        SCOPED_TRACE(i);
        // For i = 20 the way out is at 0.42 s, and frame 78 is at 1.58 s, which is 0.42 s before
        // the end.
        EXPECT_NEAR(glm::length(path[i] - path[98 - i]), 0.f, 1e-4f);
    }
    // Guards against a shake that does not move, which would retrace itself trivially.
    EXPECT_GT(glm::length(path[20]), 0.1f);
}

TEST(TweenShake, CompleteReturnsToOriginAndSnappingGivesWholeUnits) {
    TweenEngine engine(1);
    glm::vec3 p(2.f, 0.f, 0.f);
    ShakeSettings s;
    s.strength = glm::vec3(3.f);
    s.snapping = true;
    TweenHandle h = engine.Shake([&] { return p; }, [&](const glm::vec3& v) { p = v; }, 1.f, s);
    for (int i = 0; i < 20; ++i) {
        engine.Update(0.02f, 0.02f);
        // The origin is whole too, so rounding the value leaves whole numbers on each axis.
        EXPECT_EQ(p, glm::round(p));
    }
    LogCapture log;
    // At 0.4 s of 1 s the shake is still active, so the refusal comes from the kind of tween and
    // not from a stale handle; it is logged as an error.
    EXPECT_FALSE(h.ChangeEndValue(glm::vec3(1.f)));
    EXPECT_EQ(log.Count(LogLevel::Error, "shake"), 1);
    h.Complete();
    EXPECT_EQ(p, glm::vec3(2.f, 0.f, 0.f));
}

TEST(TweenPunch, SwingsTowardsThePunchFirstAndSettlesAtTheOrigin) {
    TweenEngine engine;
    glm::vec3 p(1.f);
    engine.Punch([&] { return p; }, [&](const glm::vec3& v) { p = v; }, glm::vec3(0.f, 2.f, 0.f),
                 1.f, 4, 0.f);
    engine.Update(0.1f, 0.1f);
    EXPECT_GT(p.y, 1.5f);
    float lowest = 10.f;
    // With the first step this makes 1.1 s, past the end of the one-second punch, so the last
    // value read is the settled one.
    for (int i = 0; i < 20; ++i) {
        engine.Update(0.05f, 0.05f);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_GE(lowest, 1.f - 1e-5f);  // elasticity 0: never past the origin
    EXPECT_EQ(p, glm::vec3(1.f));
}

// ---- links and allocations ----

class Linked : public Object {
public:
    const TypeInfo& GetType() const override { std::abort(); }  // never asked in these tests
};

TEST_F(TweenTest, TweenOfADestroyedLinkStopsSilently) {
    // Allocated by hand so that the test decides when the object dies, between two updates and
    // while the tween is under way.
    auto* obj = new Linked;
    Value x;
    bool anyCallback = false;
    TweenHandle h =
        FloatTo(x, 1.f, 1.f).SetLink(obj).OnComplete([&] { anyCallback = true; }).OnKill([&] {
            anyCallback = true;
        });
    engine.Update(0.25f, 0.25f);
    const int sets = x.sets;
    delete obj;
    engine.Update(0.25f, 0.25f);
    EXPECT_EQ(x.sets, sets);
    EXPECT_FALSE(h.IsActive());
    // Neither callback runs, not even OnKill, unlike an explicit Kill: callbacks may refer to the
    // object that has gone.
    EXPECT_FALSE(anyCallback);
}

TEST_F(TweenTest, SteadyStateUpdateAllocatesNothing) {
    // These vectors get their full size up front because the tweens keep references to the
    // elements; growing them later would leave those references dangling.
    std::vector<Value> values(200);
    std::vector<glm::vec3> positions(50, glm::vec3(0.f));
    std::vector<glm::quat> rotations(50, glm::quat(1.f, 0.f, 0.f, 0.f));
    int updates = 0;
    const AnimationCurve curve = AnimationCurve::EaseInOut(0.f, 0.f, 1.f, 1.f);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Cycles through the loop types so that each is measured.
        const LoopType type = static_cast<LoopType>(i % 3);
        TweenHandle h =
            FloatTo(values[i], 1.f + i, 0.3f + 0.01f * i).SetLoops(-1, type).OnUpdate([&] {
                ++updates;
            });
        if (i % 4 == 0) h.SetEase(curve);
        if (i % 5 == 0) h.SetUpdate(true).SetDelay(0.2f);
    }
    for (auto& p : positions) {
        ShakeSettings s;
        // A thousand seconds far outlasts the 610 frames, so these shakes are still running
        // throughout the measurement.
        engine.Shake([&p] { return p; }, [&p](const glm::vec3& v) { p = v; }, 1000.f, s);
    }
    for (auto& q : rotations) {
        engine
            .To([&q] { return q; }, [&q](const glm::quat& r) { q = r; },
                glm::angleAxis(1.f, glm::vec3(0, 1, 0)), 0.7f)
            .SetLoops(-1, LoopType::Incremental);
    }
    for (int i = 0; i < 10; ++i)
        engine.Update(1.f / 60.f, 1.f / 60.f);  // warm up: starts and shakes
    // Counting starts after the warm-up of about 0.17 s. The tweens delayed by 0.2 s are still
    // waiting then, so their start falls inside the measured stretch and must not allocate either.
    const testsupport::AllocationScope scope;
    for (int i = 0; i < 600; ++i) engine.Update(1.f / 60.f, 1.f / 60.f);
    EXPECT_EQ(scope.Count(), 0u);
    // Shows that the tweens really ran: the 160 without a delay alone account for 96,000 updates
    // over 600 frames, above the 90,000 asked for.
    EXPECT_GT(updates, 600 * 150);
}

}  // namespace
}  // namespace platform
