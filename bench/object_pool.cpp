// Cost of ObjectFactory::Next on a created pool of 16 effect components, against a
// baseline that cycles an index over a plain vector of the same weak handles. Reports heap
// allocations per hand-out (goal: 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/utilities/object_factory.h"
#include "platform/log/log.h"
#include "tests/support/alloc_counter.h"

namespace {

// Times two ways of handing out pooled components: one benchmark asks the pool for its next item,
// the other walks a copied vector by index. Both build their own PoolWorld before the timed loop
// and increment plays through the handle, so each measured pass includes a dereference.
class PooledEffect : public GameComponent {
    KESTREL_CLASS(PooledEffect, GameComponent)
public:
    static void Reflect(TypeBuilder<PooledEffect>&) {}
    int plays = 0;
};

constexpr int kPoolSize = 16;

// Member order matters: quiet is constructed first and destroyed last, and the initializer of pool
// needs world already built.
struct PoolWorld {
    platform::LogCapture quiet;
    World world;
    ObjectFactory<PooledEffect> pool;
    PoolWorld() : pool(&world.CreateObject("effect").AddComponent<PooledEffect>(), kPoolSize) {
        pool.Create(&world.CreateObject("pools").transform());
    }
};

void BM_ObjectFactoryNext(benchmark::State& state) {
    PoolWorld w;
    // Read after the pool is built, so setup allocations stay out of the per-iteration figure.
    const std::uint64_t allocs = testsupport::AllocationCount();
    for (auto _ : state) {
        Ref<PooledEffect> item = w.pool.Next();
        ++item.get()->plays;
        benchmark::DoNotOptimize(item);
    }
    state.counters["allocs_per_next"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ObjectFactoryNext);

void BM_BaselineVectorCycle(benchmark::State& state) {
    PoolWorld w;
    const std::vector<Ref<PooledEffect>> items = *w.pool.items();
    Ref<PooledEffect> last;
    int index = -1;
    const std::uint64_t allocs = testsupport::AllocationCount();
    for (auto _ : state) {
        // Starting from -1, the first pass picks 0; after 15, 16 % 16 wraps back to 0.
        index = (index + 1) % kPoolSize;
        last = items[static_cast<std::size_t>(index)];
        Ref<PooledEffect> item = last;
        ++item.get()->plays;
        benchmark::DoNotOptimize(item);
    }
    state.counters["allocs_per_next"] =
        static_cast<double>(testsupport::AllocationCount() - allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BaselineVectorCycle);

}  // namespace

BENCHMARK_MAIN();
