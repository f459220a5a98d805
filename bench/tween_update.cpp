// Cost of one tween engine update with 1,000 running tweens, against a baseline that
// advances the same 1,000 float animations in a plain array with the same ease.
// Reports heap allocations per steady-state frame (goal: 0).
#include <benchmark/benchmark.h>

#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/tween/ease.h"
#include "platform/tween/tween_engine.h"
#include "tests/support/alloc_counter.h"

namespace {

constexpr int kTweens = 1000;
constexpr float kDt = 1.f / 60.f;

void BM_TweenEngineFloats(benchmark::State& state) {
    platform::TweenEngine engine(1);
    std::vector<float> values(kTweens, 0.f);
    for (int i = 0; i < kTweens; ++i) {
        // The lambdas keep raw pointers into values, which is sized up front and must not grow
        // while the engine runs.
        float* v = &values[i];
        // Targets and lengths differ, from 1 in 0.5 s (i = 0) to 1000 in 1.499 s (i = 999), which
        // spreads the loop ends over many frames.
        engine.To([v] { return *v; }, [v](const float& x) { *v = x; }, 1.f + i, 0.5f + 0.001f * i)
            .SetLoops(-1, platform::LoopType::Yoyo);
    }
    // Ten updates before the first reading keep set-up and first-frame allocations out of the
    // steady-state count.
    for (int i = 0; i < 10; ++i) engine.Update(kDt, kDt);
    const std::uint64_t allocs = testsupport::AllocationCount();
    for (auto _ : state) {
        engine.Update(kDt, kDt);
        benchmark::DoNotOptimize(values.data());
    }
    // The right side is evaluated before the map lookup, so an allocation for the new counter
    // entry is not counted.
    state.counters["allocs_per_frame"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) /
        static_cast<double>(state.iterations());
    state.counters["tweens"] = kTweens;
}
BENCHMARK(BM_TweenEngineFloats);

// A mix as the game runs it: floats, positions, rotations, shakes.
void BM_TweenEngineMixed(benchmark::State& state) {
    platform::TweenEngine engine(1);
    // The four groups must add up to kTweens, which is what gets reported: 400 + 400 + 150 + 50 =
    // 1000.
    std::vector<float> floats(400, 0.f);
    std::vector<glm::vec3> positions(400, glm::vec3(0.f));
    std::vector<glm::quat> rotations(150, glm::quat(1.f, 0.f, 0.f, 0.f));
    std::vector<glm::vec3> shaken(50, glm::vec3(0.f));
    for (auto& f : floats) {
        float* v = &f;
        engine.To([v] { return *v; }, [v](const float& x) { *v = x; }, 1.f, 0.7f).SetLoops(-1);
    }
    for (auto& p : positions) {
        glm::vec3* v = &p;
        engine.To([v] { return *v; }, [v](const glm::vec3& x) { *v = x; }, glm::vec3(1.f), 0.5f)
            .SetEase(platform::Ease::OutBack)
            .SetLoops(-1, platform::LoopType::Yoyo);
    }
    for (auto& q : rotations) {
        glm::quat* v = &q;
        engine
            .To([v] { return *v; }, [v](const glm::quat& x) { *v = x; },
                glm::angleAxis(1.f, glm::vec3(0, 0, 1)), 1.f)
            .SetEase(platform::Ease::Linear)
            .SetLoops(-1, platform::LoopType::Incremental);
    }
    for (auto& p : shaken) {
        glm::vec3* v = &p;
        engine.Shake([v] { return *v; }, [v](const glm::vec3& x) { *v = x; }, 1e6f);
    }
    for (int i = 0; i < 10; ++i) engine.Update(kDt, kDt);
    const std::uint64_t allocs = testsupport::AllocationCount();
    for (auto _ : state) {
        engine.Update(kDt, kDt);
        benchmark::DoNotOptimize(floats.data());
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) /
        static_cast<double>(state.iterations());
    state.counters["tweens"] = kTweens;
}
BENCHMARK(BM_TweenEngineMixed);

// Baseline: the same float animations as BM_TweenEngineFloats, hand-written.
struct PlainAnim {
    // position is the time into the current pass, below duration after each update; loops counts
    // finished passes, and its lowest bit gives the direction.
    float start, end, duration, position;
    int loops;
    float* target;
};

void BM_BaselinePlainArray(benchmark::State& state) {
    std::vector<float> values(kTweens, 0.f);
    std::vector<PlainAnim> anims;
    for (int i = 0; i < kTweens; ++i)
        anims.push_back({0.f, 1.f + i, 0.5f + 0.001f * i, 0.f, 0, &values[i]});
    for (auto _ : state) {
        for (PlainAnim& a : anims) {
            a.position += kDt;
            // Subtracting the length instead of zeroing keeps the overshoot: with duration 0.5, a
            // position of 0.51 becomes 0.01 and loops goes up by one.
            while (a.position >= a.duration) {
                a.position -= a.duration;
                ++a.loops;
            }
            float t = a.position / a.duration;
            // Odd passes run backwards to match the engine's Yoyo: t = 0.02 becomes 0.98.
            // Mirroring before the ease makes the way back retrace the same curve.
            if (a.loops & 1) t = 1.f - t;
            *a.target =
                a.start + (a.end - a.start) * platform::EaseValue(platform::Ease::OutQuad, t);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tweens"] = kTweens;
}
BENCHMARK(BM_BaselinePlainArray);

}  // namespace

// Stays outside the anonymous namespace because it defines main.
BENCHMARK_MAIN();
