// Settings store: typed values, deletion, persistence across reopen, the process-wide store
// and data-directory resolution.
#include "platform/prefs/prefs_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "platform/log/log.h"
#include "tests/platform/prefs/prefs_test_support.h"
#include "tests/support/alloc_counter.h"

namespace {

using platform::LogCapture;
using platform::LogLevel;
using platform::PrefsStore;
using platform::PrefsType;
using prefstest::ScratchDir;
namespace fs = std::filesystem;

struct RoundTripCase {
    const char* name;
    // Held as std::string rather than a C string so that a key can carry an embedded NUL byte.
    std::string key;
    PrefsStore::Value value;
};

// Picks the setter from the alternative the variant holds. The last branch takes whatever is left
// as text, so a new alternative in PrefsStore::Value needs its own branch here, or std::get throws
// std::bad_variant_access.
void Set(PrefsStore& store, const std::string& key, const PrefsStore::Value& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) store.SetInt(key, *i);
    else if (const auto* f = std::get_if<float>(&v)) store.SetFloat(key, *f);
    else store.SetText(key, std::get<std::string>(v));
}

// Reads `key` back with the getter of the value's type, with a default that differs from it.
void ExpectHolds(const PrefsStore& store, const RoundTripCase& c) {
    SCOPED_TRACE(c.name);
    // A fatal failure here leaves only this helper; the caller's loop goes on to the next case.
    ASSERT_TRUE(store.HasKey(c.key));
    // The cast works only while the PrefsType enumerators have the same order and numbering as the
    // alternatives of PrefsStore::Value. Reordering either one breaks this check for correct
    // stores too.
    EXPECT_EQ(store.TypeOf(c.key), static_cast<PrefsType>(c.value.index()));
    if (const auto* i = std::get_if<std::int32_t>(&c.value)) {
        // Flipping the lowest bit gives a default that differs from every stored integer without
        // overflow: 0 gives 1, and the int32 maximum gives the maximum minus one, where adding 1
        // would overflow.
        EXPECT_EQ(store.GetInt(c.key, *i ^ 1), *i);
    } else if (const auto* f = std::get_if<float>(&c.value)) {
        // Bit-exact: sign of zero, NaN, infinities and subnormals survive.
        const float got = store.GetFloat(c.key, 12345.0f);
        // NaN compares unequal to itself, so it gets its own test. The payload bits are not
        // compared.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            // Comparing as integers tells -0.0f (0x80000000) from 0.0f (0x00000000), which == on
            // floats would treat as equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(*f)) << got << " vs " << *f;
        }
    } else {
        EXPECT_EQ(store.GetText(c.key, "<default>"), std::get<std::string>(c.value));
    }
}

// Each key appears once, because the tests compare the store's Size() with the number of cases. A
// repeated key would also overwrite the earlier value before it is checked. The s suffix keeps the
// full length of literals with a NUL: "a\0b"s has three characters, while a plain literal would
// end after the "a".
std::vector<RoundTripCase> RoundTripCases() {
    using namespace std::string_literals;
    return {
        {"int zero", "CurrentMoney", std::int32_t{0}},
        {"int max", "A", std::numeric_limits<std::int32_t>::max()},
        {"int min", "B", std::numeric_limits<std::int32_t>::min()},
        {"int negative", "CurrentLevelIndex", std::int32_t{-5}},
        {"float one", "Sound", 1.0f},
        {"float fraction", "F1", 0.1f},
        {"float negative zero", "F2", -0.0f},
        {"float subnormal", "F3", std::numeric_limits<float>::denorm_min()},
        {"float max", "F4", std::numeric_limits<float>::max()},
        {"float infinity", "F5", -std::numeric_limits<float>::infinity()},
        {"float NaN", "F6", std::numeric_limits<float>::quiet_NaN()},
        {"text empty", "GameUnfinishedGameState", ""s},
        {"text plain", "PlayerUsername", "Player"s},
        {"text UTF-8", "T1", "Sh\xC5\xABriken \xE2\x98\x85"s},
        {"text with NUL byte", "T2", "a\0b"s},
        {"text SQL quote", "T3", "'); DELETE FROM prefs; --"s},
        {"text large", "SaveGame", std::string(300'000, 'j')},
        {"key with quote", "it's \"quoted\"; DROP TABLE prefs", std::int32_t{7}},
        {"key with NUL byte", "k\0ey"s, std::int32_t{8}},
        {"empty key", "", std::int32_t{9}},
        {"per-upgrade key", "UpgradeLevel_Knife", std::int32_t{3}},
    };
}

TEST(PrefsStore, EveryTypeRoundTripsInMemoryAndAcrossReopen) {
    ScratchDir dir;
    const auto cases = RoundTripCases();
    {
        auto store = PrefsStore::Open(dir.path());
        // Fatal, because a store without a file behind it could pass the in-memory checks and then
        // have nothing to reopen.
        ASSERT_TRUE(store->IsPersistent());
        // All values are written before the first is read, so a write that damages another key's
        // entry shows up in the second loop.
        for (const auto& c : cases) Set(*store, c.key, c.value);
        for (const auto& c : cases) ExpectHolds(*store, c);
        EXPECT_EQ(store->Size(), cases.size());
    }
    // The capture starts before the reopen so that errors logged while the file is loaded are
    // counted. The first store is already destroyed by its scope, so the values below have to come
    // from the file.
    LogCapture log;
    auto reopened = PrefsStore::Open(dir.path());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(reopened->Size(), cases.size());
    for (const auto& c : cases) ExpectHolds(*reopened, c);
}

TEST(PrefsStore, AbsentKeysAnswerTheDefault) {
    auto store = PrefsStore::InMemory();
    EXPECT_FALSE(store->HasKey("Vibration"));
    // The type is an optional, so an absent key is told apart from every real type.
    EXPECT_EQ(store->TypeOf("Vibration"), std::nullopt);
    EXPECT_EQ(store->GetInt("Vibration", 1), 1);
    EXPECT_EQ(store->GetFloat("Sound", 1.0f), 1.0f);
    EXPECT_EQ(store->GetText("PlayerUsername", "Player"), "Player");
    // Without a second argument the default is 0.
    EXPECT_EQ(store->GetInt("Vibration"), 0);
}

// A key holds one typed value; reading it as another type answers the default, and a set of
// another type replaces the value (also in the file).
TEST(PrefsStore, ValueOfAnotherTypeReadsAsDefaultAndSetReplacesType) {
    ScratchDir dir;
    {
        auto store = PrefsStore::Open(dir.path());
        store->SetInt("k", 3);
        EXPECT_TRUE(store->HasKey("k"));
        // The defaults differ from anything a conversion of the stored 3 would give, so a getter
        // that converted between types would be caught here.
        EXPECT_EQ(store->GetFloat("k", 7.5f), 7.5f);
        EXPECT_EQ(store->GetText("k", "none"), "none");
        EXPECT_EQ(store->GetInt("k", 0), 3);

        store->SetText("k", "three");
        EXPECT_EQ(store->TypeOf("k"), PrefsType::Text);
        EXPECT_EQ(store->GetInt("k", -1), -1);
        store->SetFloat("k", 3.0f);
        EXPECT_EQ(store->GetText("k", "none"), "none");
        // Three sets with three different types still leave a single entry, since the key alone
        // identifies it.
        EXPECT_EQ(store->Size(), 1u);
    }
    auto reopened = PrefsStore::Open(dir.path());
    // Only the last of the three types is in the file; a row left from the integer or text write
    // would show up here or in the integer read below.
    EXPECT_EQ(reopened->TypeOf("k"), PrefsType::Float);
    EXPECT_EQ(reopened->GetFloat("k", 0.0f), 3.0f);
    EXPECT_EQ(reopened->GetInt("k", -1), -1);
}

TEST(PrefsStore, LastWriteWinsAcrossReopen) {
    ScratchDir dir;
    {
        auto store = PrefsStore::Open(dir.path());
        // Writes 0, 10, 20 and so on; the last pass, with i = 100, stores 1000, the value that is
        // set again below.
        for (int i = 0; i <= 100; ++i) store->SetInt("CurrentMoney", i * 10);
        store->SetText("SaveGame", "{\"a\":1}");
        store->SetText("SaveGame", "{}");
        store->SetInt("CurrentMoney", 1000);  // Same value again: nothing to write.
    }
    {
        auto store = PrefsStore::Open(dir.path());
        EXPECT_EQ(store->GetInt("CurrentMoney"), 1000);
        EXPECT_EQ(store->GetText("SaveGame"), "{}");
        // Overwrites a value that was loaded from the file rather than set in this session, so
        // updating a loaded entry is covered too.
        store->SetInt("CurrentMoney", 5);
    }
    // The temporary store lives until the end of the full expression, long enough for the read.
    EXPECT_EQ(PrefsStore::Open(dir.path())->GetInt("CurrentMoney"), 5);
}

TEST(PrefsStore, DeleteKeyAndDeleteAllPersist) {
    ScratchDir dir;
    {
        auto store = PrefsStore::Open(dir.path());
        store->SetInt("CurrentMoney", 50);
        store->SetInt("UpgradeLevel_Knife", 2);
        store->SetText("SaveGame", "{}");
        store->SetFloat("Sound", 0.5f);

        store->DeleteKey("UpgradeLevel_Knife");
        store->DeleteKey("NeverStored");  // No-op.
        EXPECT_FALSE(store->HasKey("UpgradeLevel_Knife"));
        EXPECT_EQ(store->GetInt("UpgradeLevel_Knife", 0), 0);
        // Four keys were set and one was removed. Deleting the absent key must not change the
        // count.
        EXPECT_EQ(store->Size(), 3u);
    }
    {
        auto store = PrefsStore::Open(dir.path());
        EXPECT_FALSE(store->HasKey("UpgradeLevel_Knife"));
        EXPECT_EQ(store->GetInt("CurrentMoney"), 50);
        EXPECT_EQ(store->Size(), 3u);

        store->DeleteAll();
        EXPECT_EQ(store->Size(), 0u);
        // The defaults here differ from the stored 50, "{}" and 0.5, so a value that outlived the
        // deletion would be seen.
        EXPECT_EQ(store->GetInt("CurrentMoney", 0), 0);
        EXPECT_EQ(store->GetText("SaveGame", ""), "");
        EXPECT_EQ(store->GetFloat("Sound", 1.0f), 1.0f);
    }
    {
        auto store = PrefsStore::Open(dir.path());
        EXPECT_EQ(store->Size(), 0u);
        store->SetInt("CurrentLevelIndex", 4);  // The store keeps working after a delete-all.
    }
    auto store = PrefsStore::Open(dir.path());
    EXPECT_EQ(store->Size(), 1u);
    EXPECT_EQ(store->GetInt("CurrentLevelIndex"), 4);
}

TEST(PrefsStore, CreatesMissingDataDirectoryAndWalFile) {
    ScratchDir dir;
    // None of the three nested levels exists yet, so opening has to create the parents as well as
    // the last directory.
    const auto nested = dir.path() / "a" / "b" / "shuriken-chef";
    {
        auto store = PrefsStore::Open(nested);
        EXPECT_EQ(store->FilePath(), nested / "prefs.sqlite");
        ASSERT_TRUE(store->IsPersistent());
        store->SetInt("GameStart", 1);
        EXPECT_TRUE(fs::exists(nested / "prefs.sqlite"));
    }
    // The journal mode is recorded in the file.
    sqlite3* db = nullptr;
    // Uses SQLite directly, after the store is closed, so the answer comes from the file and not
    // from what the store reports about itself. Read-only access keeps the check from creating or
    // changing the database.
    ASSERT_EQ(sqlite3_open_v2((nested / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The returned text belongs to the statement, so it has to be compared before the statement is
    // finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while a prepared statement
    // is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Money is written on every blended slice: the steady-state write and read must not allocate.
// The store's own code does not allocate for a set of an existing key, and SQLite's blocks
// for a commit (a cursor, the record) come from the store's recycling allocator.
TEST(PrefsStore, SetAndGetOfAnExistingKeyDoNotAllocate) {
    ScratchDir dir;
    auto store = PrefsStore::Open(dir.path());
    // Built before counting starts so that their own memory is not counted. The two lengths
    // differ, so the stored text has to change between a long and a short value.
    const std::string texts[2] = {std::string(64, 'x'), "short value"};
    // The first commits of each kind fill the recycled SQLite memory.
    for (int i = 0; i < 10; ++i) {
        store->SetInt("CurrentMoney", -i);
        store->SetText("SaveGame", texts[i % 2]);
    }
    // Counting starts only after the warm-up, which also created both keys; a first insert is
    // allowed to allocate.
    testsupport::AllocationScope scope;
    std::int64_t sum = 0;
    for (int i = 1; i <= 50; ++i) {
        store->SetInt("CurrentMoney", i);
        store->SetText("SaveGame", texts[i % 2]);  // a new text every time: each one commits
        sum += store->GetInt("CurrentMoney");
        sum += store->HasKey("SaveGame") ? 1 : 0;
    }
    EXPECT_EQ(scope.NewCount(), 0u);
    if (testsupport::MallocCounted()) {
        // Five blocks a commit before SQLite's memory was recycled; the few left are the
        // recycled lists still reaching their working size.
        EXPECT_LT(scope.Count(), 5u) << "SQLite's memory for 100 commits is recycled";
    }
    // The reads are checked through one total, which avoids test assertions inside the counted
    // loop. The integers 1 to 50 add up to 1275 and the 50 successful HasKey calls add 50, giving
    // 1325.
    EXPECT_EQ(sum, 50 * 51 / 2 + 50);
}

TEST(PrefsStore, GlobalAccessorUsesTheInstalledStoreElseMemory) {
    ScratchDir dir;
    auto store = PrefsStore::Open(dir.path());
    // SetPrefs returns the store it replaces. The test keeps that pointer to put it back, so later
    // tests see the same global state. The local unique_ptr still owns the new store, so it must
    // be uninstalled before it is destroyed.
    platform::PrefsStore* previous = platform::SetPrefs(store.get());
    platform::Prefs().SetInt("CurrentMoney", 77);
    EXPECT_EQ(store->GetInt("CurrentMoney"), 77);
    EXPECT_EQ(&platform::Prefs(), store.get());
    EXPECT_EQ(platform::SetPrefs(previous), store.get());

    // With none installed, a memory-only store answers (and nothing crashes).
    platform::SetPrefs(nullptr);
    platform::Prefs().SetInt("x", 1);
    // The set and this read call Prefs() separately, so the fallback has to be one lasting store,
    // not a new one for each call.
    EXPECT_EQ(platform::Prefs().GetInt("x"), 1);
    EXPECT_FALSE(platform::Prefs().IsPersistent());
    platform::SetPrefs(previous);
}

// Sets or clears an environment variable for the life of the object.
class EnvOverride {
public:
    // A null value unsets the variable, while an empty string sets it to empty; the cases below
    // need both. The name is kept as a pointer and must outlive the object, as string literals do.
    EnvOverride(const char* name, const char* value) : m_name(name) {
        // The old value is copied because the pointer from getenv may become invalid once the
        // environment is changed.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvOverride() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable was not set before, so the destructor unsets it instead of leaving
    // an empty value.
    std::optional<std::string> m_old;
};

TEST(ResolveDataDirectory, OptionThenXdgThenHome) {
    struct Case {
        std::optional<std::string> cli;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An option is used as given, even a relative one, but an empty option counts as absent.
    // XDG_DATA_HOME counts only when it is an absolute path: unset, empty and "relative-xdg" all
    // fall through to .local/share under HOME. The application's directory name is added to the
    // environment paths, not to the option.
    const Case cases[] = {
        {"/data/here", "/xdg", "/home/p", "/data/here"},
        {"relative/dir", "/xdg", "/home/p", "relative/dir"},
        {"", "/xdg", "/home/p", "/xdg/shuriken-chef"},
        {std::nullopt, "/xdg", "/home/p", "/xdg/shuriken-chef"},
        {std::nullopt, "", "/home/p", "/home/p/.local/share/shuriken-chef"},
        {std::nullopt, "relative-xdg", "/home/p", "/home/p/.local/share/shuriken-chef"},
        {std::nullopt, nullptr, "/home/p", "/home/p/.local/share/shuriken-chef"},
    };
    for (const auto& c : cases) {
        // Both overrides end with each pass, so every case starts from the original environment
        // and none inherits values from the one before.
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(platform::ResolveDataDirectory(c.cli), fs::path(c.expected))
            << "cli=" << c.cli.value_or("<none>") << " xdg=" << (c.xdg ? c.xdg : "<unset>");
    }
}

}  // namespace
