#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/headless_audio_device.h"
#include "platform/log/log.h"
#include "tests/platform/audio/wav_writer.h"

namespace {

using audiotest::WavFormat;
using audiotest::WavSample;
using platform::AudioClip;

constexpr int kMixRate = 48000;

struct FormatCase {
    const char* label;
    WavFormat format;
    int frames;
};
inline void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class ClipFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Every supported source format ends up as float stereo at the mixer rate, with the
// converted length matching the source length and the sample values preserved.
TEST_P(ClipFormatTest, LoadsAndConvertsToMixerFormat) {
    const FormatCase& c = GetParam();
    audiotest::TempDir dir("audio-clip");
    const auto path = dir.path() / (std::string(c.label) + ".wav");
    audiotest::WriteFile(path, audiotest::MakeWav(c.format, c.frames, 0.5f));

    platform::LogCapture log;
    const AudioClip clip = AudioClip::Load(path.string(), kMixRate);
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0);
    ASSERT_FALSE(clip.IsEmpty());
    EXPECT_EQ(clip.Name(), c.label);
    EXPECT_EQ(clip.SampleRate(), kMixRate);

    const double seconds = static_cast<double>(c.frames) / c.format.rate;
    EXPECT_NEAR(clip.Length(), seconds, 1.0 / c.format.rate);
    EXPECT_NEAR(static_cast<double>(clip.Frames()), seconds * kMixRate,
                static_cast<double>(kMixRate) / c.format.rate + 1.0);
    ASSERT_EQ(clip.Samples().size(), static_cast<std::size_t>(clip.Frames()) * 2);

    // Away from the ends (where a resampler may ramp), both channels carry the level.
    const auto s = clip.Samples();
    const std::size_t mid = static_cast<std::size_t>(clip.Frames() / 2) * 2;
    EXPECT_NEAR(s[mid], 0.5f, 0.01f);
    EXPECT_NEAR(s[mid + 1], 0.5f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ClipFormatTest,
    ::testing::Values(FormatCase{"u8_mono_11025", {WavSample::U8, 1, 11025}, 11025},
                      FormatCase{"s16_mono_22050", {WavSample::S16, 1, 22050}, 11025},
                      FormatCase{"s16_stereo_44100", {WavSample::S16, 2, 44100}, 4410},
                      FormatCase{"s16_mono_48000", {WavSample::S16, 1, 48000}, 4800},
                      FormatCase{"f32_stereo_48000", {WavSample::F32, 2, 48000}, 4800}),
    [](const auto& info) { return std::string(info.param.label); });

// An exact-length conversion: 22,050 Hz → 48,000 Hz keeps the tail of the clip.
TEST(AudioClip, RateConversionKeepsFullLength) {
    audiotest::TempDir dir("audio-clip");
    const auto path = dir.path() / "tail.wav";
    audiotest::WriteFile(path, audiotest::MakeWav({WavSample::S16, 1, 22050}, 22050, 0.25f));
    const AudioClip clip = AudioClip::Load(path.string(), kMixRate);
    EXPECT_NEAR(static_cast<double>(clip.Frames()), 48000.0, 3.0);
    // The last few milliseconds are still there at the source level.
    const auto s = clip.Samples();
    EXPECT_NEAR(s[s.size() - 2 * 200], 0.25f, 0.01f);
}

struct BadFileCase {
    const char* label;
    // Writes the bad file at `path` (or nothing, for a missing file).
    void (*make)(const std::filesystem::path& path);
    const char* why = "";  // when set, part of the error line
};
inline void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.label; }

std::vector<std::uint8_t> ValidWav() {
    return audiotest::MakeWav({WavSample::S16, 1, 22050}, 2205, 0.5f);
}

const BadFileCase kBadFiles[] = {
    {"missing", [](const std::filesystem::path&) {}},
    {"empty", [](const std::filesystem::path& p) { audiotest::WriteFile(p, {}); }},
    {"text",
     [](const std::filesystem::path& p) {
         std::ofstream(p) << "this is not a sound file, just some words in a .wav";
     }},
    {"truncated_header",
     [](const std::filesystem::path& p) {
         auto b = ValidWav();
         b.resize(22);
         audiotest::WriteFile(p, b);
     }},
    {"truncated_data",
     [](const std::filesystem::path& p) {
         auto b = ValidWav();
         b.resize(b.size() / 2);  // the data chunk promises twice what is there
         audiotest::WriteFile(p, b);
     }},
    {"unknown_encoding",
     [](const std::filesystem::path& p) {
         auto b = ValidWav();
         b[20] = 0x34;  // format tag 0x1234: no decoder
         b[21] = 0x12;
         audiotest::WriteFile(p, b);
     }},
    {"zero_channels",
     [](const std::filesystem::path& p) {
         auto b = ValidWav();
         b[22] = 0;
         b[23] = 0;
         audiotest::WriteFile(p, b);
     }},
    {"no_samples",
     [](const std::filesystem::path& p) {
         audiotest::WriteFile(p, audiotest::MakeWav({WavSample::S16, 1, 22050}, 0, 0.0f));
     }},
    // A data chunk that claims 2 GB in a file of a few bytes must not be allocated for.
    {"chunk_larger_than_file",
     [](const std::filesystem::path& p) {
         auto b = ValidWav();
         const std::uint32_t claimed = 0x84008880u;
         for (int i = 0; i < 4; ++i) b[40 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
         b.resize(100);
         audiotest::WriteFile(p, b);
     },
     "'data' chunk claims 2214627456 bytes"},
    // The same without the RIFF header, which the WAV reader also accepts.
    {"chunk_larger_than_file_no_riff",
     [](const std::filesystem::path& p) {
         auto b = ValidWav();
         b.erase(b.begin(), b.begin() + 8);  // from "WAVE" on
         const std::uint32_t claimed = 0x8480bcb8u;
         for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
         b.resize(137);
         audiotest::WriteFile(p, b);
     },
     "'data' chunk claims 2223029432 bytes"},
    // 601 samples at 1 Hz: ten minutes and more, 230 MB once converted to 48 kHz stereo.
    {"longer_than_ten_minutes",
     [](const std::filesystem::path& p) {
         audiotest::WriteFile(p, audiotest::MakeWav({WavSample::U8, 1, 1}, 601, 0.5f));
     },
     "longer than 600 seconds"},
    {"device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
     "not a regular file"},
};

class BadClipTest : public ::testing::TestWithParam<BadFileCase> {};

// A bad file logs one error naming it, gives an empty clip that keeps the file's name, and a
// voice that plays it reports not playing straight away and after time passes.
TEST_P(BadClipTest, LogsErrorAndPlaysNothing) {
    audiotest::TempDir dir("audio-bad");
    const auto path = dir.path() / (std::string(GetParam().label) + ".wav");
    GetParam().make(path);

    platform::LogCapture log;
    const AudioClip clip = AudioClip::Load(path.string(), kMixRate);
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_FALSE(clip);
    EXPECT_EQ(clip.Length(), 0.0);
    EXPECT_EQ(clip.Name(), GetParam().label);
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 1);
    EXPECT_EQ(log.Count(platform::LogLevel::Error, "audio: " + path.string() + ": "), 1)
        << (log.entries().empty() ? "" : log.entries().front().message);
    if (*GetParam().why) {
        EXPECT_EQ(log.Count(platform::LogLevel::Error, GetParam().why), 1)
            << (log.entries().empty() ? "" : log.entries().front().message);
    }

    platform::HeadlessAudioDevice device;
    auto voice = device.CreateVoice();
    voice.SetClip(clip);
    voice.Play();
    EXPECT_FALSE(voice.IsPlaying());
    device.Advance(0.1);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetTime(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(BadFiles, BadClipTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// The committed game sounds load as short, non-silent clips and stay small on disk.
TEST(AudioClip, GameSoundsLoad) {
    const std::filesystem::path dir = std::filesystem::path(SC_CONTENT_DIR) / "Sounds";
    const char* names[] = {"throw", "slice",       "wall_hit", "appear",
                           "win",   "button_down", "button_up"};
    platform::LogCapture log;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto path = dir / (std::string(name) + ".wav");
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_LT(std::filesystem::file_size(path), 100u * 1024u);
        const AudioClip clip = AudioClip::Load(path.string(), kMixRate);
        ASSERT_FALSE(clip.IsEmpty());
        EXPECT_GT(clip.Length(), 0.03);
        EXPECT_LT(clip.Length(), 1.5);
        float peak = 0.0f;
        for (float x : clip.Samples()) peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0);
}

}  // namespace
