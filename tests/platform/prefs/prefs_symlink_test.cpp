// A settings file that is a symbolic link is not opened through the link, for writing or
// for reading: the file it points to is neither read nor changed, and no side files
// (-wal, -shm) appear beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "tests/platform/prefs/prefs_test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::LogCapture;
using platform::LogLevel;
using platform::PrefsStore;
using prefstest::ScratchDir;

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

struct LinkCase {
    const char* name;
    bool targetExists;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class PrefsStoreSymlink : public testing::TestWithParam<LinkCase> {};

TEST_P(PrefsStoreSymlink, IsRefusedAndTheTargetIsLeftAlone) {
    ScratchDir data, elsewhere;
    if (GetParam().targetExists) PrefsStore::Open(elsewhere.path())->SetInt("CurrentMoney", 42);
    fs::create_symlink(elsewhere.file(), data.file());
    const std::set<std::string> before = Names(elsewhere.path());
    const std::string bytes = GetParam().targetExists ? prefstest::ReadAll(elsewhere.file()) : "";

    {
        LogCapture log;
        auto store = PrefsStore::Open(data.path());
        EXPECT_EQ(store->GetInt("CurrentMoney", -1), -1) << "nothing is read through the link";
        EXPECT_FALSE(store->IsPersistent());
        store->SetInt("CurrentMoney", 7);  // kept in memory, never written through the link
        EXPECT_EQ(store->GetInt("CurrentMoney", -1), 7);
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_EQ(log.Count(LogLevel::Error, data.file().string() + ": is a symbolic link"), 1)
            << log.entries()[0].message;
    }
    EXPECT_EQ(Names(elsewhere.path()), before) << "no side files beside the link's target";
    if (GetParam().targetExists) {
        EXPECT_EQ(prefstest::ReadAll(elsewhere.file()), bytes);
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data.file()))) << "the link itself is kept";
    EXPECT_TRUE(data.FilesStartingWith("prefs.sqlite.corrupt-").empty());
}

INSTANTIATE_TEST_SUITE_P(Links, PrefsStoreSymlink,
                         testing::Values(LinkCase{"ToAStore", true}, LinkCase{"Dangling", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
