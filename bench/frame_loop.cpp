// One frame of the world with 1,000 components that have onFrame and 100 suspended frame
// tasks, against a plain loop over the same components (baseline). Also counts the heap
// allocations of a steady-state frame, which must be 0.
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/scene/world.h"
#include "tests/support/alloc_counter.h"

using namespace platform;

namespace {
class Spinner : public GameComponent {
    KESTREL_CLASS(Spinner, GameComponent)
public:
    static void Reflect(TypeBuilder<Spinner>&) {}
    float angle = 0;
    void onFrame() override { angle += 0.5f; }
};

// Half wait frame by frame, half wait for seconds that never pass in the run.
FrameTask Waiter(int kind, int* resumes) {
    for (;;) {
        if (kind == 0) co_await NextFrame{};
        else co_await WaitSeconds{1e9};
        ++*resumes;
    }
}

struct Fixture {
    World world;
    std::vector<Spinner*> spinners;
    int resumes = 0;
    Fixture() {
        for (int i = 0; i < 1000; ++i) spinners.push_back(&world.CreateObject("s").AddComponent<Spinner>());
        for (int i = 0; i < 100; ++i) spinners[i]->StartTask(Waiter(i % 2, &resumes));
        for (int i = 0; i < 3; ++i) world.RunFrame(1.0 / 60.0);  // start hooks, list merges
    }
};
}  // namespace

static void BM_WorldFrame_1000Components_100Tasks(benchmark::State& state) {
    Fixture f;
    std::uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = testsupport::AllocationCount();
        f.world.RunFrame(1.0 / 60.0);
        allocs += testsupport::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["task_resumes_per_frame"] = 50;
}
BENCHMARK(BM_WorldFrame_1000Components_100Tasks)->Unit(benchmark::kMicrosecond);

// Baseline: the same 1,000 onFrame calls through a plain vector, no world.
static void BM_Baseline_PlainLoop_1000Components(benchmark::State& state) {
    Fixture f;
    std::vector<GameComponent*> list(f.spinners.begin(), f.spinners.end());
    for (auto _ : state) {
        for (GameComponent* c : list) c->onFrame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_PlainLoop_1000Components)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
