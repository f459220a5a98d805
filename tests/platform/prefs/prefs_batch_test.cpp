// Settings store batches: writes grouped into one commit reach the file together or not at
// all, whether the commit succeeds, fails (a full disk) or comes back on a retry.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "tests/platform/prefs/prefs_test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::LogCapture;
using platform::LogLevel;
using platform::PrefsStore;
using prefstest::ScratchDir;

// The integer the file itself holds under `key` (read through a connection of its own, so
// nothing the store keeps in memory can answer), or empty when the file has no such row.
std::optional<std::int64_t> FileInt(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::int64_t> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE name = ?", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

TEST(PrefsStoreBatch, WritesReachTheFileTogetherInOneCommitWhenTheOutermostBatchEnds) {
    ScratchDir dir;
    auto store = PrefsStore::Open(dir.path());
    ASSERT_TRUE(store->IsPersistent());
    store->SetInt("CurrentMoney", 500);
    store->SetInt("UpgradeLevel_Knife", 0);
    store->SetText("Old", "gone soon");
    int commits = 0;
    store->SetCommitObserver([&commits] { ++commits; });
    {
        PrefsStore::Batch purchase(*store);
        store->SetInt("CurrentMoney", 400);
        EXPECT_EQ(store->GetInt("CurrentMoney"), 400) << "reads see the batch's values at once";
        {
            PrefsStore::Batch inner(*store);
            store->SetInt("UpgradeLevel_Knife", 1);
            store->DeleteKey("Old");
        }
        EXPECT_EQ(commits, 0) << "an inner batch does not commit";
        EXPECT_EQ(FileInt(dir.file(), "CurrentMoney"), 500);
        EXPECT_EQ(FileInt(dir.file(), "UpgradeLevel_Knife"), 0);
        EXPECT_TRUE(FileInt(dir.file(), "Old").has_value());
    }
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(FileInt(dir.file(), "CurrentMoney"), 400);
    EXPECT_EQ(FileInt(dir.file(), "UpgradeLevel_Knife"), 1);
    EXPECT_FALSE(FileInt(dir.file(), "Old").has_value());
    EXPECT_TRUE(store->IsPersistent());

    // A batch that changed nothing commits nothing; DeleteAll inside a batch waits for it.
    { PrefsStore::Batch idle(*store); store->SetInt("CurrentMoney", 400); }
    EXPECT_EQ(commits, 1);
    {
        PrefsStore::Batch reset(*store);
        store->DeleteAll();
        store->SetInt("CurrentMoney", 7);
        EXPECT_EQ(FileInt(dir.file(), "UpgradeLevel_Knife"), 1);
    }
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(FileInt(dir.file(), "CurrentMoney"), 7);
    EXPECT_FALSE(FileInt(dir.file(), "UpgradeLevel_Knife").has_value());

    store.reset();
    auto reopened = PrefsStore::Open(dir.path());
    EXPECT_EQ(reopened->Size(), 1u);
    EXPECT_EQ(reopened->GetInt("CurrentMoney"), 7);
}

TEST(PrefsStoreBatch, InMemoryStoreKeepsTheBatchsValues) {
    auto store = PrefsStore::InMemory();
    {
        PrefsStore::Batch b(*store);
        store->SetInt("CurrentMoney", 3);
        store->SetFloat("Sound", 0.5f);
    }
    EXPECT_EQ(store->GetInt("CurrentMoney"), 3);
    EXPECT_EQ(store->GetFloat("Sound"), 0.5f);
}

// A batch whose commit fails (a file-size limit stands in for a full disk): none of its
// values reach the file; all of them are retried together by the next write.
struct FailedBatchReport {
    bool persistentAfterFailure;
    int errors;
    int commitsWhileFailing, commitsAtRecovery;
    std::int32_t moneyServed, levelServed;
    bool fileHeldOldMoney, fileHeldOldLevel;
    bool recovered;
    char firstError[512];
};

FailedBatchReport RunFailedBatch(const ScratchDir& dir, bool recover) {
    FailedBatchReport r{};
    auto store = PrefsStore::Open(dir.path());
    store->SetInt("CurrentMoney", 500);
    store->SetInt("UpgradeLevel_Knife", 0);
    int commits = 0;
    store->SetCommitObserver([&commits] { ++commits; });

    LogCapture log;
    prefstest::FileSizeLimit diskFull(256 * 1024);
    {
        // The large text between the two makes the one transaction too big for the file.
        PrefsStore::Batch purchase(*store);
        store->SetInt("CurrentMoney", 400);
        store->SetText("SaveGame", std::string(1 << 20, 's'));
        store->SetInt("UpgradeLevel_Knife", 1);
    }
    r.persistentAfterFailure = store->IsPersistent();
    r.commitsWhileFailing = std::exchange(commits, 0);
    r.moneyServed = store->GetInt("CurrentMoney");
    r.levelServed = store->GetInt("UpgradeLevel_Knife");
    r.fileHeldOldMoney = FileInt(dir.file(), "CurrentMoney") == 500;
    r.fileHeldOldLevel = FileInt(dir.file(), "UpgradeLevel_Knife") == 0;
    r.errors = log.Count(LogLevel::Error);
    prefstest::CopyFirstError(r.firstError, log);
    if (recover) {
        diskFull.Lift();
        store->SetInt("GameStart", 1);
        r.recovered = store->IsPersistent();
        r.commitsAtRecovery = commits;
    } else {
        (void)store.release();  // Die in the failed state, without closing the file.
    }
    return r;
}

class PrefsStoreFailedBatch : public testing::TestWithParam<bool> {};

TEST_P(PrefsStoreFailedBatch, LeavesAllOldValuesInTheFileUntilARetryWritesAllNewOnes) {
    const bool recover = GetParam();
    ScratchDir dir;
    bool ok = false;
    const auto r = prefstest::RunInChild<FailedBatchReport>([&] { return RunFailedBatch(dir, recover); }, ok);
    ASSERT_TRUE(ok) << "scenario process failed";
    EXPECT_FALSE(r.persistentAfterFailure);
    EXPECT_EQ(r.errors, 1) << r.firstError;
    EXPECT_NE(std::string(r.firstError).find(dir.file().string()), std::string::npos) << r.firstError;
    EXPECT_EQ(r.commitsWhileFailing, 0);
    EXPECT_EQ(r.moneyServed, 400);
    EXPECT_EQ(r.levelServed, 1);
    EXPECT_TRUE(r.fileHeldOldMoney);
    EXPECT_TRUE(r.fileHeldOldLevel);
    EXPECT_EQ(r.recovered, recover);
    EXPECT_EQ(r.commitsAtRecovery, recover ? 1 : 0);

    LogCapture log;
    auto store = PrefsStore::Open(dir.path());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    if (recover) {
        EXPECT_EQ(store->GetInt("CurrentMoney"), 400);
        EXPECT_EQ(store->GetInt("UpgradeLevel_Knife"), 1);
        EXPECT_EQ(store->GetText("SaveGame").size(), std::size_t{1} << 20);
        EXPECT_EQ(store->GetInt("GameStart"), 1);
    } else {
        EXPECT_EQ(store->GetInt("CurrentMoney"), 500);
        EXPECT_EQ(store->GetInt("UpgradeLevel_Knife"), 0);
        EXPECT_FALSE(store->HasKey("SaveGame"));
    }
}

INSTANTIATE_TEST_SUITE_P(Recovery, PrefsStoreFailedBatch, testing::Bool(), prefstest::RecoveryName);

}  // namespace
