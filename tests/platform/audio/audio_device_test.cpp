#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/headless_audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/log/log.h"

namespace {

using platform::AudioClip;
using platform::HeadlessAudioDevice;

constexpr double kFrame = 1.0 / 60.0;

// A clip of `seconds` at `rate` Hz (a quiet constant; only its timing matters here).
AudioClip ClipOf(double seconds, int rate) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate) * 2, 0.1f);
    return AudioClip::FromSamples("test", s, rate);
}

class HeadlessVoice : public ::testing::Test {
protected:
    HeadlessAudioDevice device;
    platform::AudioVoiceHandle voice = device.CreateVoice();
    AudioClip oneSecond = ClipOf(1.0, 48000);
};

struct PitchCase {
    float pitch;
    int clipRate;  // a clip's rate may differ from the mixer's: time still counts in seconds
};
inline void PrintTo(const PitchCase& c, std::ostream* os) { *os << "pitch " << c.pitch << ", clip at " << c.clipRate << " Hz"; }

// "1.5" -> "1_5": test names take letters, digits and underscores only.
std::string NameOf(double v) {
    std::ostringstream s;
    s << v;
    std::string n = s.str();
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
}

class HeadlessPitch : public HeadlessVoice, public ::testing::WithParamInterface<PitchCase> {};

// The position moves by pitch × real time, and the clip ends after length / pitch seconds:
// still playing on the frame before, finished on the frame that reaches the end.
TEST_P(HeadlessPitch, TimeAdvancesByPitchAndEndsAtClipEnd) {
    const auto [pitch, rate] = GetParam();
    voice.SetClip(ClipOf(1.0, rate));
    voice.SetPitch(pitch);
    voice.Play();
    device.Advance(0.25);
    EXPECT_NEAR(voice.GetTime(), 0.25 * pitch, 1e-4);
    voice.Play();  // from the start again
    EXPECT_EQ(voice.GetTime(), 0.0);

    const int framesToEnd = static_cast<int>(std::lround(60.0 / pitch));
    for (int f = 1; f < framesToEnd; ++f) device.Advance(kFrame);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_NEAR(voice.GetTime(), (framesToEnd - 1) * kFrame * pitch, 1e-4);
    device.Advance(kFrame);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetTime(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, HeadlessPitch,
                         ::testing::Values(PitchCase{1.0f, 48000}, PitchCase{2.0f, 48000},
                                           PitchCase{0.5f, 48000}, PitchCase{1.5f, 48000},
                                           PitchCase{1.0f, 22050}, PitchCase{2.0f, 44100}),
                         [](const auto& info) {
                             return "Pitch" + NameOf(info.param.pitch) + "At" + std::to_string(info.param.clipRate) + "Hz";
                         });

TEST_F(HeadlessVoice, PositionCanBeSetAndReadBack) {
    voice.SetClip(oneSecond);
    voice.Play();
    voice.SetTime(0.4);
    EXPECT_DOUBLE_EQ(voice.GetTime(), 0.4);  // visible at once, before the mixer runs
    device.Advance(0.1);
    EXPECT_NEAR(voice.GetTime(), 0.5, 1e-6);
    EXPECT_TRUE(voice.IsPlaying());

    voice.SetTime(-2.0);
    EXPECT_EQ(voice.GetTime(), 0.0);
    voice.SetTime(7.0);  // clamped to the end: the clip finishes at the next step
    EXPECT_DOUBLE_EQ(voice.GetTime(), 1.0);
    EXPECT_TRUE(voice.IsPlaying());
    device.Advance(kFrame);
    EXPECT_FALSE(voice.IsPlaying());

    // On a stopped voice the position moves but playback does not start.
    voice.SetTime(0.3);
    device.Advance(0.2);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_NEAR(voice.GetTime(), 0.3, 1e-6);
}

struct LoopCase {
    float pitch;
    double advance;   // seconds of real time
    double expected;  // position in seconds afterwards
};
inline void PrintTo(const LoopCase& c, std::ostream* os) { *os << "pitch " << c.pitch << ", " << c.advance << " s"; }

class HeadlessLoop : public HeadlessVoice, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(HeadlessLoop, WrapsAtClipEndAndKeepsPlaying) {
    const LoopCase c = GetParam();
    voice.SetClip(oneSecond);
    voice.SetLoop(true);
    voice.SetPitch(c.pitch);
    voice.Play();
    device.Advance(c.advance);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_NEAR(voice.GetTime(), c.expected, 1e-4);
    for (int f = 0; f < 600; ++f) device.Advance(kFrame);
    EXPECT_TRUE(voice.IsPlaying());

    // Turning the loop off lets it run out at the next clip end.
    voice.SetLoop(false);
    device.Advance(1.0 / c.pitch + kFrame);
    EXPECT_FALSE(voice.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Loops, HeadlessLoop,
                         ::testing::Values(LoopCase{1.0f, 1.25, 0.25}, LoopCase{2.0f, 0.75, 0.5},
                                           LoopCase{3.0f, 1.1, 0.3}, LoopCase{0.5f, 2.5, 0.25}),
                         [](const auto& info) {
                             return "Pitch" + NameOf(info.param.pitch) + "For" + NameOf(info.param.advance) + "s";
                         });

// The owner's own changes are visible at once, before the mixer has applied them.
TEST_F(HeadlessVoice, PlayStopAndSetClipAreVisibleImmediately) {
    voice.SetClip(oneSecond);
    EXPECT_FALSE(voice.IsPlaying());
    voice.Play();
    EXPECT_TRUE(voice.IsPlaying());
    device.Advance(0.5);
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetTime(), 0.0);
    device.Advance(0.1);
    EXPECT_FALSE(voice.IsPlaying());

    voice.Play();
    device.Advance(0.5);
    voice.SetClip(ClipOf(2.0, 48000));  // a new clip stops and rewinds
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetTime(), 0.0);
    EXPECT_EQ(voice.GetClip().Length(), 2.0);
}

// Frame times that are not whole numbers of samples still add up to real time.
TEST_F(HeadlessVoice, FractionalFrameTimesAccumulate) {
    voice.SetClip(ClipOf(2.0, 48000));
    voice.Play();
    for (int f = 0; f < 70; ++f) device.Advance(1.0 / 70.0);
    EXPECT_NEAR(voice.GetTime(), 1.0, 1.0 / 48000.0 + 1e-9);
    device.Advance(-1.0);  // ignored
    device.Advance(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(voice.GetTime(), 1.0, 1.0 / 48000.0 + 1e-9);
}

// Under SDL's dummy driver the automatic choice is headless: voices follow frame time.
TEST(AudioDevice, AutoPicksHeadlessOnDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::LogCapture log;
    auto device = platform::OpenAudioDevice();
    EXPECT_TRUE(device->IsHeadless());
    EXPECT_EQ(device->BackendName(), "headless");
    EXPECT_EQ(device->SampleRate(), 48000);

    auto headless = platform::OpenAudioDevice({.backend = platform::AudioBackendKind::Headless});
    EXPECT_TRUE(headless->IsHeadless());
}

// The threaded path: SDL's dummy device runs the mixer on its callback thread in real time.
TEST(AudioDevice, SdlCallbackAdvancesVoicesInRealTime) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = platform::OpenAudioDevice({.backend = platform::AudioBackendKind::Sdl});
    ASSERT_FALSE(device->IsHeadless());
    EXPECT_EQ(static_cast<platform::SdlAudioDevice&>(*device).DriverName(), "dummy");
    const AudioClip clip = device->LoadClip(SC_CONTENT_DIR "/Sounds/slice.wav");
    ASSERT_FALSE(clip.IsEmpty());
    auto voice = device->CreateVoice();
    auto looping = device->CreateVoice();
    voice.SetClip(clip);
    looping.SetClip(clip);
    looping.SetLoop(true);
    voice.Play();
    looping.Play();
    EXPECT_TRUE(voice.IsPlaying());

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    double maxSeen = 0.0;
    while (voice.IsPlaying() && Clock::now() - start < std::chrono::seconds(3)) {
        maxSeen = std::max(maxSeen, voice.GetTime());
        device->Advance(0.005);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_GT(maxSeen, 0.0);
    EXPECT_LE(maxSeen, clip.Length());
    EXPECT_GT(elapsed, clip.Length() * 0.8);
    EXPECT_TRUE(looping.IsPlaying());
}

// The main thread swaps clips and restarts voices while the callback mixes them; clips it
// drops are freed once the callback has moved on (an address-sanitizer build checks that
// none is freed while still being read).
TEST(AudioDevice, SdlClipSwapsWhileMixingAreSafe) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = platform::OpenAudioDevice({.backend = platform::AudioBackendKind::Sdl});
    ASSERT_FALSE(device->IsHeadless());
    std::vector<platform::AudioVoiceHandle> voices;
    for (int i = 0; i < 8; ++i) voices.push_back(device->CreateVoice());
    std::weak_ptr<const platform::detail::ClipData> last;
    for (int round = 0; round < 60; ++round) {
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const AudioClip fresh = ClipOf(0.01 + 0.001 * static_cast<double>(i), 48000);
            last = fresh.Data();
            voices[i].SetClip(fresh);
            voices[i].SetPitch(0.7f + 0.1f * static_cast<float>(i));
            voices[i].SetLoop(i % 2 == 0);
            voices[i].Play();
        }
        device->Advance(0.002);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    voices.back().SetClip(AudioClip());
    const auto start = std::chrono::steady_clock::now();
    while (!last.expired() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        device->Advance(0.005);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(last.expired());
}

}  // namespace
