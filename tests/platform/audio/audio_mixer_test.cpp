/*
 * Renders short blocks and compares the samples with values worked out by hand. A test creates a
 * mixer, takes voice handles from it, sets clip, pitch, loop and volume through them, then calls
 * Mix as the audio callback would. The clip lifetime test also depends on the order of Mix and
 * Update: Mix moves the consumer on to the new clip, and the Update after it lets go of the old
 * one. Everything runs on one thread, so the results are the same on each run.
 */
#include "platform/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/log/log.h"
#include "tests/support/alloc_counter.h"

namespace {

using platform::AudioClip;
using platform::AudioMixer;

// The mixer and the sample-exact clips share this rate, so at pitch 1 one clip frame is one output
// frame and no rate conversion enters the expected values.
constexpr int kRate = 48000;

// Four frames: left 0.1 .. 0.4, right the negatives.
AudioClip Ramp4() {
    // With right the exact negative of left, one table of expected values checks both channels,
    // and swapped or merged channels would show.
    const float s[] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, 0.4f, -0.4f};
    return AudioClip::FromSamples("ramp4", s, kRate);
}

std::vector<float> MixFrames(AudioMixer& m, int frames) {
    // The 123 fill lies far outside the -1..1 output range, so a frame that Mix left unwritten
    // fails the comparison instead of passing as silence.
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 123.0f);
    m.Mix(out);
    return out;
}

std::vector<float> Left(const std::vector<float>& interleaved) {
    std::vector<float> l;
    // Samples are interleaved left then right, so the even indices are the left channel.
    for (std::size_t i = 0; i < interleaved.size(); i += 2) l.push_back(interleaved[i]);
    return l;
}

// One rendering of the ramp clip. The length of `left` also sets how many frames are mixed, so
// adding an expected value makes the block longer.
struct MixCase {
    const char* label;
    float pitch;
    bool loop;
    std::vector<float> left;  // expected left channel of the first Mix at volume 1
    // Read after that single Mix: false once the clip has run out inside the block, true while it
    // loops or stands still at pitch 0.
    bool playingAfter;
};
// GoogleTest finds this by argument-dependent lookup, so a failure names the case instead of
// dumping the struct's bytes.
inline void PrintTo(const MixCase& c, std::ostream* os) { *os << c.label; }

class MixOutputTest : public ::testing::TestWithParam<MixCase> {};

// Resampling by linear interpolation, the last interval (held, or towards frame 0 when
// looping), the end of a clip and loop wrap-around, checked sample by sample.
TEST_P(MixOutputTest, RendersExpectedSamples) {
    const MixCase& c = GetParam();
    auto mixer = AudioMixer::Create(kRate, 4);
    auto voice = mixer->CreateVoice();
    voice.SetClip(Ramp4());
    voice.SetPitch(c.pitch);
    voice.SetLoop(c.loop);
    voice.Play();
    const auto out = MixFrames(*mixer, static_cast<int>(c.left.size()));
    const auto left = Left(out);
    ASSERT_EQ(left.size(), c.left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_NEAR(left[i], c.left[i], 1e-6f) << "frame " << i;
        EXPECT_NEAR(out[i * 2 + 1], -c.left[i], 1e-6f) << "frame " << i;
    }
    EXPECT_EQ(voice.IsPlaying(), c.playingAfter);
}

// At pitch 0.5 output frame n reads clip position n/2: frame 1 is at 0.5, between 0.1 and 0.2,
// giving 0.15. Frame 7 is at 3.5, past the last sample: without a loop it holds 0.4, with one it
// blends 0.4 and 0.1 to 0.25. At pitch 1.5 the positions are 0, 1.5, 3 and 4.5, giving 0.1, 0.25,
// 0.4 and then silence, as 4.5 is beyond the four frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixOutputTest,
    ::testing::Values(
        MixCase{"pitch1_ends", 1.0f, false, {0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f}, false},
        MixCase{"pitch1_loops", 1.0f, true, {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f}, true},
        MixCase{"half_speed_holds_last",
                0.5f,
                false,
                {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.4f, 0.0f},
                false},
        MixCase{"half_speed_loop_blends_to_start",
                0.5f,
                true,
                {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.25f, 0.1f},
                true},
        MixCase{"double_speed_loop", 2.0f, true, {0.1f, 0.3f, 0.1f, 0.3f, 0.1f}, true},
        MixCase{"pitch_1_5", 1.5f, false, {0.1f, 0.25f, 0.4f, 0.0f}, false},
        MixCase{"pitch_zero_holds", 0.0f, false, {0.1f, 0.1f, 0.1f}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AudioMixer, SumsVoicesWithVolumeAndClamps) {
    auto mixer = AudioMixer::Create(kRate, 4);
    const float dc[] = {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f};
    const AudioClip loud = AudioClip::FromSamples("dc", dc, kRate);
    auto a = mixer->CreateVoice();
    auto b = mixer->CreateVoice();
    a.SetClip(Ramp4());
    a.SetVolume(0.5f);
    b.SetClip(loud);
    b.SetVolume(0.25f);
    a.Play();
    b.Play();
    auto out = MixFrames(*mixer, 4);
    const float expectL[] = {0.2f, 0.25f, 0.3f, 0.35f};  // 0.5 × ramp + 0.15
    // The right ramp is negative, so 0.5 × -0.1 + 0.15 = 0.1 in the first frame and 0.5 × -0.4 +
    // 0.15 = -0.05 in the last.
    const float expectR[] = {0.1f, 0.05f, 0.0f, -0.05f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i * 2], expectL[i], 1e-6f);
        EXPECT_NEAR(out[i * 2 + 1], expectR[i], 1e-6f);
    }

    // Above full scale the sum is clipped to ±1, not wrapped or left out of range.
    a.SetClip(loud);
    // At full volume the sum is 0.6 + 0.6 = 1.2, which has to come out as exactly 1.
    a.SetVolume(1.0f);
    b.SetVolume(1.0f);
    a.Play();
    b.Play();
    // Two of the clip's four frames are used here, so both voices are still playing for the volume
    // check that mixes the other two.
    out = MixFrames(*mixer, 2);
    for (float x : out) EXPECT_EQ(x, 1.0f);

    // A volume change reaches the next block; a negative volume counts as silence.
    a.SetVolume(-3.0f);
    b.SetVolume(0.5f);
    // Only b is heard: 0.5 × 0.6 = 0.3. A negative volume taken literally would add -1.8 from a
    // and push the sum below zero.
    out = MixFrames(*mixer, 2);
    for (float x : out) EXPECT_NEAR(x, 0.3f, 1e-6f);
}

TEST(AudioMixer, ReleasedVoiceFallsSilentAndSlotIsReused) {
    auto mixer = AudioMixer::Create(kRate, 2);
    auto a = mixer->CreateVoice();
    auto b = mixer->CreateVoice();
    EXPECT_EQ(mixer->VoicesInUse(), 2);
    a.SetClip(Ramp4());
    // Looping, so the silence checked after the release cannot come from the clip simply running
    // out.
    a.SetLoop(true);
    a.Play();
    {
        // The mixer is full: an inert handle, an error, nothing plays.
        platform::LogCapture log;
        auto c = mixer->CreateVoice();
        EXPECT_FALSE(c.IsValid());
        EXPECT_EQ(log.Count(platform::LogLevel::Error, "audio: no free voice"), 1);
        c.SetClip(Ramp4());
        c.Play();
        EXPECT_FALSE(c.IsPlaying());
    }
    a = platform::AudioVoiceHandle();  // release the looping voice
    // The assignment itself gives the slot back; the count drops with no Mix or Update in between.
    EXPECT_EQ(mixer->VoicesInUse(), 1);
    for (float x : MixFrames(*mixer, 8)) EXPECT_EQ(x, 0.0f);
    // b still holds the other of the two slots, so this voice gets the one a had, and the loop
    // flag set on a must not carry over.
    auto c = mixer->CreateVoice();
    EXPECT_TRUE(c.IsValid());
    EXPECT_FALSE(c.IsPlaying());
    EXPECT_EQ(c.GetPitch(), 1.0f);
    EXPECT_EQ(c.GetVolume(), 1.0f);
    EXPECT_FALSE(c.GetLoop());
}

// A clip replaced on a voice stays alive until the consumer has moved past it, then goes.
TEST(AudioMixer, ReplacedClipIsFreedOnlyAfterConsumerMovesOn) {
    auto mixer = AudioMixer::Create(kRate, 2);
    auto v = mixer->CreateVoice();
    std::weak_ptr<const platform::detail::ClipData> old;
    {
        // The clip handle dies with this scope and the weak pointer owns nothing, so from then on
        // only the mixer's side keeps the samples alive.
        AudioClip first = Ramp4();
        old = first.Data();
        v.SetClip(first);
        v.Play();
        (void)MixFrames(*mixer, 2);
    }
    v.SetClip(Ramp4());
    mixer->Update();
    EXPECT_FALSE(old.expired()) << "the consumer may still be reading the first clip";
    (void)MixFrames(*mixer, 2);
    // The Mix above has gone over to the new clip, so after this Update nothing may hold the old
    // one.
    mixer->Update();
    EXPECT_TRUE(old.expired());
}

// Rendering, and the main thread's steady-state changes, never touch the heap.
TEST(AudioMixer, MixAndVoiceChangesDoNotAllocate) {
    auto mixer = AudioMixer::Create(kRate, 64);
    const std::vector<float> samples(2 * 4800, 0.01f);
    const AudioClip clipA = AudioClip::FromSamples("a", samples, 44100);
    const AudioClip clipB = AudioClip::FromSamples("b", samples, 22050);
    std::vector<platform::AudioVoiceHandle> voices;
    for (int i = 0; i < 32; ++i) voices.push_back(mixer->CreateVoice());
    std::vector<float> out(512 * 2);

    // Counting starts here, after the mixer, clips, handles and output buffer have taken their
    // memory.
    testsupport::AllocationScope scope;
    for (int block = 0; block < 200; ++block) {
        for (std::size_t i = 0; i < voices.size(); ++i) {
            auto& v = voices[i];
            // Staggers the restarts: voice 3 changes in blocks 3, 23, 43 and so on, voice 4 one
            // block later, so changes fall between mixes of voices already playing.
            if (block % 20 == static_cast<int>(i % 20)) {
                v.SetClip((block + i) % 2 ? clipA : clipB);
                v.SetPitch(0.5f + 0.05f * static_cast<float>(i));
                v.SetLoop(i % 3 == 0);
                v.Play();
            }
            v.SetVolume(0.5f);
            (void)v.IsPlaying();
            (void)v.GetTime();
        }
        mixer->Mix(out);
        mixer->Update();
    }
    EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
