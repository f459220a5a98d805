// Settings store under failure: the game killed mid-write, damaged or foreign files, a store
// that cannot be written (permissions, full disk).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "tests/platform/prefs/prefs_test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::LogCapture;
using platform::LogLevel;
using platform::PrefsStore;
using prefstest::ScratchDir;

int CountErrorsNaming(const LogCapture& log, const fs::path& file) {
    return log.Count(LogLevel::Error, file.string());
}

// ---------------------------------------------------------------------------------------
// A child process writes the money in a loop and reports each value once set() returned;
// it is killed at an arbitrary moment. No reported write may be missing after reopen.

constexpr int kSliceKeys = 64;

[[noreturn]] void WriteMoneyForever(const fs::path& dir, int reportFd) {
    auto store = PrefsStore::Open(dir);
    if (!store->IsPersistent()) ::_exit(3);
    std::string key = "Slice_00";
    for (std::int32_t i = 1;; ++i) {
        key.replace(6, 2, std::to_string(10 + i % kSliceKeys).substr(0, 2));
        store->SetInt(key, i);
        store->SetInt("CurrentMoney", i);
        if (::write(reportFd, &i, sizeof i) != sizeof i) ::_exit(4);
    }
}

std::string SliceKey(std::int32_t i) { return "Slice_" + std::to_string(10 + i % kSliceKeys).substr(0, 2); }

// Trials per run: 6, or SC_PREFS_KILL_TRIALS for a long series, e.g.
//   SC_PREFS_KILL_TRIALS=10000 build/tests/platform_tests --gtest_filter='PrefsStoreCrash.*'
int KillTrials() {
    const char* text = std::getenv("SC_PREFS_KILL_TRIALS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 6;
}

// Starts `writer` (which reports each finished step as an increasing int32 on the fd it is
// given) in a child on `dir`, lets it report at least `killAfter`, kills it with SIGKILL
// and answers the last step it reported.
template <class Writer>
std::int32_t KillWriterAfter(const ScratchDir& dir, std::int32_t killAfter, Writer writer) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return 0;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    if (pid == 0) {
        ::close(fds[0]);
        writer(dir.path(), fds[1]);
        ::_exit(5);
    }
    ::close(fds[1]);
    std::int32_t lastReported = 0;
    std::int32_t v = 0;
    while (lastReported < killAfter && ::read(fds[0], &v, sizeof v) == sizeof v) lastReported = v;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Values reported between our last read and the kill still count.
    while (::read(fds[0], &v, sizeof v) == sizeof v) lastReported = v;
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended early, status " << status;
    EXPECT_GE(lastReported, killAfter);
    return lastReported;
}

TEST(PrefsStoreCrash, KilledWriterLosesNoReturnedWrite) {
    std::mt19937 rng(20240611);
    const int trials = KillTrials();
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ScratchDir dir;
        // Let it run for a random number of writes, then kill it without warning.
        const std::int32_t killAfter = std::uniform_int_distribution<std::int32_t>(50, 3000)(rng);
        const std::int32_t lastReported = KillWriterAfter(dir, killAfter, WriteMoneyForever);
        if (HasFailure()) return;

        LogCapture log;
        auto store = PrefsStore::Open(dir.path());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        const std::int32_t money = store->GetInt("CurrentMoney", -1);
        // The kill may land after a set returned but before it was reported.
        EXPECT_TRUE(money == lastReported || money == lastReported + 1)
            << "money " << money << ", last reported " << lastReported;
        // Every earlier write is there too: each slice key holds the last value written to it
        // (the next value's key may already hold that next value, set just before the money).
        for (std::int32_t i = money; i > money - kSliceKeys + 1 && i > 0; --i) {
            EXPECT_EQ(store->GetInt(SliceKey(i), -1), i) << SliceKey(i);
        }
        const std::int32_t next = store->GetInt(SliceKey(money + 1), -1);
        EXPECT_TRUE(next == money + 1 || next == money + 1 - kSliceKeys || (next == -1 && money < kSliceKeys))
            << SliceKey(money + 1) << " = " << next;
    }
}

// A child buys upgrade levels in a loop, each purchase a batch of the lowered money and the
// raised level; killed at an arbitrary moment, the file holds a whole purchase or none.

constexpr std::int32_t kStartMoney = 1'000'000'000;
constexpr std::int32_t kLevelPrice = 7;

[[noreturn]] void BuyLevelsForever(const fs::path& dir, int reportFd) {
    auto store = PrefsStore::Open(dir);
    if (!store->IsPersistent()) ::_exit(3);
    for (std::int32_t level = 1;; ++level) {
        {
            PrefsStore::Batch purchase(*store);
            store->SetInt("CurrentMoney", kStartMoney - level * kLevelPrice);
            store->SetInt("UpgradeLevel_Knife", level);
        }
        if (::write(reportFd, &level, sizeof level) != sizeof level) ::_exit(4);
    }
}

TEST(PrefsStoreCrash, KilledBatchLeavesAWholePurchaseOrNone) {
    std::mt19937 rng(20240612);
    const int trials = KillTrials();
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ScratchDir dir;
        const std::int32_t killAfter = std::uniform_int_distribution<std::int32_t>(50, 3000)(rng);
        const std::int32_t lastReported = KillWriterAfter(dir, killAfter, BuyLevelsForever);
        if (HasFailure()) return;

        LogCapture log;
        auto store = PrefsStore::Open(dir.path());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        const std::int32_t level = store->GetInt("UpgradeLevel_Knife", -1);
        const std::int32_t money = store->GetInt("CurrentMoney", -1);
        EXPECT_TRUE(level == lastReported || level == lastReported + 1)
            << "level " << level << ", last reported " << lastReported;
        EXPECT_EQ(money, kStartMoney - level * kLevelPrice) << "money and level of different purchases";
    }
}

// ---------------------------------------------------------------------------------------
// Damaged, truncated or foreign files: one error naming the file, the file kept aside
// byte for byte, an empty store that works and persists.

// Writes a real settings file with `keys` text entries of `size` bytes, closed cleanly.
void MakeValidStore(const fs::path& dir, int keys, std::size_t size) {
    auto store = PrefsStore::Open(dir);
    for (int i = 0; i < keys; ++i) store->SetText("Key" + std::to_string(i), std::string(size, char('a' + i % 26)));
    store->SetInt("CurrentMoney", 999);
}

void RawSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string Garbage(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

struct DamagedCase {
    const char* name;
    std::function<void(const ScratchDir&)> make;
    bool withWal = false;  // A stale side file that must travel with the main file.
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class PrefsStoreDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(PrefsStoreDamaged, LogsOnceKeepsFileAsideAndStartsEmpty) {
    ScratchDir dir;
    GetParam().make(dir);
    const bool isFile = fs::is_regular_file(dir.file());
    const std::string original = isFile ? prefstest::ReadAll(dir.file()) : std::string();
    const std::string wal = Garbage(5000, 7);
    if (GetParam().withWal) prefstest::WriteAll(dir.path() / "prefs.sqlite-wal", wal);

    {
        LogCapture log;
        auto store = PrefsStore::Open(dir.path());
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_EQ(CountErrorsNaming(log, dir.file()), 1);
        for (const auto& e : log.entries()) {
            if (e.level == LogLevel::Error) {
                EXPECT_NE(e.message.find("moved it aside"), std::string::npos) << e.message;
            }
        }
        EXPECT_EQ(store->Size(), 0u);
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->GetInt("CurrentMoney", 0), 0);
        store->SetInt("CurrentMoney", 12);
    }

    // The damaged file (and its WAL) are kept under the aside name, unchanged.
    const auto aside = dir.FilesStartingWith("prefs.sqlite.corrupt-");
    ASSERT_EQ(aside.size(), GetParam().withWal ? 2u : 1u);
    if (isFile) {
        EXPECT_TRUE(prefstest::ReadAll(aside[0]) == original) << "the kept file differs from the damaged one";
    } else {
        EXPECT_TRUE(fs::is_directory(aside[0]));
    }
    if (GetParam().withWal) {
        EXPECT_EQ(aside[1].string(), aside[0].string() + "-wal");
        EXPECT_TRUE(prefstest::ReadAll(aside[1]) == wal) << "the kept WAL differs";
    }

    LogCapture log;
    auto reopened = PrefsStore::Open(dir.path());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(reopened->GetInt("CurrentMoney", 0), 12);
    EXPECT_EQ(dir.FilesStartingWith("prefs.sqlite.corrupt-").size(), aside.size());
}

void Truncate(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsStoreDamaged,
    testing::Values(
        DamagedCase{"GarbageBytes", [](const ScratchDir& d) { prefstest::WriteAll(d.file(), Garbage(8192, 1)); }},
        DamagedCase{"GarbageWithStaleWal",
                    [](const ScratchDir& d) { prefstest::WriteAll(d.file(), Garbage(8192, 2)); }, true},
        DamagedCase{"TruncatedInsideHeader",
                    [](const ScratchDir& d) {
                        MakeValidStore(d.path(), 10, 10);
                        Truncate(d.file(), 50);
                    }},
        DamagedCase{"TruncatedToHalf",
                    [](const ScratchDir& d) {
                        MakeValidStore(d.path(), 300, 200);
                        Truncate(d.file(), fs::file_size(d.file()) / 2);
                    }},
        DamagedCase{"OverwrittenPage",
                    [](const ScratchDir& d) {
                        MakeValidStore(d.path(), 300, 200);
                        std::string bytes = prefstest::ReadAll(d.file());
                        ASSERT_GT(bytes.size(), 3u * 4096);
                        bytes.replace(2 * 4096, 512, Garbage(512, 3));
                        prefstest::WriteAll(d.file(), bytes);
                    }},
        DamagedCase{"ForeignDatabase",
                    [](const ScratchDir& d) {
                        RawSql(d.file(), "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('a', 1);");
                    }},
        DamagedCase{"SettingsTableMissing",
                    [](const ScratchDir& d) {
                        MakeValidStore(d.path(), 3, 10);
                        RawSql(d.file(), "DROP TABLE prefs;");
                    }},
        DamagedCase{"NewerFormatVersion",
                    [](const ScratchDir& d) {
                        MakeValidStore(d.path(), 3, 10);
                        RawSql(d.file(), "PRAGMA user_version=7;");
                    }},
        DamagedCase{"DirectoryInPlaceOfFile", [](const ScratchDir& d) { fs::create_directory(d.file()); }}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// An empty file is a valid new database, not damage.
TEST(PrefsStoreDamagedFile, EmptyFileIsANewStore) {
    ScratchDir dir;
    prefstest::WriteAll(dir.file(), "");
    LogCapture log;
    auto store = PrefsStore::Open(dir.path());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(dir.FilesStartingWith("prefs.sqlite.corrupt-").empty());
}

// Damage found twice in one second still keeps both files.
TEST(PrefsStoreDamagedFile, RepeatedDamageKeepsEveryFile) {
    ScratchDir dir;
    for (unsigned i = 0; i < 3; ++i) {
        prefstest::WriteAll(dir.file(), Garbage(4096, 10 + i));
        LogCapture log;
        auto store = PrefsStore::Open(dir.path());
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(dir.FilesStartingWith("prefs.sqlite.corrupt-").size(), 3u);
}

// ---------------------------------------------------------------------------------------
// Permissions. Run in a child so chmod and a change of user stay out of the test process.
// Root ignores permissions, so as root the child switches to the unprivileged "nobody"
// user when it can; otherwise the test is skipped.

constexpr uid_t kNobody = 65534;

struct PermissionReport {
    bool skipped;
    int errors;
    int errorsNamingFile;
    std::int32_t servedAtOpen;
    std::int32_t servedAfterSets;
    bool persistent;
    int asideFiles;
    std::int32_t afterReopen;
    char firstError[512];
};

enum class Setup { ReadOnlyDirWithFile, ReadOnlyDirNoFile, ReadOnlyFile, UnreadableFile };

struct PermissionCase {
    const char* name;
    Setup setup;
    std::int32_t expectAtOpen;  // -1: empty store
    bool expectPersistent;
    int expectAside;
    std::int32_t expectAfterReopen;  // once permissions are restored
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

class PrefsStorePermissions : public testing::TestWithParam<PermissionCase> {};

PermissionReport RunPermissionScenario(const fs::path& dir, Setup setup) {
    PermissionReport r{};
    if (::geteuid() == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0 ||
            ::access(dir.c_str(), W_OK | X_OK) != 0) {
            r.skipped = true;
            return r;
        }
    }
    const fs::path file = dir / PrefsStore::kFileName;
    if (setup != Setup::ReadOnlyDirNoFile) PrefsStore::Open(dir)->SetInt("CurrentMoney", 42);
    if (setup == Setup::ReadOnlyDirWithFile || setup == Setup::ReadOnlyDirNoFile) ::chmod(dir.c_str(), 0555);
    if (setup == Setup::ReadOnlyFile) ::chmod(file.c_str(), 0444);
    if (setup == Setup::UnreadableFile) ::chmod(file.c_str(), 0000);
    {
        LogCapture log;
        auto store = PrefsStore::Open(dir);
        r.servedAtOpen = store->GetInt("CurrentMoney", -1);
        for (std::int32_t money = 43; money <= 45; ++money) store->SetInt("CurrentMoney", money);
        store->SetText("SaveGame", "{}");
        store->DeleteKey("SaveGame");
        r.servedAfterSets = store->GetInt("CurrentMoney", -1);
        r.persistent = store->IsPersistent();
        r.errors = log.Count(LogLevel::Error);
        r.errorsNamingFile = CountErrorsNaming(log, file);
        prefstest::CopyFirstError(r.firstError, log);
    }
    ::chmod(dir.c_str(), 0755);
    if (fs::exists(file)) ::chmod(file.c_str(), 0644);
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("prefs.sqlite.corrupt-", 0) == 0) ++r.asideFiles;
    }
    r.afterReopen = PrefsStore::Open(dir)->GetInt("CurrentMoney", -1);
    return r;
}

TEST_P(PrefsStorePermissions, LogsOnceAndServesFromMemory) {
    const auto& c = GetParam();
    ScratchDir dir;
    if (::geteuid() == 0 && ::chown(dir.path().c_str(), kNobody, kNobody) != 0) {
        GTEST_SKIP() << "running as root and cannot hand the scratch directory to an unprivileged user";
    }
    bool ok = false;
    const auto r = prefstest::RunInChild<PermissionReport>([&] { return RunPermissionScenario(dir.path(), c.setup); }, ok);
    ASSERT_TRUE(ok) << "scenario process failed";
    if (r.skipped) GTEST_SKIP() << "running as root, which ignores file permissions, and cannot switch to an unprivileged user";

    EXPECT_EQ(r.errors, 1) << r.firstError;
    EXPECT_EQ(r.errorsNamingFile, 1) << r.firstError;
    EXPECT_EQ(r.servedAtOpen, c.expectAtOpen);
    EXPECT_EQ(r.servedAfterSets, 45);
    EXPECT_EQ(r.persistent, c.expectPersistent);
    EXPECT_EQ(r.asideFiles, c.expectAside);
    EXPECT_EQ(r.afterReopen, c.expectAfterReopen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsStorePermissions,
    testing::Values(
        // The file is untouched: it still holds what it had when the directory was locked.
        PermissionCase{"ReadOnlyDirectoryWithFile", Setup::ReadOnlyDirWithFile, 42, false, 0, 42},
        PermissionCase{"ReadOnlyDirectoryWithoutFile", Setup::ReadOnlyDirNoFile, -1, false, 0, -1},
        PermissionCase{"ReadOnlyFile", Setup::ReadOnlyFile, 42, false, 0, 42},
        // Unreadable counts as damage: kept aside, a new file takes the new values.
        PermissionCase{"UnreadableFile", Setup::UnreadableFile, -1, true, 1, 45}),
    [](const testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A full disk, made with a file-size limit (which binds root too).

struct DiskFullReport {
    bool persistentBefore;
    bool persistentAfterFailure;
    int errors;
    std::int32_t moneyServed;
    bool bigTextServed;
    bool recovered;
    int commitsBefore, commitsWhileFailing, commitsAtRecovery;
    char firstError[512];
};

constexpr std::size_t kBigText = 1 << 20;

DiskFullReport RunDiskFull(const fs::path& dir, bool recover) {
    DiskFullReport r{};
    auto store = PrefsStore::Open(dir);
    int commits = 0;
    store->SetCommitObserver([&commits] { ++commits; });
    for (std::int32_t i = 1; i <= 10; ++i) store->SetInt("CurrentMoney", i);
    r.persistentBefore = store->IsPersistent();
    r.commitsBefore = std::exchange(commits, 0);

    LogCapture log;
    prefstest::FileSizeLimit diskFull(256 * 1024);

    store->SetText("SaveGame", std::string(kBigText, 's'));
    r.persistentAfterFailure = store->IsPersistent();
    store->SetInt("CurrentMoney", 11);
    store->SetInt("CurrentMoney", 12);
    r.moneyServed = store->GetInt("CurrentMoney");
    r.bigTextServed = store->GetText("SaveGame").size() == kBigText;
    r.commitsWhileFailing = std::exchange(commits, 0);
    r.errors = log.Count(LogLevel::Error);
    prefstest::CopyFirstError(r.firstError, log);

    if (recover) {
        diskFull.Lift();
        store->SetInt("CurrentMoney", 13);
        r.recovered = store->IsPersistent();
        r.commitsAtRecovery = commits;  // the one flush that wrote everything pending
    } else {
        // Die in the failed state, without closing the file.
        (void)store.release();
    }
    return r;
}

class PrefsStoreDiskFull : public testing::TestWithParam<bool> {};

TEST_P(PrefsStoreDiskFull, FailedWritesKeepValuesInMemoryAndTheFileSound) {
    const bool recover = GetParam();
    ScratchDir dir;
    bool ok = false;
    const auto r = prefstest::RunInChild<DiskFullReport>([&] { return RunDiskFull(dir.path(), recover); }, ok);
    ASSERT_TRUE(ok) << "scenario process failed";
    EXPECT_TRUE(r.persistentBefore);
    EXPECT_FALSE(r.persistentAfterFailure);
    EXPECT_EQ(r.errors, 1) << r.firstError;
    EXPECT_NE(std::string(r.firstError).find(dir.file().string()), std::string::npos) << r.firstError;
    EXPECT_EQ(r.moneyServed, 12);
    EXPECT_TRUE(r.bigTextServed);
    EXPECT_EQ(r.recovered, recover);
    // The commit observer (the browser's IndexedDB copy) hears of every write that reached
    // the file, and of none that did not.
    EXPECT_EQ(r.commitsBefore, 10);
    EXPECT_EQ(r.commitsWhileFailing, 0);
    EXPECT_EQ(r.commitsAtRecovery, recover ? 1 : 0);

    LogCapture log;
    auto store = PrefsStore::Open(dir.path());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(dir.FilesStartingWith("prefs.sqlite.corrupt-").empty());
    if (recover) {
        // The retry wrote everything that had been held in memory.
        EXPECT_EQ(store->GetInt("CurrentMoney"), 13);
        EXPECT_EQ(store->GetText("SaveGame").size(), kBigText);
    } else {
        // The last write that reached the file is intact; the failed ones left no trace.
        EXPECT_EQ(store->GetInt("CurrentMoney"), 10);
        EXPECT_FALSE(store->HasKey("SaveGame"));
    }
}

INSTANTIATE_TEST_SUITE_P(Recovery, PrefsStoreDiskFull, testing::Bool(), prefstest::RecoveryName);

}  // namespace
