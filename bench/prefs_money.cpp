// Cost of earning money as a blended slice does: CurrencyManager::AddMoney(1) with three
// listeners (the service's own, which stores the money in a file-backed settings store, and
// two interface-like ones), against the bare PrefsStore::SetInt of the same key on the same
// kind of store, measured in the same run. Counters: median and 99th percentile in
// microseconds, allocations per call, and the median relative to the bare set.
//
// Also the automatic save of a world of 300 objects with no savable component (what the
// game saves every ten seconds), against storing the same "{}" text directly.
//
// Files live in $PREFS_BENCH_DIR if set, else under the system temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/persistence/save_handler.h"
#include "game/economy/currency_manager.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/world.h"
#include "tests/support/alloc_counter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kIterations = 20000;
constexpr int kSaveIterations = 2000;

class BenchStore {
public:
    BenchStore() {
        const char* env = std::getenv("PREFS_BENCH_DIR");
        const fs::path base = env ? fs::path(env) : fs::temp_directory_path();
        std::string pattern = (base / "prefs-money-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
        store = platform::PrefsStore::Open(m_path);
        for (int i = 0; i < 20; ++i) store->SetInt("UpgradeLevel_" + std::to_string(i), i);
        m_previous = platform::SetPrefs(store.get());
    }
    ~BenchStore() {
        platform::SetPrefs(m_previous);
        store.reset();
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::unique_ptr<platform::PrefsStore> store;

private:
    fs::path m_path;
    platform::PrefsStore* m_previous = nullptr;
};

struct Samples {
    std::vector<double> us;
    std::uint64_t allocations = 0;
    explicit Samples(int n) { us.reserve(static_cast<std::size_t>(n)); }
    double Report(benchmark::State& state) {
        std::sort(us.begin(), us.end());
        if (us.empty()) return 0.0;
        const double median = us[us.size() / 2];
        state.counters["median_us"] = median;
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        state.counters["allocs_per_call"] =
            static_cast<double>(allocations) / static_cast<double>(us.size());
        return median;
    }
};

template <class F, class P>
void TimedLoop(benchmark::State& state, Samples& samples, F&& op, P&& prepare) {
    for (auto _ : state) {
        prepare();
        const std::uint64_t a0 = testsupport::AllocationCount();
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        samples.allocations += testsupport::AllocationCount() - a0;
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        samples.us.push_back(seconds * 1e6);
    }
}
template <class F>
void TimedLoop(benchmark::State& state, Samples& samples, F&& op) {
    TimedLoop(state, samples, std::forward<F>(op), [] {});
}

// An ordinary component, for the save to enumerate.
class Filler : public platform::GameComponent {
    KESTREL_CLASS(Filler, platform::GameComponent)
public:
    static void Reflect(platform::TypeBuilder<Filler>&) {}
};

double g_setMedianUs = 0.0;
double g_textMedianUs = 0.0;

int g_heard = 0;
void InterfaceListener(int, int current) {
    g_heard += current & 1;
}
void SlotListener(int previous, int current) {
    g_heard += previous < current;
}

void BM_PrefsSetIntBaseline(benchmark::State& state) {
    BenchStore s;
    int value = 0;
    Samples samples(kIterations);
    TimedLoop(state, samples, [&] { s.store->SetInt("CurrentMoney", ++value); });
    g_setMedianUs = samples.Report(state);
}

void BM_CurrencyAddMoney(benchmark::State& state) {
    BenchStore s;
    platform::World world;
    auto& currency = world.CreateObject("-CurrencyManager").AddComponent<CurrencyManager>();
    currency.RegisterCreatedInstance();
    currency.AddMoneyChangeListener(&InterfaceListener);
    currency.AddMoneyChangeListener(&SlotListener);
    Samples samples(kIterations);
    TimedLoop(state, samples, [&] { currency.AddMoney(1); });
    if (s.store->GetInt("CurrentMoney") != static_cast<int>(currency.GetCurrentMoney()))
        state.SkipWithError("the stored money does not follow");
    const double median = samples.Report(state);
    if (g_setMedianUs > 0.0) state.counters["median_vs_set"] = median / g_setMedianUs;
    benchmark::DoNotOptimize(g_heard);
}

void BM_PrefsSetTextBaseline(benchmark::State& state) {
    BenchStore s;
    Samples samples(kSaveIterations);
    bool flip = false;
    // Alternate two texts: an unchanged value would not be written at all.
    TimedLoop(state, samples, [&] { s.store->SetText("SaveGame", (flip = !flip) ? "{}" : "{ }"); });
    g_textMedianUs = samples.Report(state);
}

void BM_SaveWorldOf300Objects(benchmark::State& state) {
    BenchStore s;
    platform::World world;
    auto& handler = world.CreateObject("-SaveHandler").AddComponent<SaveHandler>();
    handler.RegisterCreatedInstance();
    for (int i = 0; i < 300; ++i) {
        platform::SceneObject& o = world.CreateObject("object " + std::to_string(i));
        o.AddComponent<Filler>();
    }
    Samples samples(kSaveIterations);
    // Untimed: empty the document first, so that each save writes a changed value.
    TimedLoop(
        state, samples, [&] { handler.Save(); }, [&] { s.store->SetText("SaveGame", ""); });
    const double median = samples.Report(state);
    if (g_textMedianUs > 0.0) state.counters["median_vs_text"] = median / g_textMedianUs;
}

// Registration order is run order: each baseline before what it is compared with.
BENCHMARK(BM_PrefsSetIntBaseline)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurrencyAddMoney)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsSetTextBaseline)
    ->Iterations(kSaveIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveWorldOf300Objects)
    ->Iterations(kSaveIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
