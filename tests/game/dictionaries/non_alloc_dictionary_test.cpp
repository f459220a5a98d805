/*
 * Tests a hash dictionary that keeps its entries in nodes, finds them through chains and takes its
 * capacity from a table of primes. Enumeration follows the nodes, so the order of the keys shows
 * where each entry sits, and the growth and reuse tests read it through KeysInOrder. A removed
 * node goes to a later Add, and room once gained is kept through Clear, which lets the
 * steady-state test demand no allocations at all. The last test runs random operations beside a
 * std::unordered_map and compares the two after each step.
 */
#include "game/utilities/non_alloc_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/game/dictionaries/dictionary_test_keys.h"
#include "tests/support/alloc_counter.h"

using dictionary_test::CollidingKey;
using dictionary_test::CopyCase;
using dictionary_test::ErrorText;
using dictionary_test::MakeKey;

namespace {

// Equals the last entry of the prime table below; a request above it is refused, not rounded down.
constexpr std::uint32_t kLargestCapacity = 1610612741u;

template <class K, class V>
std::vector<K> KeysInOrder(const NonAllocDictionary<K, V>& d) {
    // Keys come in node order, which equals insertion order only while no freed node has been
    // reused.
    std::vector<K> out;
    for (const K& k : d.Keys()) out.push_back(k);
    return out;
}

// ---- capacity ---------------------------------------------------------------------------

struct CapacityCase {
    std::uint32_t requested;
    std::uint32_t expected;
};
inline void PrintTo(const CapacityCase& c, std::ostream* os) { *os << c.requested << " -> " << c.expected; }

class NonAllocCapacity : public testing::TestWithParam<CapacityCase> {};

TEST_P(NonAllocCapacity, RequestedCapacityIsRaisedToTheTable) {
    NonAllocDictionary<int, int> d(GetParam().requested);
    EXPECT_EQ(d.Capacity(), GetParam().expected);
    EXPECT_EQ(d.Count(), 0);
}

// A request that is itself in the table is kept (1543), one more moves to the next entry (1544 to
// 3079), and 0 still gives the smallest, 3.
INSTANTIATE_TEST_SUITE_P(Table, NonAllocCapacity,
                         testing::Values(CapacityCase{0, 3}, CapacityCase{3, 3}, CapacityCase{4, 7},
                                         CapacityCase{7, 7}, CapacityCase{8, 17},
                                         CapacityCase{100, 193}, CapacityCase{1543, 1543},
                                         CapacityCase{1544, 3079}),
                         [](const auto& info) { return "Requested" + std::to_string(info.param.requested); });

TEST(NonAllocDictionary, ConstructingBeyondTheLargestPrimeFails) {
    // The first request is one above the limit; the second is the largest 32-bit value, where
    // adding to the request would wrap around to a small number.
    for (std::uint32_t requested : {kLargestCapacity + 1, 0xFFFFFFFFu}) {
        try {
            NonAllocDictionary<int, int> d(requested);
            ADD_FAILURE() << "constructed with capacity " << requested;
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "NonAllocDictionary can't get larger than1610612741");
        }
    }
}

TEST(NonAllocDictionary, GrowthKeepsNodeIndicesAndOrder) {
    NonAllocDictionary<std::string, int> d(3);
    d.Add("a", 1);
    d.Add("b", 2);
    EXPECT_EQ(d.Capacity(), 3u);
    // The count has to stay below the capacity, so 3 nodes hold two entries and the third Add
    // moves to 7.
    d.Add("c", 3);
    EXPECT_EQ(d.Capacity(), 7u);
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"a", "b", "c"}));

    // Several more growth steps (7 -> 17 -> 29 -> 53): order and every lookup survive.
    std::vector<std::string> expected = {"a", "b", "c"};
    for (int i = 0; i < 40; ++i) {
        expected.push_back("k" + std::to_string(i));
        d.Add(expected.back(), 100 + i);
    }
    // There are 43 entries now: 29 nodes would hold only 28, while 53 hold up to 52.
    EXPECT_EQ(d.Capacity(), 53u);
    EXPECT_EQ(KeysInOrder(d), expected);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(d["k" + std::to_string(i)], 100 + i);
    EXPECT_EQ(d["a"], 1);
}

TEST(NonAllocDictionary, ClearKeepsCapacity) {
    NonAllocDictionary<int, int> d(0);
    for (int i = 0; i < 10; ++i) d.Add(i, i);
    // Ten entries from the smallest capacity: 3 holds two and 7 holds six, so the growth ends at
    // 17.
    ASSERT_EQ(d.Capacity(), 17u);
    d.Clear();
    EXPECT_EQ(d.Capacity(), 17u);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.ContainsKey(3));
    EXPECT_FALSE(d.GetEnumerator().Advance());
    // Refilled from node 1 again, without growing.
    for (int i = 20; i < 36; ++i) d.Add(i, i);
    // Keys 20 to 35 are 16 entries, the most that stay below 17, so a node lost in Clear would
    // force growth here.
    EXPECT_EQ(d.Capacity(), 17u);
    EXPECT_EQ(KeysInOrder(d).front(), 20);

    NonAllocDictionary<int, int> never;
    never.Clear();
    EXPECT_EQ(never.Count(), 0);
}

// ---- node reuse -------------------------------------------------------------------------

TEST(NonAllocDictionary, RemovedNodeIsReusedInPlace) {
    NonAllocDictionary<std::string, int> d(0);
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    EXPECT_TRUE(d.Remove("b"));
    d.Add("d", 4);
    // "d" sits between "a" and "c" because it took over the node freed by "b"; appending it would
    // give a, c, d.
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"a", "d", "c"}));
    EXPECT_EQ(d.Count(), 3);
}

TEST(NonAllocDictionary, MostRecentlyFreedNodeIsReusedFirst) {
    NonAllocDictionary<std::string, int> d(0);
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    d.Remove("a");
    d.Remove("b");
    d.Add("x", 10);  // takes b's node
    d.Add("y", 20);  // then a's
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"y", "x", "c"}));
    EXPECT_EQ(d.Capacity(), 7u);
    EXPECT_EQ(d["x"], 10);
    EXPECT_EQ(d["y"], 20);
}

TEST(NonAllocDictionary, RemoveUnlinksHeadMiddleAndTailOfAChain) {
    // Hash k % 3: keys 0, 3, 6, 9 share one chain (head is the newest: 9, 6, 3, 0).
    for (int victim : {9, 3, 0}) {
        // With room for 28 entries the five Adds cause no growth, so the chain is not rebuilt and
        // keeps the order given above. Key 1 has a different hash and checks that another chain is
        // left alone.
        NonAllocDictionary<CollidingKey, int> d(29);
        for (int k : {0, 3, 6, 9, 1}) d.Add(CollidingKey{k}, k * 10);
        EXPECT_TRUE(d.Remove(CollidingKey{victim}));
        // If the unlinking missed the node, the second Remove would find it again. The loop below
        // checks for the opposite mistake, cutting off the nodes behind the victim.
        EXPECT_FALSE(d.Remove(CollidingKey{victim}));
        EXPECT_FALSE(d.Remove(CollidingKey{12}));  // same chain, never present
        for (int k : {0, 3, 6, 9, 1})
            EXPECT_EQ(d.ContainsKey(CollidingKey{k}), k != victim)
                << "victim " << victim << " key " << k;
        EXPECT_EQ(d.Count(), 4);
    }
}

// ---- lookups and errors -----------------------------------------------------------------

TEST(NonAllocDictionary, MissingAndDuplicateKeysFailWithTheirTexts) {
    NonAllocDictionary<int, int> d(0);
    d.Add(7, 70);
    EXPECT_THROW((void)d[42], std::out_of_range);
    EXPECT_EQ(ErrorText([&] { (void)d[42]; }), "Key does not exist: 42");
    // A refused Add must not leave a half-made entry or change the old value, hence the checks of
    // the count and of 70 below.
    EXPECT_THROW(d.Add(7, 1), std::invalid_argument);
    EXPECT_EQ(ErrorText([&] { d.Add(7, 1); }), "Duplicate key 7");
    EXPECT_EQ(ErrorText([&] { d.Add({7, 2}); }), "Duplicate key 7");
    EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(d[7], 70);

    // The key is part of the text, so key types need a printable form: a string appears as it is,
    // a CollidingKey as "ck5".
    NonAllocDictionary<std::string, int> s(0);
    EXPECT_EQ(ErrorText([&] { (void)s.Get("pear"); }), "Key does not exist: pear");
    NonAllocDictionary<CollidingKey, int> c(0);
    EXPECT_EQ(ErrorText([&] { (void)c[CollidingKey{5}]; }), "Key does not exist: ck5");
}

TEST(NonAllocDictionary, TryGetValueResetsOnMiss) {
    NonAllocDictionary<int, std::string> d(0);
    d.Add(1, "one");
    std::string v = "stale";
    EXPECT_TRUE(d.TryGetValue(1, v));
    EXPECT_EQ(v, "one");
    EXPECT_FALSE(d.TryGetValue(2, v));
    EXPECT_EQ(v, "");
}

TEST(NonAllocDictionary, PairOperationsCompareTheValue) {
    NonAllocDictionary<int, int> d(0);
    d.Add(1, 10);
    EXPECT_TRUE(d.Contains({1, 10}));
    EXPECT_FALSE(d.Contains({1, 11}));
    EXPECT_FALSE(d.Contains({2, 0}));  // absent key, default value
    EXPECT_FALSE(d.Remove({1, 11}));
    EXPECT_TRUE(d.ContainsKey(1));
    EXPECT_FALSE(d.Remove({2, 0}));
    EXPECT_TRUE(d.Remove({1, 10}));
    EXPECT_EQ(d.Count(), 0);
}

TEST(NonAllocDictionary, SetReplacesOrInserts) {
    NonAllocDictionary<std::string, int> d(0);
    d.Set("a", 1);
    d.Set("b", 2);
    d.Set("a", 3);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d["a"], 3);
    // Replacing writes into the existing node, so "a" keeps its place in front.
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"a", "b"}));
}

// ---- enumeration ------------------------------------------------------------------------

TEST(NonAllocDictionary, EnumeratorsStepResetAndRestart) {
    NonAllocDictionary<int, std::string> d(0);
    d.Add(5, "five");
    d.Add(6, "six");

    // An enumerator starts before the first entry, so Advance has to be called before Current
    // gives a real pair. When Advance returns false, the enumerator is back at that start.
    auto it = d.GetEnumerator();
    EXPECT_EQ(it.Current().first, 0);  // default pair before the first step
    EXPECT_EQ(it.Current().second, "");
    ASSERT_TRUE(it.Advance());
    EXPECT_EQ(it.Current().first, 5);
    ASSERT_TRUE(it.Advance());
    EXPECT_EQ(it.Current().second, "six");
    EXPECT_FALSE(it.Advance());
    EXPECT_EQ(it.Current().first, 0);
    ASSERT_TRUE(it.Advance());  // a new pass from the first entry
    EXPECT_EQ(it.Current().first, 5);
    // Without the Reset, the next Advance would go on to 6.
    it.Reset();
    ASSERT_TRUE(it.Advance());
    EXPECT_EQ(it.Current().first, 5);

    auto values = d.Values();
    EXPECT_EQ(values.Current(), "");
    std::vector<std::string> seen;
    for (const std::string& v : values.GetEnumerator()) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<std::string>{"five", "six"}));

    std::vector<int> keys;
    for (auto [k, v] : d) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{5, 6}));

    NonAllocDictionary<int, int> empty(0);
    EXPECT_FALSE(empty.Keys().Advance());
    EXPECT_EQ(empty.begin(), empty.end());
}

TEST(NonAllocDictionary, EnumerationSkipsRemovedNodes) {
    NonAllocDictionary<int, int> d(0);
    for (int i = 1; i <= 6; ++i) d.Add(i, i);
    d.Remove(1);
    d.Remove(4);
    d.Remove(6);
    // The removed keys were in the first, a middle and the last node, so skipping is tested at
    // both ends.
    EXPECT_EQ(KeysInOrder(d), (std::vector<int>{2, 3, 5}));
}

// ---- CopyTo -----------------------------------------------------------------------------


class NonAllocCopyTo : public testing::TestWithParam<CopyCase> {};

TEST_P(NonAllocCopyTo, ChecksTheTarget) {
    const CopyCase& c = GetParam();
    NonAllocDictionary<int, int> d(0);
    // Keys start at 1 and untouched slots hold -1, so the two cannot be confused. Slots are
    // compared in node order: with 3 entries at index 2, slot 2 must be (1, 10) and slot 4 (3,
    // 30).
    for (int i = 0; i < c.entries; ++i) d.Add(i + 1, (i + 1) * 10);
    std::vector<std::pair<int, int>> array(c.arrayLength, {-1, -1});
    const std::string error = ErrorText([&] { d.CopyTo(array, c.index); });
    if (c.error == nullptr) {
        ASSERT_EQ(error, "(no error)");
        for (int i = 0; i < static_cast<int>(array.size()); ++i) {
            const int entry = i - c.index;
            const auto expected = entry >= 0 && entry < c.entries
                                      ? std::pair(entry + 1, (entry + 1) * 10)
                                      : std::pair(-1, -1);
            EXPECT_EQ(array[i], expected) << "slot " << i;
        }
    } else {
        EXPECT_EQ(error, c.error);
        // A refused copy must leave the target untouched, so the size has to be checked before the
        // first write.
        EXPECT_TRUE(std::all_of(array.begin(), array.end(), [](auto p) { return p.first == -1; }));
    }
}

// Index 5 of 5 is a permitted start: it succeeds with no entries and fails with one. Indices -1
// and 6 are refused even for an empty dictionary.
INSTANTIATE_TEST_SUITE_P(
    Cases, NonAllocCopyTo,
    testing::Values(CopyCase{0, 5, 5, nullptr},
                    CopyCase{1, 5, 5, "Array plus offset are too small to fit all items in."},
                    CopyCase{3, 5, 2, nullptr},
                    CopyCase{3, 5, 3, "Array plus offset are too small to fit all items in."},
                    CopyCase{0, 5, -1, ""}, CopyCase{0, 5, 6, ""}),
    [](const auto& info) { return NameOf(info.param); });

TEST(NonAllocDictionary, CopyToErrorKinds) {
    NonAllocDictionary<int, int> d(0);
    std::vector<std::pair<int, int>> array(2);
    EXPECT_THROW(d.CopyTo(std::span<std::pair<int, int>>(), 0), std::invalid_argument);
    EXPECT_EQ(ErrorText([&] { d.CopyTo({}, 0); }), "Missing argument: array");
    EXPECT_THROW(d.CopyTo(array, -1), std::out_of_range);
    EXPECT_THROW(d.CopyTo(array, 3), std::out_of_range);
    d.Add(1, 1);
    // Index 2 is a permitted start for two slots, so this fails for lack of room and gives a
    // different exception type from index 3.
    EXPECT_THROW(d.CopyTo(array, 2), std::invalid_argument);
}

// ---- no allocation once there is room ---------------------------------------------------

template <class K>
void CheckSteadyStateAllocatesNothing() {
    std::vector<K> keys;
    for (int i = 0; i < 200; ++i) keys.push_back(MakeKey<K>(i));
    const K absent = MakeKey<K>(1000);
    // A capacity of 389 for 200 keys rules out growth, and the keys were built beforehand because
    // making one may allocate.
    NonAllocDictionary<K, int> d(389);
    for (const K& k : keys) d.Add(k, 1);  // first fill of the nodes
    // First iteration: its empty node is a function-local static, whose destructor's
    // registration at exit may allocate once (depending on how many came before).
    for (auto [k, v] : d) (void)v;
    d.Clear();

    // Counting begins here, after the nodes, the keys and the enumerator's static have had their
    // one-time allocations.
    testsupport::AllocationScope scope;
    long sum = 0;
    for (int round = 0; round < 3; ++round) {
        for (const K& k : keys) d.Add(k, 2);
        for (const K& k : keys) d.Set(k, 3);
        for (const K& k : keys) {
            int v = 0;
            sum += d.TryGetValue(k, v) ? v : 0;
            sum += d.ContainsKey(absent) ? 1 : 0;
            sum += d[k];
        }
        for (auto [k, v] : d) sum += v;
        for (int v : d.Values()) sum += v;
        // Every second key is removed and added again, which sends 100 Adds through freed nodes.
        for (std::size_t i = 0; i < keys.size(); i += 2) d.Remove(keys[i]);
        for (std::size_t i = 0; i < keys.size(); i += 2) d.Add(keys[i], 4);
        d.Clear();
    }
    EXPECT_EQ(scope.Count(), 0u);
    // Each round adds 1200 from the lookups and 600 from each of the two enumerations, so the sum
    // ends at 7200. Using it also keeps the reads from being optimised away.
    EXPECT_GT(sum, 0);
}

TEST(NonAllocDictionary, SteadyStateAllocatesNothingIntKeys) {
    CheckSteadyStateAllocatesNothing<int>();
}
TEST(NonAllocDictionary, SteadyStateAllocatesNothingShortTextKeys) {
    CheckSteadyStateAllocatesNothing<std::string>();
}

TEST(NonAllocDictionary, RemoveAndClearReleaseValues) {
    auto value = std::make_shared<int>(1);
    NonAllocDictionary<int, std::shared_ptr<int>> d(0);
    d.Add(1, value);
    d.Add(2, value);
    d.Add(3, value);
    // One local owner and three stored copies. The count must fall at once on Remove and Clear, so
    // a freed node may not hold on to its old value until it is reused.
    EXPECT_EQ(value.use_count(), 4);
    d.Remove(2);
    EXPECT_EQ(value.use_count(), 3);
    d.Clear();
    EXPECT_EQ(value.use_count(), 1);
}

TEST(NonAllocDictionary, CopiesAreIndependent) {
    NonAllocDictionary<std::string, int> a(0);
    a.Add("x", 1);
    NonAllocDictionary<std::string, int> b = a;
    b.Set("x", 2);
    b.Add("y", 3);
    EXPECT_EQ(a["x"], 1);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b["x"], 2);
    EXPECT_EQ(b.Count(), 2);
}

TEST(DictionaryHash, StandardKeys) {
    EXPECT_EQ(DictionaryHash<int>{}(5), 5u);
    EXPECT_EQ(DictionaryHash<int>{}(-1), 0xFFFFFFFFu);
    // The upper and lower 32 bits are both 1 and cancel each other out.
    EXPECT_EQ(DictionaryHash<std::int64_t>{}(0x100000001LL), 0u);  // halves folded together
    EXPECT_EQ(DictionaryHash<std::string>{}("melon"), DictionaryHash<std::string_view>{}("melon"));
    // The same letters in another order must hash differently, so a plain sum of the characters
    // would not do.
    EXPECT_NE(DictionaryHash<std::string>{}("melon"), DictionaryHash<std::string>{}("lemon"));
    // Both hold 0, so only a hash of the address tells the keys apart.
    int x = 0, y = 0;
    EXPECT_NE(DictionaryHash<int*>{}(&x), DictionaryHash<int*>{}(&y));

    NonAllocDictionary<const int*, int> byAddress(0);
    byAddress.Add(&x, 1);
    byAddress.Add(&y, 2);
    EXPECT_EQ(byAddress[&y], 2);
}

// ---- randomised model test --------------------------------------------------------------

bool InPrimeTable(std::uint32_t c) {
    static const std::uint32_t table[] = {
        3,        7,         17,        29,        53,        97,        193,      389,
        769,      1543,      3079,      6151,      12289,     24593,     49157,    98317,
        196613,   393241,    786433,    1572869,   3145739,   6291469,   12582917, 25165843,
        50331653, 100663319, 201326611, 402653189, 805306457, 1610612741};
    return std::find(std::begin(table), std::end(table), c) != std::end(table);
}

template <class K>
class NonAllocModel : public testing::Test {};
using NonAllocModelKeyTypes = testing::Types<int, std::string, CollidingKey>;
// CollidingKey has only three hash values, so its run works on long chains, which the other key
// types hardly form.
TYPED_TEST_SUITE(NonAllocModel, NonAllocModelKeyTypes);

// Long random sequences of operations, checked against std::unordered_map after every step.
TYPED_TEST(NonAllocModel, MatchesUnorderedMap) {
    using K = TypeParam;
    constexpr int kKeySpace = 60;  // small, so keys are removed and re-added often
    std::vector<K> keys;
    for (int i = 0; i < kKeySpace; ++i) keys.push_back(MakeKey<K>(i));

    for (std::uint32_t seed : {1u, 2u, 3u, 20240601u}) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        // Requests of 0 to 9 start at 3, 7 or 17 nodes, so runs can begin at different points of
        // the growth path.
        NonAllocDictionary<K, int> d(static_cast<std::uint32_t>(pick(10)));
        std::unordered_map<K, int, DictionaryStdHasher<K>> model;
        std::uint32_t lastCapacity = d.Capacity();

        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const K& k = keys[pick(kKeySpace)];
            const int v = pick(1000);
            const int op = pick(100);
            if (op < 30) {
                const bool present = model.count(k) != 0;
                if (present) {
                    EXPECT_THROW(d.Add(k, v), std::invalid_argument);
                } else {
                    d.Add(k, v);
                    model[k] = v;
                }
            } else if (op < 50) {
                d.Set(k, v);
                model[k] = v;
            } else if (op < 70) {
                EXPECT_EQ(d.Remove(k), model.erase(k) == 1);
            } else if (op < 78) {
                auto it = model.find(k);
                // About half the tries on a present key use its real value; a random one out of
                // 1000 would rarely match.
                const int probe = (it != model.end() && pick(2) == 0) ? it->second : v;
                const bool expected = it != model.end() && it->second == probe;
                EXPECT_EQ(d.Remove(std::pair<K, int>(k, probe)), expected);
                if (expected) model.erase(it);
            } else if (op < 79) {
                d.Clear();
                model.clear();
            } else {
                auto it = model.find(k);
                int got = -1;
                EXPECT_EQ(d.TryGetValue(k, got), it != model.end());
                EXPECT_EQ(got, it != model.end() ? it->second : 0);
                EXPECT_EQ(d.Contains(std::pair<K, int>(k, v)),
                          it != model.end() && it->second == v);
                if (it == model.end()) {
                    EXPECT_THROW((void)d[k], std::out_of_range);
                }
            }

            // Full comparison after every step.
            ASSERT_EQ(d.Count(), static_cast<int>(model.size()));
            ASSERT_TRUE(InPrimeTable(d.Capacity()));
            // Neither Remove nor Clear gives capacity back.
            ASSERT_GE(d.Capacity(), lastCapacity);
            ASSERT_LT(static_cast<std::uint32_t>(d.Count()), d.Capacity());
            lastCapacity = d.Capacity();
            int enumerated = 0;
            for (auto [ek, ev] : d) {
                auto it = model.find(ek);
                ASSERT_NE(it, model.end()) << "enumerated a key the model does not hold";
                ASSERT_EQ(ev, it->second);
                ++enumerated;
            }
            ASSERT_EQ(enumerated, d.Count());  // each entry once
            // The enumeration above shows that d holds nothing extra; this direction shows that
            // lookups reach each model key through its chain.
            for (const auto& [mk, mv] : model) {
                ASSERT_TRUE(d.ContainsKey(mk));
                ASSERT_EQ(d[mk], mv);
            }
        }
    }
}

}  // namespace
