// Log listeners: every line reaches them after the sink, whichever sink is installed; lines
// a listener logs itself are not passed round again; removed listeners hear nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"

namespace {

TEST(LogListeners, SeeEveryLineBesideTheSinkUntilRemoved) {
    platform::LogCapture sink;
    std::vector<std::string> heard;
    const auto id = platform::AddLogListener([&](const platform::LogEntry& e) {
        heard.push_back(std::string(platform::ToString(e.level)) + ":" + e.message);
        platform::LogInfo("from inside the listener");  // goes to the sink only
    });
    platform::LogWarn("one");
    {
        platform::LogCapture inner;  // another sink installed on top
        platform::LogErr("two");
        EXPECT_EQ(inner.entries().size(), 2u);
    }
    platform::RemoveLogListener(id);
    platform::LogErr("three");
    platform::RemoveLogListener(id);  // twice: nothing happens
    EXPECT_EQ(heard, (std::vector<std::string>{"warning:one", "error:two"}));
    EXPECT_EQ(sink.Count(platform::LogLevel::Info, "from inside the listener"), 1);
    EXPECT_EQ(sink.Count(platform::LogLevel::Error, "three"), 1);
}

}  // namespace
