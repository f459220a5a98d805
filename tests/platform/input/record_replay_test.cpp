/*
 * Checks that a recorded input session can be replayed exactly, and how recording behaves when its
 * file fails. InputRecorder::Wrap puts a recorder around a driver; the system polls it as its
 * source while the events go to a text file. LoadReplay or ParseReplay then turns that text back
 * into timed events. The remaining tests cover a file that cannot be created, a device that
 * refuses data, and Finish ending a recording early.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input_recorder.h"
#include "platform/input/input_system.h"
#include "platform/input/replay_file.h"
#include "platform/input/scripted_input.h"
#include "platform/log/log.h"
#include "tests/platform/input/input_test_support.h"

namespace platform {
namespace {

using inputtest::RunFrames;
using inputtest::TempFile;

// A bot-like session: drags, taps within one frame, keys, idle gaps and a quit.
void QueueSession(ScriptedInput& d) {
    d.Move(5.5f, 6.25f, 0);
    d.Press(360.f, 200.f, 2);
    // Fills frames 3 to 22 with steps such as 0.1 and 13.37 that have no exact binary form, so a
    // recording that rounded the coordinates would not replay equal.
    for (int i = 0; i < 20; ++i) d.Move(360.f + 0.1f * i, 200.f + 13.37f * i, 3 + i);
    d.Release(362.f, 470.f, 24);
    d.Press(10.f, 10.f, 30);
    d.Release(10.f, 12.f, 30);
    d.Key(Key::R, 31);
    d.Key(Key::Space, 31);
    d.Press(1.f, 2.f, 40);
    // Release and new press share frame 41, so down, held and up are all true in that one frame.
    d.Release(1.f, 2.f, 41);
    d.Press(3.f, 4.f, 41);
    d.Quit(50);
}

TEST(RecordReplay, PlaybackGivesIdenticalStatesEveryFrame) {
    TempFile file("session.txt");
    // Runs past the last event at frame 50, so the idle tail is compared too.
    const int frames = 60;
    std::vector<InputState> recorded;
    {
        // The block ends the life of the system, and of the recorder it owns, before the file is
        // loaded.
        auto driver = std::make_unique<ScriptedInput>();
        QueueSession(*driver);
        InputSystem input(InputRecorder::Wrap(std::move(driver), file.path()));
        // Proves that recording is on: Wrap hands back the bare driver when it cannot create the
        // file.
        ASSERT_NE(input.SourceAs<InputRecorder>(), nullptr);
        recorded = RunFrames(input, frames);
    }
    auto replay = LoadReplay(file.path());
    ASSERT_NE(replay, nullptr) << file.Read();
    EXPECT_EQ(replay->lastFrame(), 50);
    InputSystem played(std::move(replay));
    const auto states = RunFrames(played, frames);
    ASSERT_EQ(states.size(), recorded.size());
    int differing = 0;
    // Counts the frames that differ, so a mismatch gives one failure with the recording attached
    // instead of up to 60.
    for (int i = 0; i < frames; ++i) differing += states[i] == recorded[i] ? 0 : 1;
    EXPECT_EQ(differing, 0) << file.Read();
    // The session did exercise every flag.
    EXPECT_TRUE(recorded[2].pointerDown());
    EXPECT_TRUE(recorded[24].pointerUp());
    EXPECT_TRUE(recorded[30].pointerDown() && recorded[30].pointerUp());
    EXPECT_TRUE(recorded[41].pointerDown() && recorded[41].pointerUp() &&
                recorded[41].pointerHeld());
    EXPECT_TRUE(recorded[31].keyDown(Key::Space));
    EXPECT_TRUE(recorded[59].quitRequested());
    EXPECT_TRUE(played.SourceFinished());
}

TEST(RecordReplay, RecordFileIsWrittenAsFramesPass) {
    TempFile file("flush.txt");
    auto driver = std::make_unique<ScriptedInput>();
    driver->Press(1.f, 2.f, 1);
    InputSystem input(InputRecorder::Wrap(std::move(driver), file.path()));
    // Polls frames 0 and 1; the press is due in the second.
    RunFrames(input, 2);
    // Still recording: the frame's line is already on disk.
    const auto parsed = ParseReplay(file.Read(), file.path());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.events, (std::vector<TimedInputEvent>{{1, InputEvent::Down({1.f, 2.f})}}));
}

TEST(RecordReplay, UnwritableRecordFileLogsAndKeepsTheInput) {
    LogCapture log;
    auto driver = std::make_unique<ScriptedInput>();
    // Kept from before the move, to show that Wrap returns the very same driver and not a wrapper.
    ScriptedInput* raw = driver.get();
    const std::string path = "/nonexistent-dir/for/record.txt";
    auto source = InputRecorder::Wrap(std::move(driver), path);
    EXPECT_EQ(source.get(), raw);
    EXPECT_EQ(log.Count(LogLevel::Error, "input: " + path + ": cannot create the record file"), 1);
}

// A device that takes no data (a full disk): the failure is logged once and Finish says the
// recording is incomplete, whether or not any event came after the header.
TEST(RecordReplay, AFullDiskMakesTheRecordingFail) {
    for (const bool withEvents : {false, true}) {
        SCOPED_TRACE(withEvents ? "events recorded" : "header only");
        // A fresh capture per pass, so the error count below starts from zero each time.
        LogCapture log;
        auto driver = std::make_unique<ScriptedInput>();
        if (withEvents) driver->Press(1.f, 2.f, 0);
        // On Linux this device can be opened, but every write to it fails as if the disk were
        // full. That gets past the creation check and reaches the write error.
        InputSystem input(InputRecorder::Wrap(std::move(driver), "/dev/full"));
        InputRecorder* recorder = input.SourceAs<InputRecorder>();
        ASSERT_NE(recorder, nullptr);
        RunFrames(input, 2);
        EXPECT_FALSE(recorder->Finish());
        EXPECT_FALSE(recorder->Finish()) << "closed once, still failed";
        // Still one error after two polls and two calls to Finish.
        EXPECT_EQ(log.Count(LogLevel::Error, "input: /dev/full: cannot write the record file"), 1);
    }
}

TEST(RecordReplay, FinishClosesACompleteRecording) {
    TempFile file("finish.txt");
    auto driver = std::make_unique<ScriptedInput>();
    driver->Press(1.f, 2.f, 0);
    driver->Release(1.f, 2.f, 3);
    InputSystem input(InputRecorder::Wrap(std::move(driver), file.path()));
    InputRecorder* recorder = input.SourceAs<InputRecorder>();
    ASSERT_NE(recorder, nullptr);
    RunFrames(input, 2);
    EXPECT_TRUE(recorder->Finish());
    // These are frames 2 to 4. The release at frame 3 still reaches the system, but the file must
    // keep only the press from frame 0.
    RunFrames(input, 3);  // after Finish nothing more is written
    const auto parsed = ParseReplay(file.Read(), file.path());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.events, (std::vector<TimedInputEvent>{{0, InputEvent::Down({1.f, 2.f})}}));
}

}  // namespace
}  // namespace platform
