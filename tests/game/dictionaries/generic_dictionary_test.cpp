/*
 * Tests a dictionary that stores its pairs in a public list and finds them through a map, checking
 * that the two stay in step. Tests either go through Add and Set, or write the list directly and
 * then call onAfterRestore, which has to come before lookups because it rebuilds the map. The map
 * uses the first pair of a key, while later duplicates stay in the list unused. Checks therefore
 * compare the list pair by pair as well as asking the map. The random test at the end does this
 * against a plain list whose pairs are flagged as used or not.
 */
#include "game/utilities/generic_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/game/dictionaries/dictionary_test_keys.h"

using dictionary_test::CopyCase;
using dictionary_test::ErrorText;
using dictionary_test::MakeKey;

namespace {

using Dict = GenericDictionary<std::string, int>;
using Stored = std::vector<Dict::KeyValuePair>;

// Imitates a load: the pairs go straight into the list, bypassing the duplicate check in Add, and
// onAfterRestore then builds the map from them.
Dict Loaded(Stored list) {
    Dict d;
    d.list = std::move(list);
    d.onAfterRestore();
    return d;
}

TEST(GenericDictionary, LoadingKeepsTheFirstPairOfAKey) {
    Dict d = Loaded({{"a", 1}, {"b", 2}, {"a", 3}});
    EXPECT_EQ(d.Count(), 2);  // the map, not the list
    EXPECT_EQ(d["a"], 1);
    EXPECT_EQ(d["b"], 2);
    EXPECT_EQ(d.list, (Stored{{"a", 1}, {"b", 2}, {"a", 3}}));

    d.Set("a", 5);  // rewrites the pair the map uses, not the ignored duplicate
    EXPECT_EQ(d.list, (Stored{{"a", 5}, {"b", 2}, {"a", 3}}));
    EXPECT_EQ(d["a"], 5);
}

TEST(GenericDictionary, RestoringReplacesEarlierContent) {
    Dict d;
    d.Add("old", 1);
    // Assigning the list drops "old" from the list but not from the map, so the restore has to
    // empty the map before filling it.
    d.list = {{"x", 7}};
    d.onAfterRestore();
    EXPECT_FALSE(d.ContainsKey("old"));
    EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(d["x"], 7);
}

TEST(GenericDictionary, NoneKeysStayInTheListButAreIgnored) {
    const int a = 0, b = 0;
    GenericDictionary<const int*, int> d;
    d.list = {{nullptr, 1}, {&a, 2}, {nullptr, 3}, {&b, 4}};
    d.onAfterRestore();
    EXPECT_EQ(d.Count(), 2);
    EXPECT_FALSE(d.ContainsKey(nullptr));
    EXPECT_EQ(d[&b], 4);
    EXPECT_EQ(d.list.size(), 4u);
    d.Set(&a, 20);  // positions recorded on load skip nothing
    EXPECT_EQ(d.list[1].Value, 20);
    // The list is null, &a, null, &b. Removing index 1 moves &b from 3 to 2, because null pairs
    // take up positions although the map ignores them.
    EXPECT_TRUE(d.Remove(&a));
    d.Set(&b, 40);
    EXPECT_EQ(d.list[2].Value, 40);
    EXPECT_EQ(d.list.size(), 3u);
}

TEST(GenericDictionary, RemoveShiftsLaterPositions) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    // Erasing index 0 moves "b" from 1 to 0 and "c" from 2 to 1. If the recorded positions did not
    // follow, Set("c") would write outside the two remaining pairs.
    EXPECT_TRUE(d.Remove("a"));
    d.Set("c", 9);
    EXPECT_EQ(d.list, (Stored{{"b", 2}, {"c", 9}}));
    EXPECT_FALSE(d.Remove("a"));
}

TEST(GenericDictionary, SetAfterRemovingTheLastPairAppends) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    // No later pair has to move here, but index 1 is free again. "z" is appended there, and the
    // second Set must find it at that index instead of appending once more.
    EXPECT_TRUE(d.Remove("b"));
    d.Set("z", 26);
    EXPECT_EQ(d.list, (Stored{{"a", 1}, {"z", 26}}));
    d.Set("z", 27);
    EXPECT_EQ(d.list, (Stored{{"a", 1}, {"z", 27}}));
}

TEST(GenericDictionary, RemoveAfterALoadedDuplicateLeavesTheDuplicateIgnored) {
    Dict d = Loaded({{"a", 1}, {"b", 2}, {"a", 3}});
    // Only index 0 is erased. The pair {"a", 3} moves to index 1 without being promoted, since
    // only a restore reconsiders duplicates, and "b" moves to index 0, where the Set below must
    // write.
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_FALSE(d.ContainsKey("a"));
    EXPECT_EQ(d.list, (Stored{{"b", 2}, {"a", 3}}));
    d.Set("b", 4);
    EXPECT_EQ(d.list, (Stored{{"b", 4}, {"a", 3}}));
}

TEST(GenericDictionary, PairOperationsCompareTheValue) {
    Dict d;
    d.Add({"k", 1});
    EXPECT_TRUE(d.Contains({"k", 1}));
    EXPECT_FALSE(d.Contains({"k", 2}));
    // The value 0 is what a failed lookup yields, so Contains must go by whether the key was
    // found, not by the value alone.
    EXPECT_FALSE(d.Contains({"absent", 0}));
    // The pair type is written out because a bare {"k", 2} could also be read as a std::string
    // built from a pointer and a length, which would suit the overload that takes a key.
    EXPECT_FALSE(d.Remove(Dict::Pair{"k", 2}));
    EXPECT_TRUE(d.ContainsKey("k"));
    EXPECT_EQ(d.list.size(), 1u);
    EXPECT_TRUE(d.Remove(Dict::Pair{"k", 1}));
    EXPECT_TRUE(d.list.empty());
}

TEST(GenericDictionary, FailedOperationsChangeNothing) {
    Dict d;
    d.Add("a", 1);
    EXPECT_THROW(d.Add("a", 2), std::invalid_argument);
    EXPECT_EQ(ErrorText([&] { d.Add("a", 2); }), "Key already present: a");
    EXPECT_THROW((void)d["b"], std::out_of_range);
    EXPECT_EQ(ErrorText([&] { (void)d.Get("b"); }), "Key not found: b");
    EXPECT_EQ(d.list, (Stored{{"a", 1}}));
    // Starting from 5 shows that a miss overwrites the output with 0 instead of leaving it alone.
    int v = 5;
    EXPECT_FALSE(d.TryGetValue("b", v));
    EXPECT_EQ(v, 0);
}

TEST(GenericDictionary, ClearEmptiesListAndMap) {
    // The duplicate makes the list longer than the map, two pairs against one. The Set after Clear
    // would go wrong if an old position of "a" were left behind.
    Dict d = Loaded({{"a", 1}, {"a", 2}});
    d.Clear();
    EXPECT_TRUE(d.list.empty());
    EXPECT_EQ(d.Count(), 0);
    d.Set("a", 3);
    EXPECT_EQ(d.list, (Stored{{"a", 3}}));
}

TEST(GenericDictionary, EnumerationAndViewsFollowTheMap) {
    Dict d = Loaded({{"a", 1}, {"b", 2}, {"a", 3}});
    std::map<std::string, int> seen;
    for (const auto& [k, v] : d) seen[k] = v;
    EXPECT_EQ(seen, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    auto keys = d.Keys();
    d.Add("c", 4);  // the views are live
    EXPECT_EQ(std::ranges::distance(keys), 3);
    int total = 0;
    for (int v : d.Values()) total += v;
    EXPECT_EQ(total, 7);
}


class GenericCopyTo : public testing::TestWithParam<CopyCase> {};

TEST_P(GenericCopyTo, ChecksTheTarget) {
    const CopyCase& c = GetParam();
    Dict d;
    for (int i = 0; i < c.entries; ++i) d.Add("k" + std::to_string(i), i);
    std::vector<std::pair<std::string, int>> array(c.arrayLength, {"unset", -1});
    const std::string error = ErrorText([&] { d.CopyTo(array, c.index); });
    if (c.error) {
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_EQ(error, "(no error)");
    // The written pairs are collected by key so that the test does not rely on their order. Slots
    // outside the range must keep -1: with 3 entries at index 2 of 5, those are slots 0 and 1.
    std::map<std::string, int> written;
    for (int i = 0; i < static_cast<int>(array.size()); ++i) {
        if (i >= c.index && i < c.index + c.entries)
            written.insert(array[i]);
        else
            EXPECT_EQ(array[i].second, -1) << "slot " << i;
    }
    EXPECT_EQ(written.size(), static_cast<std::size_t>(c.entries));
    for (const auto& [k, v] : written) EXPECT_EQ(d[k], v);
}

// An index equal to the length passes when there is nothing to copy (0 entries at 5), but one past
// it fails even then. Three entries at index 3 would need 6 slots of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericCopyTo,
    testing::Values(
        CopyCase{3, 5, 2, nullptr}, CopyCase{0, 5, 5, nullptr},
        CopyCase{1, 5, -1, "The starting array index cannot be negative."},
        CopyCase{3, 5, 3, "The destination array has fewer elements than the collection."},
        CopyCase{0, 5, 6, "The destination array has fewer elements than the collection."}),
    [](const auto& info) { return NameOf(info.param); });

TEST(GenericDictionary, CopyToErrorKinds) {
    Dict d;
    std::vector<std::pair<std::string, int>> array(1);
    EXPECT_THROW(d.CopyTo({}, 0), std::invalid_argument);
    EXPECT_EQ(ErrorText([&] { d.CopyTo({}, 0); }), "The array cannot be null.");
    EXPECT_THROW(d.CopyTo(array, -1), std::out_of_range);
    d.Add("a", 1);
    d.Add("b", 2);
    EXPECT_THROW(d.CopyTo(array, 0), std::invalid_argument);
}

// ---- randomised model test --------------------------------------------------------------

// The model: the stored list, each pair marked whether it is the one the map uses.
template <class K>
struct ListModel {
    struct Entry {
        K key;
        int value;
        bool live;
    };
    std::vector<Entry> list;

    // Returns the end iterator when no live pair has the key. Adding to or erasing from the list
    // can invalidate the result, so take it before such a change and do not use it afterwards.
    typename std::vector<Entry>::iterator Live(const K& k) {
        return std::find_if(list.begin(), list.end(),
                            [&](const Entry& e) { return e.live && e.key == k; });
    }
    // Recomputes the flags from list order alone, ignoring the old ones: keys a, b, a become true,
    // true, false. A duplicate can thus become live once the pair before it has been removed.
    void Restore() {
        std::vector<K> seen;
        for (Entry& e : list) {
            e.live = std::find(seen.begin(), seen.end(), e.key) == seen.end();
            if (e.live) seen.push_back(e.key);
        }
    }
    int Count() const {
        return static_cast<int>(
            std::count_if(list.begin(), list.end(), [](const Entry& e) { return e.live; }));
    }
};

template <class K>
class GenericModel : public testing::Test {};
using GenericModelKeyTypes = testing::Types<int, std::string>;
TYPED_TEST_SUITE(GenericModel, GenericModelKeyTypes);

// Long random sequences of operations and reloads, checked against the list model after
// every step: the stored list pair by pair, the count, every lookup and the enumeration.
TYPED_TEST(GenericModel, MatchesListAndMapModel) {
    using K = TypeParam;
    constexpr int kKeySpace = 24;
    std::vector<K> keys;
    for (int i = 0; i < kKeySpace; ++i) keys.push_back(MakeKey<K>(i));

    for (std::uint32_t seed : {7u, 8u, 9u, 31337u}) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        GenericDictionary<K, int> d;
        ListModel<K> model;

        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const K& k = keys[pick(kKeySpace)];
            const int v = pick(1000);
            const int op = pick(100);
            auto live = model.Live(k);
            if (op < 25) {
                if (live != model.list.end()) {
                    EXPECT_THROW(d.Add(k, v), std::invalid_argument);
                } else {
                    d.Add(k, v);
                    model.list.push_back({k, v, true});
                }
            } else if (op < 50) {
                d.Set(k, v);
                if (live != model.list.end())
                    live->value = v;
                else
                    model.list.push_back({k, v, true});
            } else if (op < 68) {
                EXPECT_EQ(d.Remove(k), live != model.list.end());
                if (live != model.list.end()) model.list.erase(live);
            } else if (op < 75) {
                // A random value out of 1000 would seldom match, so about half the attempts on a
                // present key use its stored value and must succeed.
                const int probe = (live != model.list.end() && pick(2) == 0) ? live->value : v;
                const bool expected = live != model.list.end() && live->value == probe;
                EXPECT_EQ(d.Remove(std::pair<K, int>(k, probe)), expected);
                if (expected) model.list.erase(live);
            } else if (op < 76) {
                d.Clear();
                model.list.clear();
            } else if (op < 79) {
                // A load: a fresh stored list, with repeated keys, replaces the content.
                d.list.clear();
                model.list.clear();
                // Gives 0 to 11 pairs, so empty loads occur; drawing from only 12 keys makes
                // duplicates likely.
                const int n = pick(12);
                for (int i = 0; i < n; ++i) {
                    const K& key = keys[pick(kKeySpace / 2)];
                    const int value = pick(1000);
                    d.list.emplace_back(key, value);
                    model.list.push_back({key, value, false});
                }
                d.onAfterRestore();
                model.Restore();
            } else if (op < 81) {
                // Store and load into another dictionary: the stored list alone rebuilds it.
                GenericDictionary<K, int> copy;
                d.onBeforeStore();
                copy.list = d.list;
                copy.onAfterRestore();
                d = std::move(copy);
                // A reload can change the content: after a, b, a and the removal of the first a,
                // the second was ignored, but in a rebuilt map it is the first of its key and
                // becomes live.
                model.Restore();
            } else {
                int got = -1;
                EXPECT_EQ(d.TryGetValue(k, got), live != model.list.end());
                EXPECT_EQ(got, live != model.list.end() ? live->value : 0);
                EXPECT_EQ(d.Contains(std::pair<K, int>(k, v)),
                          live != model.list.end() && live->value == v);
            }

            // Full comparison after every step.
            ASSERT_EQ(d.list.size(), model.list.size());
            for (std::size_t i = 0; i < model.list.size(); ++i) {
                ASSERT_EQ(d.list[i].Key, model.list[i].key) << "pair " << i;
                ASSERT_EQ(d.list[i].Value, model.list[i].value) << "pair " << i;
            }
            ASSERT_EQ(d.Count(), model.Count());
            for (const K& key : keys) {
                auto e = model.Live(key);
                ASSERT_EQ(d.ContainsKey(key), e != model.list.end());
                if (e != model.list.end()) {
                    ASSERT_EQ(d[key], e->value);
                }
            }
            int enumerated = 0;
            for (const auto& [ek, ev] : d) {
                auto e = model.Live(ek);
                ASSERT_NE(e, model.list.end());
                ASSERT_EQ(ev, e->value);
                ++enumerated;
            }
            // The loop catches pairs that should not appear; the count catches an enumeration that
            // ends too early.
            ASSERT_EQ(enumerated, model.Count());
        }
    }
}

}  // namespace
