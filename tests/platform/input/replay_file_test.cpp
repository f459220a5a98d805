/*
 * Tests the text format of input replays in both directions, and the loading of replay files.
 * ParseReplay works on text in memory and returns either all events or one error naming file and
 * line. ReadReplay gets the same kind of result from a path, while LoadReplay gives a source ready
 * to poll, or logs the error and returns null. FormatReplayLine writes the lines that the parser
 * reads back. The tables of bad text and unusable files fix the exact or partial wording of the
 * errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/input/replay_file.h"
#include "platform/log/log.h"
#include "tests/platform/input/input_test_support.h"

namespace platform {
namespace {

using inputtest::TempFile;

TEST(ReplayParse, GoodFileGivesEveryKindInOrder) {
    // Mixes in what the parser must tolerate: blank lines, a CRLF ending, tabs and repeated
    // spaces, comments after an event or indented, an exponent, and a last line without a newline.
    const std::string text =
        "# a recorded drag\n"
        "\n"
        "0 down 360 640\r\n"
        "0   move\t361.5 -2   # same frame, after the press\n"
        "3 key Space\n"
        "3 key r\n"
        "7 up 1e2 0.25\n"
        "   # indented comment\n"
        "9 key esc\n"
        "12 quit";
    // The name is only a label for error messages; no such file is opened.
    const auto r = ParseReplay(text, "drag.txt");
    ASSERT_TRUE(r.ok()) << r.error;
    const std::vector<TimedInputEvent> expected = {
        {0, InputEvent::Down({360.f, 640.f})}, {0, InputEvent::Move({361.5f, -2.f})},
        {3, InputEvent::KeyPress(Key::Space)}, {3, InputEvent::KeyPress(Key::R)},
        {7, InputEvent::Up({100.f, 0.25f})},   {9, InputEvent::KeyPress(Key::Escape)},
        {12, InputEvent::QuitRequest()},
    };
    // Order counts: events of the same frame keep the order of their lines, here down before move
    // at frame 0.
    EXPECT_EQ(r.events, expected);
}

TEST(ReplayParse, EmptyAndCommentOnlyFilesAreValid) {
    for (const char* text : {"", "\n\n", "# nothing yet\n# still nothing"}) {
        const auto r = ParseReplay(text, "empty.txt");
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.events.empty());
    }
}

struct BadReplay {
    const char* name;
    const char* text;
    int line;
    // The message after the "input: bad.txt:<line>: " prefix, compared in full.
    const char* what;
    friend void PrintTo(const BadReplay& c, std::ostream* os) { *os << c.name; }
};

class ReplayParseError : public ::testing::TestWithParam<BadReplay> {};

TEST_P(ReplayParseError, RejectsWholeFileNamingFileAndLine) {
    const BadReplay& c = GetParam();
    const auto r = ParseReplay(c.text, "bad.txt");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.events.empty()) << "a rejected replay yields no events";
    EXPECT_EQ(r.error, "input: bad.txt:" + std::to_string(c.line) + ": " + c.what);
}

// Each row holds one fault. Several put a good line before it, which must not survive as an event.
// The words "nan" and "inf" are refused although common float parsers accept them, and the
// oversized frame number is beyond 64 bits. Event kinds are case-sensitive, unlike key names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayParseError,
    ::testing::Values(
        BadReplay{"FrameNotNumber", "0 down 1 2\nx down 1 2\n", 2,
                  "frame number expected, found 'x'"},
        BadReplay{"FrameNegative", "-1 key r\n", 1, "frame number expected, found '-1'"},
        BadReplay{"FrameWithJunk", "3a key r\n", 1, "frame number expected, found '3a'"},
        BadReplay{"FrameTooLarge", "99999999999999999999 quit\n", 1,
                  "frame number expected, found '99999999999999999999'"},
        BadReplay{"FramesGoBack", "5 down 1 2\n# c\n4 up 1 2\n", 3, "frame 4 comes after frame 5"},
        BadReplay{"KindMissing", "1 down 1 2\n2\n", 2,
                  "event kind expected after the frame number"},
        BadReplay{"KindUnknown", "2 jump 1 2\n", 1,
                  "unknown event 'jump' (down, move, up, key or quit)"},
        BadReplay{"KindCaseMatters", "2 DOWN 1 2\n", 1,
                  "unknown event 'DOWN' (down, move, up, key or quit)"},
        BadReplay{"YMissing", "2 move 1\n", 1, "'move' needs <x> <y>"},
        BadReplay{"XNotNumber", "2 down one 2\n", 1, "x is not a number: 'one'"},
        BadReplay{"YNotFinite", "2 up 1 nan\n", 1, "y is not a number: 'nan'"},
        BadReplay{"YInfinite", "2 up 1 inf\n", 1, "y is not a number: 'inf'"},
        BadReplay{"KeyNameMissing", "2 key\n", 1, "'key' needs a key name"},
        BadReplay{"KeyUnknown", "2 key hyperspace\n", 1, "unknown key 'hyperspace'"},
        BadReplay{"ExtraAfterPointer", "2 down 1 2 3\n", 1, "unexpected '3' after the event"},
        BadReplay{"ExtraAfterQuit", "2 quit now\n", 1, "unexpected 'now' after the event"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadReplay, GoodFileBecomesAScriptedSource) {
    TempFile file("good.txt", "1 down 10 20\n2 up 10 30\n");
    LogCapture log;
    auto replay = LoadReplay(file.path());
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(replay->lastFrame(), 2);
    std::vector<InputEvent> out;
    // Poll appends what is due in the given frame. Frame 0 has nothing, so after frame 1 the
    // vector holds just the press.
    replay->Poll(0, out);
    EXPECT_TRUE(out.empty());
    replay->Poll(1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], InputEvent::Down({10.f, 20.f}));
    // The release at frame 2 is still to come; a source is finished only once its last event has
    // been handed out.
    EXPECT_FALSE(replay->finished());
    replay->Poll(2, out);
    EXPECT_TRUE(replay->finished());
}

TEST(LoadReplay, MalformedFileLogsOneErrorAndIsNotUsed) {
    TempFile file("bad.txt", "1 down 10 20\n2 squeeze 1 1\n3 up 1 1\n");
    LogCapture log;
    EXPECT_EQ(LoadReplay(file.path()), nullptr);
    // Counts entries of every level, so an extra warning would fail the test as well.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_EQ(
        log.entries()[0].message,
        "input: " + file.path() + ":2: unknown event 'squeeze' (down, move, up, key or quit)");
}

TEST(LoadReplay, MissingFileLogsAndIsNotUsed) {
    // Without text, TempFile only makes up a path and creates no file.
    TempFile file("missing.txt");
    LogCapture log;
    EXPECT_EQ(LoadReplay(file.path()), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "input: " + file.path() + ": cannot open the replay file"),
              1);
}

// Files that are not replays are refused without reading them whole or waiting on them.
struct UnusableReplay {
    // Also selects what the test sets up, so it must match one of the strings compared there.
    const char* name;
    const char* expected;  // part of the one error line
};
void PrintTo(const UnusableReplay& c, std::ostream* os) { *os << c.name; }

class ReplayUnusableFile : public testing::TestWithParam<UnusableReplay> {};

TEST_P(ReplayUnusableFile, IsRefusedWithOneError) {
    const std::string kind = GetParam().name;
    // (TempFile would name the file after this parameterised test, which holds a '/'.)
    std::string dir = (std::filesystem::temp_directory_path() / "sc_replay_XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir holds the real name only after this call, and the
    // cleanup below must copy it afterwards.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // A destructor, because a failing ASSERT returns from the test early and would skip cleanup
    // code at the end.
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};
    std::string path = dir + "/" + kind;
    if (kind == "Directory") {
        std::filesystem::create_directory(path);
    } else if (kind == "Fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: a blocking open would hang
    } else if (kind == "Device") {
        path = "/dev/zero";  // endless: an unbounded read would run out of memory
    } else if (kind == "TooLarge") {
        std::ofstream(path, std::ios::binary) << "1 down 1 1\n";
        // One byte over the limit; a file of exactly kMaxReplayBytes is accepted, as a later test
        // shows.
        std::filesystem::resize_file(path, kMaxReplayBytes + 1);  // sparse, costs no disk
    }
    LogCapture log;
    EXPECT_EQ(LoadReplay(path), nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(log.entries()[0].message.rfind("input: " + path + ": ", 0), 0u) << log.entries()[0].message;
    EXPECT_NE(log.entries()[0].message.find(GetParam().expected), std::string::npos) << log.entries()[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReplayUnusableFile,
    testing::Values(UnusableReplay{"Directory", "is a directory"},
                    UnusableReplay{"Fifo", "is not a regular file"},
                    UnusableReplay{"Device", "is not a regular file"},
                    UnusableReplay{"TooLarge", "larger than 64 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadReplay, FileAtTheSizeLimitIsRead) {
    // Comment padding up to exactly the limit: still a valid replay.
    std::string text = "3 key space\n#";
    // The text ends in an open '#', so all the padding belongs to one long comment and only the
    // key event remains.
    text.resize(kMaxReplayBytes, 'x');
    TempFile file("limit.txt", text);
    const auto read = ReadReplay(file.path());
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].frame, 3);
}

TEST(ReplayFormat, LinesReadBackToTheSameEvents) {
    // Floats that a fixed number of decimals would not round-trip.
    const std::vector<TimedInputEvent> events = {
        {0, InputEvent::Down({0.1f, 1279.9999f})},   {0, InputEvent::Move({1.0e-7f, 123456.79f})},
        {4, InputEvent::Up({-0.0f, 3.4028235e38f})}, {4, InputEvent::KeyPress(Key::F12)},
        {5, InputEvent::KeyPress(Key::Num7)},        {1000000, InputEvent::QuitRequest()},
    };
    std::string text;
    // FormatReplayLine returns the line without its newline.
    for (const auto& e : events) text += FormatReplayLine(e) + "\n";
    const auto r = ParseReplay(text, "round.txt");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.events, events);
    // Numbers are written without padding: 360 and not 360.000000.
    EXPECT_EQ(FormatReplayLine({12, InputEvent::Down({360.f, 640.5f})}), "12 down 360 640.5");
    EXPECT_EQ(FormatReplayLine({3, InputEvent::KeyPress(Key::Space)}), "3 key space");
}

TEST(KeyNames, EveryKeyRoundTripsByName) {
    // Relies on the Key values running from 0 to kKeyCount - 1 without gaps.
    for (int i = 0; i < kKeyCount; ++i) {
        const auto k = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
    }
    // Lookup ignores case and accepts aliases such as "enter" for Return. A name must match as a
    // whole: "spacebar" does not find Space.
    EXPECT_EQ(KeyFromName("ESCAPE"), Key::Escape);
    EXPECT_EQ(KeyFromName("enter"), Key::Return);
    EXPECT_EQ(KeyFromName(""), std::nullopt);
    EXPECT_EQ(KeyFromName("spacebar"), std::nullopt);
}

}  // namespace
}  // namespace platform
