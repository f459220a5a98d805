// Cost of one durable settings write (an integer, as the money is written on every blended
// slice), against two baselines measured in the same run:
//  - the same prepared SQLite UPSERT issued directly on a WAL, synchronous=NORMAL file with
//    SQLite's default automatic checkpoint (inside a commit, every ~1000 commits),
//  - a set into an in-memory std::unordered_map (what a write costs without durability).
// Each iteration is timed on its own; the counters give the median and the 99th percentile
// in microseconds (also the 99.9th and the maximum, where checkpoints show), and the
// store's median relative to the raw SQLite one.
//
// The file lives in $PREFS_BENCH_DIR if set, else under the system temporary directory:
// point it at the disk the game's data directory is on.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kIterations = 20000;

class BenchDir {
public:
    BenchDir() {
        const char* env = std::getenv("PREFS_BENCH_DIR");
        const fs::path base = env ? fs::path(env) : fs::temp_directory_path();
        std::string pattern = (base / "prefs-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Median of the samples, kept per benchmark for the ratio counter.
double g_rawMedianUs = 0.0;

struct Samples {
    std::vector<double> us;
    Samples() { us.reserve(kIterations); }

    void Report(benchmark::State& state, double* medianOut = nullptr) {
        std::sort(us.begin(), us.end());
        if (us.empty()) return;
        const double median = us[us.size() / 2];
        const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        state.counters["median_us"] = median;
        state.counters["p99_us"] = p99;
        state.counters["p999_us"] = us[std::min(us.size() - 1, us.size() * 999 / 1000)];
        state.counters["max_us"] = us.back();
        if (medianOut) *medianOut = median;
    }
};

template <class F>
void TimedLoop(benchmark::State& state, Samples& samples, F&& op) {
    std::int32_t value = 0;
    for (auto _ : state) {
        ++value;  // A new value every time: an unchanged value is not written at all.
        const auto t0 = Clock::now();
        op(value);
        const auto t1 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        samples.us.push_back(seconds * 1e6);
    }
}

void BM_RawSqliteUpsert(benchmark::State& state) {
    BenchDir dir;
    const std::string file = (dir.path() / "raw.sqlite").string();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE prefs(name TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO prefs(name, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(name) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    const std::string key = "CurrentMoney";
    Samples samples;
    TimedLoop(state, samples, [&](std::int32_t v) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, 0);
        sqlite3_bind_int(stmt, 3, v);
        if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("raw upsert failed");
        sqlite3_reset(stmt);
    });
    samples.Report(state, &g_rawMedianUs);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void BM_PrefsStoreSetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = platform::PrefsStore::Open(dir.path());
    if (!store->IsPersistent()) {
        state.SkipWithError("store is not persistent");
        return;
    }
    // A realistic neighbourhood of keys around the one being written.
    for (int i = 0; i < 20; ++i) store->SetInt("UpgradeLevel_" + std::to_string(i), i);
    store->SetText("SaveGame", std::string(2000, 's'));
    Samples samples;
    TimedLoop(state, samples, [&](std::int32_t v) { store->SetInt("CurrentMoney", v); });
    double median = 0.0;
    samples.Report(state, &median);
    if (g_rawMedianUs > 0.0) state.counters["median_vs_raw"] = median / g_rawMedianUs;
}

void BM_UnorderedMapSet(benchmark::State& state) {
    std::unordered_map<std::string, std::int32_t> map;
    map["CurrentMoney"] = 0;
    const std::string key = "CurrentMoney";
    Samples samples;
    TimedLoop(state, samples, [&](std::int32_t v) {
        map[key] = v;
        benchmark::DoNotOptimize(map);
    });
    samples.Report(state);
}

// Reads are served from memory: for scale against the writes.
void BM_PrefsStoreGetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = platform::PrefsStore::Open(dir.path());
    store->SetInt("CurrentMoney", 1);
    Samples samples;
    TimedLoop(state, samples, [&](std::int32_t) { benchmark::DoNotOptimize(store->GetInt("CurrentMoney")); });
    samples.Report(state);
}

// Registration order is run order: the raw baseline first, so the store can report the ratio.
BENCHMARK(BM_RawSqliteUpsert)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsStoreSetInt)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnorderedMapSet)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsStoreGetInt)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
