// NonAllocDictionary against std::unordered_map (the baseline), same keys, same run.
// Each iteration runs one batch of N operations on the dictionary and the same batch on the
// baseline (alternating which goes first), timing each separately. Reported counters:
//   ns_per_op        NonAllocDictionary, nanoseconds per operation
//   std_ns_per_op    std::unordered_map, nanoseconds per operation
//   ratio            ns_per_op / std_ns_per_op (below 1: faster than the baseline)
//   allocs_per_op    heap allocations per operation once the capacity suffices (goal 0)
//   std_allocs_per_op
// Preparing a batch (refilling before removals, clearing before insertions) is not timed.
// The benchmark's own time column is the dictionary's time per batch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/utilities/non_alloc_dictionary.h"
#include "tests/support/alloc_counter.h"

namespace {

enum class Op { LookupHit, LookupMiss, Insert, Remove };

// 2 * n distinct keys: the first n are stored, the rest are misses. Shuffled, so lookups
// and removals do not follow insertion order.
template <class K>
void MakeKeys(std::size_t n, std::vector<K>& present, std::vector<K>& absent) {
    std::mt19937 rng(12345);
    std::unordered_set<std::uint32_t> used;
    std::vector<K> all;
    while (all.size() < 2 * n) {
        std::uint32_t r = rng();
        if constexpr (!std::is_same_v<K, int>) r %= 1000000000u;  // <= 14 chars: no heap text
        if (!used.insert(r).second) continue;
        if constexpr (std::is_same_v<K, int>)
            all.push_back(static_cast<int>(r));
        else
            all.push_back("fruit" + std::to_string(r));
    }
    present.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    absent.assign(all.begin() + static_cast<std::ptrdiff_t>(n), all.end());
}

template <class K>
struct Ours {
    NonAllocDictionary<K, int> d;
    explicit Ours(std::size_t n) : d(static_cast<std::uint32_t>(n + 1)) {}
    bool Find(const K& k, int& v) const { return d.TryGetValue(k, v); }
    void Insert(const K& k, int v) { d.Add(k, v); }
    bool Remove(const K& k) { return d.Remove(k); }
    void Clear() { d.Clear(); }
};

template <class K>
struct Baseline {
    std::unordered_map<K, int> m;
    explicit Baseline(std::size_t n) { m.reserve(n); }
    bool Find(const K& k, int& v) const {
        auto it = m.find(k);
        if (it == m.end()) return false;
        v = it->second;
        return true;
    }
    void Insert(const K& k, int v) { m.emplace(k, v); }
    bool Remove(const K& k) { return m.erase(k) != 0; }
    void Clear() { m.clear(); }
};

struct Totals {
    double seconds = 0;
    std::uint64_t allocations = 0;
};

// One batch of `op` over the keys; answers the seconds spent and adds the allocations.
template <Op op, class D, class K>
double RunBatch(D& d, const std::vector<K>& present, const std::vector<K>& absent, Totals& t) {
    if constexpr (op == Op::Insert || op == Op::Remove) d.Clear();
    if constexpr (op == Op::Remove)
        for (std::size_t i = 0; i < present.size(); ++i) d.Insert(present[i], static_cast<int>(i));

    testsupport::AllocationScope allocs;
    const auto start = std::chrono::steady_clock::now();
    long sum = 0;
    if constexpr (op == Op::LookupHit || op == Op::LookupMiss) {
        const std::vector<K>& keys = op == Op::LookupHit ? present : absent;
        for (const K& k : keys) {
            int v = 0;
            sum += d.Find(k, v) ? v : 1;
        }
    } else if constexpr (op == Op::Insert) {
        for (std::size_t i = 0; i < present.size(); ++i) d.Insert(present[i], static_cast<int>(i));
    } else {
        for (const K& k : present) sum += d.Remove(k) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sum);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.allocations += allocs.Count();
    t.seconds += s;
    return s;
}

template <class K, Op op>
void BM_Dictionary(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<K> present, absent;
    MakeKeys(n, present, absent);

    Ours<K> ours(n);
    Baseline<K> base(n);
    for (std::size_t i = 0; i < n; ++i) {
        ours.Insert(present[i], static_cast<int>(i));
        base.Insert(present[i], static_cast<int>(i));
    }
    // Warm both once, so first-use costs (node slots touched first, baseline rehash) are not
    // counted.
    Totals warm;
    RunBatch<op>(ours, present, absent, warm);
    RunBatch<op>(base, present, absent, warm);

    Totals oursT, baseT;
    bool oursFirst = true;
    for (auto _ : state) {
        double s;
        if (oursFirst) {
            s = RunBatch<op>(ours, present, absent, oursT);
            RunBatch<op>(base, present, absent, baseT);
        } else {
            RunBatch<op>(base, present, absent, baseT);
            s = RunBatch<op>(ours, present, absent, oursT);
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(s);
    }
    const double ops = static_cast<double>(state.iterations()) * static_cast<double>(n);
    state.counters["ns_per_op"] = oursT.seconds * 1e9 / ops;
    state.counters["std_ns_per_op"] = baseT.seconds * 1e9 / ops;
    state.counters["ratio"] = oursT.seconds / baseT.seconds;
    state.counters["allocs_per_op"] = static_cast<double>(oursT.allocations) / ops;
    state.counters["std_allocs_per_op"] = static_cast<double>(baseT.allocations) / ops;
    state.SetItemsProcessed(static_cast<std::int64_t>(ops));
}

#define DICT_BENCH(K, OP, NAME) \
    BENCHMARK_TEMPLATE(BM_Dictionary, K, OP)->Name(NAME)->Arg(1000)->Arg(100000)->UseManualTime()

DICT_BENCH(int, Op::LookupHit, "int/lookup_hit");
DICT_BENCH(int, Op::LookupMiss, "int/lookup_miss");
DICT_BENCH(int, Op::Insert, "int/insert");
DICT_BENCH(int, Op::Remove, "int/remove");
DICT_BENCH(std::string, Op::LookupHit, "string/lookup_hit");
DICT_BENCH(std::string, Op::LookupMiss, "string/lookup_miss");
DICT_BENCH(std::string, Op::Insert, "string/insert");
DICT_BENCH(std::string, Op::Remove, "string/remove");

}  // namespace

BENCHMARK_MAIN();
