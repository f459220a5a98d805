// Upgrades: level lookups and texts from the stored level, purchases and their order.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "game/upgrades/upgrade_so.h"
#include "platform/render/texture_asset.h"
#include "tests/game/economy/economy_test_support.h"
#include "tests/platform/prefs/prefs_test_support.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class Upgrades : public economytest::EconomyWorld {
protected:
    // The base must run first, since CreateCurrency puts its object into the world that the base
    // builds. The upgrades are never handed this service, so it has to exist before they are asked
    // about purchases.
    void SetUp() override {
        EconomyWorld::SetUp();
        currency = &CreateCurrency();
    }
    // An upgrade of three levels: values 5, 6, 7.5 at prices 0, 100, 250.
    UpgradeSO& Make(const std::string& name = "Test") {
        // The asset database takes ownership of the upgrade, and the returned reference points at
        // the database's object. The running number keeps asset paths distinct even when two
        // upgrades share a name, while the name alone decides the key of the stored level.
        auto u = std::make_unique<UpgradeSO>();
        u->SetName(name);
        u->upgradeName = "Duration";
        u->descriptionPrefix = "Duration";
        u->levels = {{0, 5.0f, "", {}}, {100, 6.0f, "", {}}, {250, 7.5f, "", {}}};
        auto* p = static_cast<UpgradeSO*>(
            assets->AddAsset("Upgrades/" + name + std::to_string(++made), std::move(u)));
        return *p;
    }
    // The fallback of -99 tells a level that was never written from a stored level of 0.
    int StoredLevel(const std::string& name = "Test") {
        return store->GetInt("UpgradeLevel_" + name, -99);
    }

    // Borrowed from the world; it dangles once a test destroys the service's object.
    CurrencyManager* currency = nullptr;
    int made = 0;
};

TEST_F(Upgrades, EveryQueryFollowsTheStoredLevelClampedToTheList) {
    UpgradeSO& u = Make();
    struct Case {
        int stored;
        const char* levelText;
        float current, next;
        bool maxxed;
        std::string description;
    };
    // Levels are stored from 0 and shown from 1. A stored 9 is past the last index 2, so it reads
    // as the last level and counts as maxed. A stored -3 shows the unclamped text -3 + 1 = -2,
    // while current and next both clamp to the first level, so the difference in the description
    // is 0.
    const Case cases[] = {
        {0, "LVL 1", 5.0f, 6.0f, false, "Duration 5(+1)"},
        {1, "LVL 2", 6.0f, 7.5f, false, "Duration 6(+1.5)"},
        {2, "MAX", 7.5f, 7.5f, true, ""},
        {9, "MAX", 7.5f, 7.5f, true, ""},
        {-3, "LVL -2", 5.0f, 5.0f, false, "Duration 5(+0)"},
    };
    // More than the highest price of 250, so in every case CanPurchase depends on the level alone.
    currency->AddMoney(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The same asset serves all cases with only the store changing, which shows that an
        // upgrade keeps no copy of its level.
        store->SetInt("UpgradeLevel_Test", c.stored);
        EXPECT_EQ(u.GetLevelText(), c.levelText);
        EXPECT_EQ(u.CurrentLevel().value, c.current);
        EXPECT_EQ(u.NextLevel().value, c.next);
        EXPECT_EQ(u.value(), c.current);
        EXPECT_EQ(u.isMaxxed(), c.maxxed);
        EXPECT_EQ(u.CanPurchase(), !c.maxxed);
        EXPECT_EQ(u.GetDescription(), c.description);
    }
}

TEST_F(Upgrades, APurchaseTakesTheMoneyFirstThenRaisesTheLevelAndNotifies) {
    UpgradeSO& u = Make();
    // 130 - 100 leaves 30. When the money listener runs, the stored level is still 0 and the next
    // price is still 100, so the upgrade reports that it cannot be bought.
    currency->AddMoney(130);
    std::vector<std::string> events;
    currency->AddMoneyChangeListener(CallbackKey{&events, 1}, [&](int, int now) {
        events.push_back("money " + std::to_string(now) + " at " + u.GetLevelText() +
                         (u.CanPurchase() ? " can buy" : " cannot buy"));
    });
    int upgradeCalls = 0;
    u.OnUpgrade.Add(CallbackKey{&upgradeCalls, 1}, [&] {
        ++upgradeCalls;
        events.push_back("upgrade at " + u.GetLevelText());
    });
    // Registering the money listener already announced once; that entry must not count as part of
    // the purchase.
    events.clear();
    u.TryUpgrade();
    EXPECT_EQ(events,
              (std::vector<std::string>{"money 30 at LVL 1 cannot buy", "upgrade at LVL 2"}))
        << "money listeners run while the stored level is still the old one";
    EXPECT_EQ(currency->GetCurrentMoney(), 30);
    EXPECT_EQ(store->GetInt("CurrentMoney", -1), 30);
    EXPECT_EQ(StoredLevel(), 1);
    EXPECT_EQ(upgradeCalls, 1);

    events.clear();
    u.TryUpgrade();  // 250 needed, 30 held
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(StoredLevel(), 1);
    // 30 + 220 is exactly the price of 250, so this also checks that a balance equal to the price
    // is enough.
    currency->AddMoney(220);
    u.TryUpgrade();
    EXPECT_EQ(StoredLevel(), 2);
    EXPECT_EQ(currency->GetCurrentMoney(), 0);
    EXPECT_EQ(upgradeCalls, 2);
    // With plenty of money, the refusal that follows can only come from the last level being
    // reached.
    currency->AddMoney(1000);
    u.TryUpgrade();  // maxed
    EXPECT_EQ(StoredLevel(), 2);
    EXPECT_EQ(currency->GetCurrentMoney(), 1000);
    EXPECT_EQ(upgradeCalls, 2);
}

TEST_F(Upgrades, AssetsOfOneNameShareTheirLevelAndSingleLevelUpgradesAreMaxed) {
    UpgradeSO& a = Make("Knife");
    // Two separate assets at different paths with one name. Both read the same stored level, so
    // buying through a moves b as well.
    UpgradeSO& b = Make("Knife");
    currency->AddMoney(100);
    a.TryUpgrade();
    EXPECT_EQ(b.GetLevelText(), "LVL 2");
    EXPECT_EQ(b.value(), 6.0f);
    // Wiping the store puts the upgrade back at its first level at once, because a missing level
    // reads as 0 and the asset remembers nothing.
    store->DeleteAll();
    EXPECT_EQ(a.GetLevelText(), "LVL 1");
    UpgradeSO& single = Make("Single");
    // With one level left, index 0 is already the last one, so the upgrade is maxed before any
    // purchase.
    single.levels.resize(1);
    EXPECT_TRUE(single.isMaxxed());
    EXPECT_EQ(single.GetLevelText(), "MAX");
}

TEST_F(Upgrades, IntValueRoundsHalvesToEvenAndDescriptionsFollowTheirOptions) {
    UpgradeSO& u = Make();
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -1.5 gives -2. Rounding
    // halves away from zero would turn 2.5 into 3.
    const std::pair<float, int> rounding[] = {{2.5f, 2}, {3.5f, 4},  {2.4f, 2},
                                              {2.6f, 3}, {-0.5f, 0}, {-1.5f, -2}};
    for (const auto& [value, expected] : rounding) {
        // No level was stored in this test, so index 0 is the current level and index 1 the next.
        u.levels[0].value = value;
        EXPECT_EQ(u.IntValue(), expected) << value;
    }
    // Both values are exact in binary, so the difference 1.75 - 0.5 = 1.25 prints cleanly and the
    // cast of 1.25 * 100 gives exactly 125. A formatter passed in receives that difference and
    // replaces the whole text, prefix included.
    u.levels[0].value = 0.5f;
    u.levels[1].value = 1.75f;
    EXPECT_EQ(u.GetDescription(), "Duration 0.5(+1.25)");
    EXPECT_EQ(u.GetDescription(
                  [](float d) { return "delta " + std::to_string(static_cast<int>(d * 100)); }),
              "delta 125");
    // The override is set on the next level, not the current one: the text describes what the
    // player would buy. The ignore flag set afterwards outranks it.
    u.levels[1].overrideDescription = "A sharper blade";
    EXPECT_EQ(u.GetDescription(), "A sharper blade");
    u.ignoreDescription = true;
    EXPECT_EQ(u.GetDescription(), "");
}

TEST_F(Upgrades, WithoutACurrencyServiceNothingIsBoughtAndTheCauseIsLogged) {
    UpgradeSO& u = Make();
    // Only the service goes; the upgrade and its store remain. The currency member must not be
    // used after this line.
    world->DestroyImmediate(&currency->sceneObject());
    EXPECT_FALSE(u.CanPurchase());
    u.TryUpgrade();
    // The key was never written, so the failed attempt stored no level. The single log entry
    // covers both the query and the purchase attempt.
    EXPECT_EQ(StoredLevel(), -99);
    EXPECT_EQ(log.Count(LogLevel::Error, "no CurrencyManager"), 1);
}

TEST_F(Upgrades, TheShippedUpgradesLoadWithPricedLevels) {
    // A database of its own over the real content directory, so this test checks the shipped files
    // and not assets built in code.
    AssetDatabase db(SC_CONTENT_DIR);
    db.RegisterImporter(".png", &ImportTexture);  // the upgrades' icons
    const std::vector<UpgradeSO*> all = db.LoadAll<UpgradeSO>("Upgrades/");
    std::vector<std::string> names;
    for (UpgradeSO* u : all) {
        names.push_back(u->name());
        SCOPED_TRACE(u->name());
        // Stops the test here if there is nothing to buy. The loop below starts at 1 because each
        // level is compared with the one before it, and both price and value must rise strictly.
        ASSERT_GE(u->levels.size(), 2u);
        for (std::size_t i = 1; i < u->levels.size(); ++i) {
            EXPECT_GT(u->levels[i].price, u->levels[i - 1].price);
            EXPECT_GT(u->levels[i].value, u->levels[i - 1].value);
        }
        EXPECT_FALSE(u->upgradeName.empty());
        EXPECT_EQ(u->OnUpgrade.Count(), 0);
        // The cast gives null for an empty slot as well as for an asset of another type, so one
        // check covers both.
        EXPECT_NE(dynamic_cast<TextureAsset*>(u->upgradeIcon.get()), nullptr) << "the slot's icon";
    }
    // The comparison fixes the order of LoadAll as well as the set of names, so adding or renaming
    // a shipped upgrade means changing this list.
    EXPECT_EQ(names, (std::vector<std::string>{"DurationUpgrade", "KnifeUpgrade"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Content the game cannot honour is refused at load with the file and the level's field.
TEST_F(Upgrades, OutOfRangeLevelsAreContentErrorsNamingFileLevelAndField) {
    struct Case {
        const char* levels;
        const char* location;  // of the bad level; empty: the file loads
        const char* what;      // the field named in the error
    };
    // A negative value is accepted while a negative price is refused, down to the lowest int. 1e39
    // is a valid number in the file but exceeds the largest float, about 3.4e38, so the level
    // holding it is refused.
    const Case cases[] = {
        {R"([{"price": 0, "value": 8}, {"price": 25, "value": 10}])", "", ""},
        {R"([{"price": 0, "value": -1}])", "", ""},  // the value's sense is its user's to check
        {R"([{"price": 0, "value": 8}, {"price": -25, "value": 10}])", "levels/1", "price is -25"},
        {R"([{"price": -2147483648, "value": 8}])", "levels/0", "price is -2147483648"},
        {R"([{"price": 0, "value": 8}, {"price": 5, "value": 1e39}])", "levels/1", "value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        // A new directory in each round keeps one case's file out of the next.
        prefstest::ScratchDir dir;
        fs::create_directories(dir.path() / "Upgrades");
        prefstest::WriteAll(dir.path() / "Upgrades/Bad.asset.json",
                            std::string(R"({"class": "UpgradeSO", "fields": {"upgradeName": "Bad", "levels": )") +
                                c.levels + "}}");
        AssetDatabase db(dir.path());
        // Hides the fixture's log inside the loop, so the count of one error applies to this case
        // alone.
        LogCapture log;
        const UpgradeSO* u = db.Load<UpgradeSO>("Upgrades/Bad");
        if (std::string(c.location).empty()) {
            EXPECT_NE(u, nullptr);
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
            continue;
        }
        EXPECT_EQ(u, nullptr);
        // An assertion and not an expectation, because reading the last entry below needs one to
        // exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        const std::string& error = log.entries().back().message;
        EXPECT_NE(error.find("Upgrades/Bad.asset.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.location), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

// A purchase with the settings in a real file: every commit it makes must leave the file
// with the price and the level of the same purchase, since the process may die after any.
class UpgradesOnFile : public economytest::EconomyWorld {
protected:
    void SetUp() override {
        EconomyWorld::SetUp();
        // Replaces the store that the base has just installed, so the service and the upgrades
        // created in the test write to a file. The earlier pointer is kept to be put back
        // afterwards.
        fileStore = PrefsStore::Open(dir.path());
        previous = SetPrefs(fileStore.get());
    }
    void TearDown() override {
        // The world is torn down while the file store still exists, since its objects may use it
        // until then. The store itself is released last.
        EconomyWorld::TearDown();
        SetPrefs(previous);
        fileStore.reset();
    }

    // What the file itself holds (a connection of its own): money and the Test level.
    std::pair<int, int> FileMoneyAndLevel() const {
        // A separate read-only connection sees only what has been committed, not writes still
        // pending in the store. -1 stands for a missing row or a file that could not be read.
        sqlite3* db = nullptr;
        std::pair<int, int> out{-1, -1};
        if (sqlite3_open_v2(dir.file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            const char* sql = "SELECT name, value FROM prefs WHERE name IN ('CurrentMoney', 'UpgradeLevel_Test')";
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
                // The query admits just two names, so any row that is not CurrentMoney must be the
                // level.
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                    (name == "CurrentMoney" ? out.first : out.second) = sqlite3_column_int(stmt, 1);
                }
            }
            // Also reached when preparing failed; the statement is then null, which SQLite accepts
            // here. Closing must come after it, because a connection with an open statement
            // refuses to close.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return out;
    }

    // Declared before the store, so it is destroyed after it and the directory outlives the open
    // file.
    prefstest::ScratchDir dir;
    std::unique_ptr<PrefsStore> fileStore;
    PrefsStore* previous = nullptr;
};

TEST_F(UpgradesOnFile, EveryCommitOfAPurchaseHoldsBothOldOrBothNewValues) {
    CurrencyManager& currency = economytest::EconomyWorld::CreateCurrency();
    auto asset = std::make_unique<UpgradeSO>();
    asset->SetName("Test");
    asset->levels = {{0, 5.0f, "", {}}, {100, 6.0f, "", {}}, {250, 7.5f, "", {}}};
    UpgradeSO& u = *static_cast<UpgradeSO*>(assets->AddAsset("Upgrades/Test", std::move(asset)));
    currency.AddMoney(400);
    // Writes the level explicitly so that its row exists, giving a known start of 400 and 0 in the
    // file.
    fileStore->SetInt("UpgradeLevel_Test", 0);
    ASSERT_EQ(FileMoneyAndLevel(), std::make_pair(400, 0));

    std::vector<std::pair<int, int>> commits;
    // Installed after the setup writes so that only commits of purchases are recorded. Each one is
    // read back from the file while the observer runs.
    fileStore->SetCommitObserver([&] { commits.push_back(FileMoneyAndLevel()); });
    u.TryUpgrade();
    // One entry means one commit: 400 - 100 = 300 together with level 1. Saving money and level
    // separately would add an entry such as {300, 0}. The second purchase gives 300 - 250 = 50
    // with level 2.
    EXPECT_EQ(commits, (std::vector<std::pair<int, int>>{{300, 1}}));
    commits.clear();
    u.TryUpgrade();
    EXPECT_EQ(commits, (std::vector<std::pair<int, int>>{{50, 2}}));
    commits.clear();
    u.TryUpgrade();  // maxed: nothing written
    EXPECT_TRUE(commits.empty());
    // The observer refers to the local list, so it is removed before that list goes away.
    fileStore->SetCommitObserver({});

    // Closing the store and opening it again proves that the values come from disk and not from
    // memory.
    fileStore.reset();
    SetPrefs(previous);
    auto reopened = PrefsStore::Open(dir.path());
    EXPECT_EQ(reopened->GetInt("CurrentMoney"), 50);
    EXPECT_EQ(reopened->GetInt("UpgradeLevel_Test"), 2);
}

}  // namespace
