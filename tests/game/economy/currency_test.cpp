// Observable values, the money service and the shorthand money label.
#include <climits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/extensions.h"
#include "tests/game/economy/economy_test_support.h"

using namespace platform;

namespace {

using Calls = std::vector<std::pair<int, int>>;

// A plain function pointer carries no state of its own, so both recorders write to this shared
// list. Tests that use it clear it first, because entries left by an earlier test would break the
// exact comparisons.
Calls g_calls;
void Record(int previous, int current) {
    g_calls.emplace_back(previous, current);
}
// Negates both numbers so that the log shows which callback ran: a change from 1 to 2 appears as
// {1, 2} from Record and as {-1, -2} from here.
void RecordToo(int previous, int current) {
    g_calls.emplace_back(-previous, -current);
}

TEST(ObservableValue, EveryAssignmentNotifiesEvenWithTheSameValue) {
    g_calls.clear();
    ObservableValue<int> v;
    EXPECT_EQ(v.value(), 0);
    v + &Record;
    EXPECT_TRUE(g_calls.empty()) << "adding calls nothing";
    // On this holder + adds a callback and * assigns. The holder starts at 0, so this logs {0, 5},
    // and assigning 5 again below logs {5, 5}: no equality check suppresses the second call.
    v * 5;
    v.UpdateValue(5);
    EXPECT_EQ(g_calls, (Calls{{0, 5}, {5, 5}}));
    EXPECT_EQ(v.value(), 5);
}

TEST(ObservableValue, RemovingDropsTheLastEqualCallback) {
    g_calls.clear();
    ObservableValue<int> v(1);
    ((v + &Record) + &RecordToo) + &Record;
    // The list is Record, RecordToo, Record. Dropping the last match leaves Record before
    // RecordToo, hence {1, 2} before {-1, -2}; dropping the first match would give the opposite
    // order.
    v - &Record;
    v * 2;
    EXPECT_EQ(g_calls, (Calls{{1, 2}, {-1, -2}}));
    v - &Record;
    v - &Record;  // nothing left to remove
    v - &RecordToo;
    g_calls.clear();
    v * 3;
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(v.value(), 3);
}

class Currency : public economytest::EconomyWorld {
protected:
    // Records every announcement, and what the store held when it came.
    struct Watcher {
        Calls calls;
        std::vector<int> storedAtCall;
    };
    void Watch(CurrencyManager& c, Watcher& w) {
        // The key pairs the watcher's address with a number, and the same pair is needed to remove
        // the listener later. The callback refers to w, so w must stay alive for as long as the
        // service can announce. A stored value of -999 would mean the key was missing when the
        // call came.
        c.AddMoneyChangeListener(CallbackKey{&w, 1}, [this, &w](int previous, int current) {
            w.calls.emplace_back(previous, current);
            w.storedAtCall.push_back(store->GetInt("CurrentMoney", -999));
        });
    }
};

TEST_F(Currency, StartsFromTheStoredMoneyAndAnnouncesItAtTheEndOfTheFirstFrame) {
    // The amount is stored before the service is created, because the service takes its starting
    // money from the store.
    store->SetInt("CurrentMoney", 120);
    CurrencyManager& c = CreateCurrency();
    EXPECT_EQ(c.GetCurrentMoney(), 120.0);
    Watcher w;
    Watch(c, w);
    EXPECT_EQ(w.calls, (Calls{{120, 120}})) << "a new listener is told at once";
    RunFrames(1);
    EXPECT_EQ(w.calls, (Calls{{120, 120}, {120, 120}})) << "LateStart re-announces";
    RunFrames(3);
    // Three more frames add no call, so the announcement from LateStart comes once and not per
    // frame.
    EXPECT_EQ(w.calls.size(), 2u);
}

TEST_F(Currency, AddingAListenerTellsItAndEveryEarlierOne) {
    CurrencyManager& c = CreateCurrency();
    c.AddMoney(30);
    Watcher a, b;
    Watch(c, a);
    c.AddMoneyChangeListener(CallbackKey{&b, 1},
                             [&b](int p, int n) { b.calls.emplace_back(p, n); });
    // The first entry is a's own registration and the second is b's, which tells everyone again.
    // Previous and current are equal because no money moved.
    EXPECT_EQ(a.calls, (Calls{{30, 30}, {30, 30}}));
    EXPECT_EQ(b.calls, (Calls{{30, 30}}));
    c.RemoveMoneyChangeListener(CallbackKey{&a, 1});
    EXPECT_EQ(a.calls.size(), 2u) << "removing announces nothing";
    c.AddMoney(1);
    EXPECT_EQ(a.calls.size(), 2u);
    EXPECT_EQ(b.calls.back(), std::make_pair(30, 31));
}

// Each operation: money before, the call, money after, and whether listeners hear of it.
struct MoneyCase {
    const char* name;
    int start;
    std::function<bool(CurrencyManager&)> op;  // answers TryUseMoney's result, else true
    int after;
    bool result;
    bool announced;
};

TEST_F(Currency, EveryChangeIsStoredClampedBeforeListenersHearOfIt) {
    const MoneyCase cases[] = {
        {"add", 10,
         [](CurrencyManager& c) {
             c.AddMoney(5);
             return true;
         },
         15, true, true},
        {"add zero still announces", 10,
         [](CurrencyManager& c) {
             c.AddMoney(0);
             return true;
         },
         10, true, true},
        {"use enough", 10,
         [](CurrencyManager& c) {
             c.UseMoney(4, false);
             return true;
         },
         6, true, true},
        {"use too much", 10,
         [](CurrencyManager& c) {
             c.UseMoney(11, false);
             return true;
         },
         10, true, false},
        {"discharge", 10,
         [](CurrencyManager& c) {
             c.UseMoney(11, true);
             return true;
         },
         0, true, true},
        {"use a negative amount adds", 10,
         [](CurrencyManager& c) {
             c.UseMoney(-3, false);
             return true;
         },
         13, true, true},
        {"try exactly all", 10, [](CurrencyManager& c) { return c.TryUseMoney(10); }, 0, true,
         true},
        {"try too much", 10, [](CurrencyManager& c) { return c.TryUseMoney(11); }, 10, false,
         false},
        {"add past the top stops there", INT_MAX - 1,
         [](CurrencyManager& c) {
             c.AddMoney(5);
             return true;
         },
         INT_MAX, true, true},
    };
    for (const MoneyCase& m : cases) {
        SCOPED_TRACE(m.name);
        store->SetInt("CurrentMoney", m.start);
        CurrencyManager& c = CreateCurrency();
        Watcher w;
        Watch(c, w);
        // Registering already produced one call, so it is dropped here and only the effect of the
        // operation is compared. For the top case, INT_MAX - 1 plus 5 would not fit an int, and
        // the expected result stops at INT_MAX.
        w.calls.clear();
        w.storedAtCall.clear();
        EXPECT_EQ(m.op(c), m.result);
        EXPECT_EQ(c.GetCurrentMoney(), m.after);
        EXPECT_EQ(store->GetInt("CurrentMoney", -1), m.after);
        if (m.announced) {
            // Comparing whole lists also proves that there was exactly one announcement. The
            // second list shows that a listener reading the store already finds the new amount.
            EXPECT_EQ(w.calls, (Calls{{m.start, m.after}}));
            EXPECT_EQ(w.storedAtCall, std::vector<int>{m.after})
                << "stored before later listeners run";
        } else {
            EXPECT_TRUE(w.calls.empty());
        }
        // The service still holds a callback that refers to this round's w, so it must go before w
        // leaves scope. The next round then creates a new service from its own stored amount.
        world->DestroyImmediate(&c.sceneObject());
    }
}

TEST_F(Currency, NegativeMoneyInMemoryIsStoredAsZero) {
    CurrencyManager& c = CreateCurrency();
    // Assigning the holder skips the checks in AddMoney and UseMoney. Memory keeps -40 while the
    // store receives 0, which is why 0 is not affordable below but -40 is.
    c.currentMoney * -40;  // only reachable by assigning the holder directly
    EXPECT_EQ(store->GetInt("CurrentMoney", -1), 0);
    EXPECT_FALSE(c.HasEnoughMoney(0));
    EXPECT_TRUE(c.HasEnoughMoney(-40));
}

TEST_F(Currency, AddingANegativeAmountThrowsAndChangesNothing) {
    store->SetInt("CurrentMoney", 7);
    CurrencyManager& c = CreateCurrency();
    Watcher w;
    Watch(c, w);
    try {
        c.AddMoney(-1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Trying to add negative amount of money");
    }
    EXPECT_EQ(c.GetCurrentMoney(), 7);
    // The one call comes from registering the watcher; the exception is thrown before anything is
    // announced.
    EXPECT_EQ(w.calls.size(), 1u);
}

// The unit is chosen before rounding, so 999999 becomes 1000.0k and not 1.0m, and 1250 becomes
// 1.25 and then 1.3k. Negative amounts switch units at other points than positive ones: -99 stays
// plain while -100 is already shown as -0.1k, and only INT_MIN reaches the b unit.
TEST(ToShorthandMoney, FormatsTheTable) {
    const std::pair<int, const char*> table[] = {
        {0, "0.0"},          {7, "7.0"},        {999, "999.0"},          {1000, "1.0k"},
        {1250, "1.3k"},      {1050, "1.1k"},    {9999, "10.0k"},         {99999, "100.0k"},
        {999999, "1000.0k"}, {1000000, "1.0m"}, {1000000000, "1000.0m"}, {INT_MAX, "2147.5m"},
        {-100, "-0.1k"},     {-99, "-99.0"},    {-1500, "-1.5k"},        {INT_MIN, "-2.1b"},
    };
    for (const auto& [amount, shown] : table)
        EXPECT_EQ(Extensions::ToShorthandMoney(amount), std::string("<b>") + shown + "</b>")
            << amount;
    // The second argument is appended and the third is put in front, both outside the bold tags.
    EXPECT_EQ(Extensions::ToShorthandMoney(1500, " coins", "$"), "$<b>1.5k</b> coins");
}

}  // namespace
