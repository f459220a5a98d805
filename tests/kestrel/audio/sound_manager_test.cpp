// SoundManager: the source pool, fades on scaled time, stop with and without fade-out, loop
// points and the global volume, on a headless audio device whose voices follow frame time.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/kestrel/audio/sound_test_support.h"
#include "tests/support/alloc_counter.h"

using platform::AudioSource;
using platform::LogLevel;

namespace {

// Drives SoundManager through the handles that PlayOnce returns. A test starts the manager with a
// chosen pool size, plays a sound, steps frames of 0.05 s and then reads volume, playback time and
// lock state from the pool entry the handle points to. StartManager has to come before PlayOnce,
// because without a manager the answer is an already completed handle. The starting call itself
// runs the first fade or watch step, so the expected frame counts are one lower than the number of
// steps.
class SoundManagerTest : public soundtest::SoundFixture {
protected:
    static AudioSource& SourceOf(const std::shared_ptr<SoundHandle>& h) {
        return *h->GetSource()->source;
    }
    // Compares entry pointers, so it finds the very entry the handle was given. An entry that is
    // not in the pool yields the pool size, which no valid index equals.
    static int IndexOf(const SoundManager& m, const std::shared_ptr<SoundHandle>& h) {
        const auto& pool = m.GetOneShotSources();
        return static_cast<int>(std::find(pool.begin(), pool.end(), h->GetSource()) - pool.begin());
    }
    // Counts completed invocations of `h`.
    static std::shared_ptr<int> CountCompletions(const std::shared_ptr<SoundHandle>& h) {
        auto count = std::make_shared<int>(0);
        // The lambda holds its own reference to the counter, so the count stays valid whichever of
        // the handle and the test lets go first.
        h->completed.Add([count] { ++*count; });
        return count;
    }
};

TEST_F(SoundManagerTest, BuildsTheBasePoolOnAOneShotsChild) {
    SoundManager& m = StartManager(3);
    ASSERT_EQ(m.GetOneShotSources().size(), 3u);
    for (const auto& entry : m.GetOneShotSources()) {
        ASSERT_NE(entry->source.get(), nullptr);
        EXPECT_EQ(entry->source->sceneObject().name(), "One Shots");
        EXPECT_EQ(entry->source->transform().parent(), &m.transform());
        EXPECT_FALSE(entry->locked);
    }
    EXPECT_EQ(SoundManager::Instance(), &m);
}

TEST_F(SoundManagerTest, PoolGrowsWhenEveryEntryIsLockedAndNeverShrinks) {
    SoundManager& m = StartManager(3);
    SoundAsset* sound = Sound(Clip(0.5));
    std::vector<std::shared_ptr<SoundHandle>> handles;
    // The first three sounds lock entries 0 to 2, and the fourth finds none free and makes the
    // pool add entry 3.
    for (int i = 0; i < 4; ++i) handles.push_back(SoundManager::PlayOnce(sound));
    ASSERT_EQ(m.GetOneShotSources().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(IndexOf(m, handles[i]), i);
        EXPECT_TRUE(handles[i]->GetSource()->locked);
        EXPECT_EQ(handles[i]->GetSource()->currentClip.get(), sound->soundData().audioClip().get());
    }
    // Compares shared pointers, so the manager must list the same handles in the order they were
    // started.
    EXPECT_EQ(m.GetCurrentHandles(), handles);

    Frames(12);  // 0.6 s: every clip has ended
    EXPECT_EQ(m.GetOneShotSources().size(), 4u);
    EXPECT_TRUE(m.GetCurrentHandles().empty());
    for (const auto& h : handles) {
        EXPECT_TRUE(h->IsComplete());
        EXPECT_FALSE(h->GetSource()->locked);
    }
}

TEST_F(SoundManagerTest, NextRequestTakesTheFirstFreeEntryInPoolOrder) {
    SoundManager& m = StartManager(3);
    SoundAsset* shortSound = Sound(Clip(0.2));
    SoundAsset* longSound = Sound(Clip(2.0));
    // The short clip lasts 4 frames. After 6 frames (0.3 s) entry 0 is free again while entry 1
    // still plays its 2 s clip.
    auto first = SoundManager::PlayOnce(shortSound);
    auto second = SoundManager::PlayOnce(longSound);
    EXPECT_EQ(IndexOf(m, first), 0);
    EXPECT_EQ(IndexOf(m, second), 1);

    Frames(6);
    ASSERT_TRUE(first->IsComplete());
    ASSERT_FALSE(second->IsComplete());
    auto third = SoundManager::PlayOnce(longSound);
    EXPECT_EQ(IndexOf(m, third), 0);
    // The reused source plays the new clip from its start.
    EXPECT_TRUE(SourceOf(third).isPlaying());
    // The exact zero shows that nothing of the previous clip's position is left on the reused
    // source.
    EXPECT_EQ(SourceOf(third).time(), 0.0);
    EXPECT_EQ(m.GetOneShotSources().size(), 3u);
}

TEST_F(SoundManagerTest, EmptyBasePoolGrowsOnDemandAndReusesItsEntry) {
    SoundManager& m = StartManager(0);
    EXPECT_TRUE(m.GetOneShotSources().empty());
    SoundAsset* sound = Sound(Clip(0.1));
    auto a = SoundManager::PlayOnce(sound);
    EXPECT_EQ(m.GetOneShotSources().size(), 1u);
    Frames(4);
    ASSERT_TRUE(a->IsComplete());
    auto b = SoundManager::PlayOnce(sound);
    // A completed handle still points to its entry, which makes this comparison possible.
    EXPECT_EQ(b->GetSource(), a->GetSource());
    EXPECT_EQ(m.GetOneShotSources().size(), 1u);
}

TEST_F(SoundManagerTest, NotePitchIsASemitonePower) {
    EXPECT_EQ(SoundManager::GetNotePitch(0), 1.f);
    // An octave is twelve factors multiplied together, so a rounding error in the factor grows
    // about twelvefold; the tolerance is wider here than for one semitone.
    EXPECT_NEAR(SoundManager::GetNotePitch(12), 2.f, 1e-3f);
    EXPECT_NEAR(SoundManager::GetNotePitch(-12), 0.5f, 1e-3f);
    EXPECT_NEAR(SoundManager::GetNotePitch(1), SoundManager::NOTE_PITCH_MULT, 1e-6f);
}

TEST_F(SoundManagerTest, PlayAppliesPitchAndStartsAtSilenceWithoutFadeItJumpsToFullVolume) {
    StartManager(1);
    auto h = SoundManager::PlayOnce(Sound(Clip(2.0), R"("pitch": 1.5, "volume": 0.8)"));
    AudioSource& s = SourceOf(h);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.pitch(), 1.5f);
    EXPECT_EQ(s.volume(), 0.8f);  // already in the starting call
    for (int f = 0; f < 10; ++f) {
        Frames(1);
        EXPECT_EQ(s.volume(), 0.8f) << "frame " << f;
    }
    // Ten frames at pitch 1.5 give 10 * 0.05 * 1.5 = 0.75 s of clip time, well inside the 2 s
    // clip, so the end cannot disturb the result.
    EXPECT_NEAR(s.time(), 10 * kDt * 1.5, 1e-6);  // pitch drives the playback rate
}

TEST_F(SoundManagerTest, FadeInRisesOverOneSecondOfScaledTime) {
    StartManager(1);
    auto h = SoundManager::PlayOnce(Sound(Clip(3.0), R"("volume": 0.5, "fadeIn": 1.0)"));
    AudioSource& s = SourceOf(h);
    EXPECT_NEAR(s.volume(), 0.5f * 0.05f, 1e-6f);  // the first step: one frame of 0.05 s
    float last = s.volume();
    int framesToFull = 0;
    // The limit of 40 frames ends the loop if the fade never reaches its target, so the test fails
    // instead of hanging.
    while (s.volume() < 0.5f && framesToFull < 40) {
        Frames(1);
        ++framesToFull;
        // Each frame has to raise the volume, so a fade that pauses or jumps back is caught, not
        // just a wrong end value.
        EXPECT_GT(s.volume(), last);
        last = s.volume();
    }
    // 20 steps of 0.05 s, the first inside the starting call.
    EXPECT_EQ(framesToFull, 19);
    EXPECT_EQ(s.volume(), 0.5f);
}

TEST_F(SoundManagerTest, FadesStandStillAtTimeScaleZero) {
    StartManager(1);
    auto h = SoundManager::PlayOnce(Sound(Clip(5.0), R"("fadeIn": 1.0)"));
    AudioSource& s = SourceOf(h);
    Frames(4);
    // Five steps are done by now, one in the starting call and four in frames, so the fade stands
    // at 0.25 s.
    const float held = s.volume();
    world->clock().SetTimeScale(0.f);
    Frames(10);
    // Exact equality is right here: a scaled frame time of zero adds nothing to the fade.
    EXPECT_EQ(s.volume(), held);
    world->clock().SetTimeScale(1.f);
    Frames(2);
    // A fade that began again from zero would be only about 0.15 s in after these two frames and
    // so below the held value; a higher volume shows that it resumed.
    EXPECT_GT(s.volume(), held);
}

TEST_F(SoundManagerTest, FadeFollowsTheFadeSignature) {
    StartManager(1);
    // Silent for the first half of the fade, then rising: flat keys at 0 up to t = 0.5.
    auto h = SoundManager::PlayOnce(
        Sound(Clip(3.0), R"("fadeIn": 1.0, "fadeSignature": [[0, 0], [0.5, 0], [1, 1]])"));
    AudioSource& s = SourceOf(h);
    // Nine steps of 0.05 s, counting the one in the starting call, are still on the flat part of
    // the curve.
    Frames(8);  // t = 0.45
    EXPECT_EQ(s.volume(), 0.f);
    Frames(4);  // t = 0.65
    // At t = 0.65 a straight line between the last two keys gives (0.65 - 0.5) / 0.5 = 0.3. The
    // upper bound of 0.65 is what a plain linear fade would have reached, so both checks together
    // show that the curve is used.
    EXPECT_GT(s.volume(), 0.f);
    EXPECT_LT(s.volume(), 0.65f);
}

struct StopCase {
    // Also becomes the suffix of the generated test name, so it must be unique and made of letters
    // and digits.
    const char* name;
    // Seconds; a negative value means no fade-out at all, while zero is a fade of no length and
    // takes a frame longer to complete.
    float fadeOut;
    int framesToComplete;  // frames after Stop until the handle completes
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StopCase; otherwise failures would print the raw bytes of the struct.
inline void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Half a second is 10 fade steps of 0.05 s, and the handle completes on the frame after the last
// one, hence 11. The zero-length fade follows the same pattern with one step plus one frame.
const StopCase kStops[] = {
    {"WithoutFadeOut", -1.f, 1},
    {"ZeroFadeOut", 0.f, 2},
    {"HalfSecondFadeOut", 0.5f, 11},
};

// WithParamInterface adds the parameter to the existing fixture, so these cases keep the audio
// set-up and the helpers.
class SoundManagerStop : public SoundManagerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SoundManagerStop, FadesOutThenCompletesOnceAndFreesTheEntry) {
    const StopCase& c = GetParam();
    SoundManager& m = StartManager(1);
    // The clip is far longer than the 3 + 11 frames of the slowest case, so completion can only
    // come from Stop and not from the clip's end.
    auto h = SoundManager::PlayOnce(
        Sound(Clip(5.0), R"("volume": 0.8, "fadeOut": )" + std::to_string(c.fadeOut)));
    auto completions = CountCompletions(h);
    AudioSource& s = SourceOf(h);
    Frames(3);
    h->Stop();
    EXPECT_TRUE(h->GetCancellationToken().stop_requested());
    EXPECT_FALSE(h->IsComplete());  // Stop returns at once

    std::vector<float> volumes;
    int frames = 0;
    while (!h->IsComplete() && frames < 40) {
        Frames(1);
        ++frames;
        volumes.push_back(s.volume());
    }
    EXPECT_EQ(frames, c.framesToComplete);
    EXPECT_EQ(s.volume(), 0.f);
    // Starts at 1 because each value is compared with the one before it; the case that completes
    // in one frame has nothing to compare.
    for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
    // Index 4 is the volume after five frames. Each step covers 0.05 / 0.5 = 0.1 of the fade, so
    // half is gone and 0.8 has fallen to 0.4.
    if (c.fadeOut > 0.f) {
        // Intermediate values on the way down.
        EXPECT_NEAR(volumes[4], 0.8f * (1.f - 5 * 0.1f), 1e-5f);
    }
    EXPECT_EQ(*completions, 1);
    EXPECT_FALSE(h->GetSource()->locked);
    EXPECT_TRUE(m.GetCurrentHandles().empty());
    // The source is not told to stop: the clip runs on, silent, until it is reused.
    EXPECT_TRUE(s.isPlaying());

    // Stopping a handle that has already completed must not raise the completion event a second
    // time.
    h->Stop();
    Frames(2);
    EXPECT_EQ(*completions, 1);
    EXPECT_TRUE(h->IsComplete());
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundManagerStop, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundManagerTest, SecondStopAndStopAfterTheEndChangeNothing) {
    StartManager(1);
    auto h = SoundManager::PlayOnce(Sound(Clip(0.1)));
    auto completions = CountCompletions(h);
    Frames(3);
    ASSERT_TRUE(h->IsComplete());
    h->Stop();
    // Stop on a finished handle does not even raise the cancellation request, unlike Stop on a
    // playing one.
    EXPECT_FALSE(h->GetCancellationToken().stop_requested());
    Frames(2);
    EXPECT_EQ(*completions, 1);
}

TEST_F(SoundManagerTest, LoopPointsJumpBackAfterADipAndNeverComplete) {
    StartManager(1);
    // A 4-second clip looping between 1 s and 3 s.
    auto h = SoundManager::PlayOnce(
        Sound(Clip(4.0), R"("volume": 0.6, "useLoopPoints": true, "loopPoints": [1, 3, 0, 0])"));
    AudioSource& s = SourceOf(h);
    int jumps = 0, dips = 0;
    double maxTime = 0.0, previous = s.time();
    for (int f = 0; f < 200; ++f) {  // 10 s, well past the clip's end
        Frames(1);
        maxTime = std::max(maxTime, s.time());
        if (s.volume() == 0.f) {
            ++dips;
            EXPECT_GE(s.time(), 3.0);  // the dip comes at the loop end
        }
        // Playback time only runs backwards when the source is set back to the loop start, so this
        // detects a jump.
        if (s.time() < previous) {
            ++jumps;
            EXPECT_NEAR(s.time(), 1.0, 1e-6);  // back to the loop start
            EXPECT_EQ(s.volume(), 0.6f);       // at full volume again at once
        }
        previous = s.time();
    }
    // The first pass reaches 3 s after 3 s of play, and each later pass covers the 2 s between the
    // loop points, so a fifth jump would fall after the 10 s that are run.
    EXPECT_EQ(jumps, 4);  // at 3 s, 5 s, 7 s and 9 s
    EXPECT_EQ(dips, jumps);
    // The loop end is noticed on a frame boundary and the jump comes after the silent frame, so
    // playback may overshoot 3 s, but by less than two frames.
    EXPECT_LT(maxTime, 3.0 + 2 * kDt + 1e-6);
    EXPECT_FALSE(h->IsComplete());
    // A looping sound has no end of its own; Stop is what completes it, here in one frame because
    // no fade-out is set.
    h->Stop();
    Frames(1);
    EXPECT_TRUE(h->IsComplete());
}

TEST_F(SoundManagerTest, WithoutUseLoopPointsTheClipEndsAndCompletes) {
    StartManager(1);
    // If the loop points were honoured without the flag, the sound would circle between 0.2 s and
    // 0.5 s and never complete.
    auto h = SoundManager::PlayOnce(Sound(Clip(1.0), R"("loopPoints": [0.2, 0.5, 0, 0])"));
    // 19 frames are 0.95 s, just short of the 1 s clip; the two frames after them carry it past
    // the end.
    Frames(19);
    EXPECT_FALSE(h->IsComplete());
    Frames(2);
    EXPECT_TRUE(h->IsComplete());
}

TEST_F(SoundManagerTest, GlobalVolumeIsCapturedWhenASoundStarts) {
    StartManager(2);
    SoundAsset* sound = Sound(Clip(3.0), R"("volume": 0.8)");
    // This is static state shared by all tests; the fixture sets it back to 1 in TearDown.
    SoundManager::GlobalVolume = 0.5f;
    auto a = SoundManager::PlayOnce(sound);
    EXPECT_FLOAT_EQ(SourceOf(a).volume(), 0.4f);
    SoundManager::GlobalVolume = 0.25f;
    Frames(5);
    // The running sound keeps 0.8 * 0.5 = 0.4; only the sound started next takes the new factor,
    // 0.8 * 0.25 = 0.2.
    EXPECT_FLOAT_EQ(SourceOf(a).volume(), 0.4f);
    auto b = SoundManager::PlayOnce(sound);
    EXPECT_FLOAT_EQ(SourceOf(b).volume(), 0.2f);
}

TEST_F(SoundManagerTest, SoundWithoutClipPlaysNothingAndCompletes) {
    SoundManager& m = StartManager(1);
    auto h = SoundManager::PlayOnce(Sound(nullptr, R"("volume": 0.5)"));
    // Not playing at the first watch step, which runs inside the starting call.
    EXPECT_TRUE(h->IsComplete());
    EXPECT_FALSE(h->GetSource()->locked);
    EXPECT_FALSE(SourceOf(h).isPlaying());
    EXPECT_TRUE(m.GetCurrentHandles().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(SoundManagerTest, ClipEndingDuringFadeInCompletesAfterTheFadeIn) {
    StartManager(1);
    auto h = SoundManager::PlayOnce(Sound(Clip(0.1), R"("fadeIn": 0.5)"));
    // The fade-in needs 10 steps and only 6 are done, so the handle stays open although the source
    // has gone quiet. The end of the clip is acted on only once the fade-in is over.
    Frames(5);  // the clip ended after two frames
    EXPECT_FALSE(SourceOf(h).isPlaying());
    EXPECT_FALSE(h->IsComplete());
    Frames(6);
    EXPECT_TRUE(h->IsComplete());
}

TEST_F(SoundManagerTest, PlayOnceWithoutAssetOrManagerAnswersACompletedHandle) {
    // Has to run before StartManager, since it checks the answer given while no manager exists.
    auto noManager = SoundManager::PlayOnce(Sound(Clip(1.0)));
    EXPECT_TRUE(noManager->IsComplete());
    EXPECT_EQ(log.Count(LogLevel::Error, "no SoundManager instance"), 1);

    SoundManager& m = StartManager(1);
    // The cast selects the overload for assets, as PlayOnce also has a form that takes a clip.
    auto noAsset = SoundManager::PlayOnce(static_cast<const SoundAsset*>(nullptr));
    EXPECT_TRUE(noAsset->IsComplete());
    EXPECT_FALSE(m.GetOneShotSources()[0]->locked);
}

TEST_F(SoundManagerTest, ClipFormPlaysItsValuesUnvalidated) {
    StartManager(1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The values after the clip are pitch, volume, fade-in and fade-out. The negative fade-in puts
    // the volume at its full value at once, and the 0.2 s fade-out needs 4 steps plus one frame,
    // so the 6 frames below are enough.
    auto h = SoundManager::PlayOnce(Clip(2.0), 0.5f, 1.5f, -1.f, 0.2f);
#pragma GCC diagnostic pop
    AudioSource& s = SourceOf(h);
    EXPECT_EQ(s.pitch(), 0.5f);
    EXPECT_EQ(s.volume(), 1.5f);  // not clamped: the record is not validated
    h->Stop();
    Frames(6);
    EXPECT_TRUE(h->IsComplete());
}

TEST_F(SoundManagerTest, WatchingPlayingSoundsAllocatesNothingPerFrame) {
    StartManager(4);
    Frames(5);
    // Baseline of what 20 frames allocate with no sound playing. The later count is compared with
    // this and not with zero, so the cost of the frame loop itself does not matter.
    std::uint64_t idle = 0;
    {
        testsupport::AllocationScope scope;
        Frames(20);
        idle = scope.Count();
    }
    SoundAsset* looping =
        Sound(Clip(10.0), R"("useLoopPoints": true, "loopPoints": [0.5, 9.5, 0, 0])");
    std::vector<std::shared_ptr<SoundHandle>> handles;
    // Four sounds exactly fill the pool of four, so it does not have to grow.
    for (int i = 0; i < 4; ++i) handles.push_back(SoundManager::PlayOnce(looping));
    // Leaves the work of starting the sounds outside the measured frames. The 22 frames in total
    // reach only 1.1 s, so no loop jump falls into the measurement either.
    Frames(2);
    testsupport::AllocationScope scope;
    Frames(20);
    EXPECT_EQ(scope.Count(), idle);
}

}  // namespace
