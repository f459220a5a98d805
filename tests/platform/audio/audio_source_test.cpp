/*
 * Checks that a source component in a world passes its settings to a mixer voice and that running
 * frames moves its playback. The device is headless, so RunFrame with a fixed step moves a voice
 * by that much clip time, scaled by pitch, without waiting in real time. The audio system is
 * attached to the world and holds the device; a source looks for it when used, so it may be
 * created before the system. The importer test relies on the same system for its sample rate.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/log/log.h"
#include "platform/scene/world.h"

namespace {

using platform::AudioClip;
using platform::AudioSource;

constexpr double kSourceFrame = 1.0 / 60.0;

AudioClip OneSecond() {
    // Two floats per frame, left and right, so 48000 × 2 values make one second.
    std::vector<float> s(48000 * 2, 0.1f);
    return AudioClip::FromSamples("one_second", s, 48000);
}

class AudioSourceTest : public ::testing::Test {
protected:
    platform::World world;
    // Member order matters: the system must be attached to the world before `source` is created,
    // and it is destroyed before the world it refers to.
    platform::AudioSystem audio{world, std::make_unique<platform::HeadlessAudioDevice>()};
    AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
};

// The frame loop drives the source's voice: it plays for exactly the clip's length / pitch.
TEST_F(AudioSourceTest, PlaysForClipLengthInFrameTime) {
    source.SetClip(OneSecond());
    source.SetPitch(2.0f);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    // At pitch 2 the one-second clip lasts 0.5 s, which is 30 frames. After 29 the position is
    // 29/60 × 2, about 0.967 s, and the 30th reaches the end.
    for (int f = 0; f < 29; ++f) world.RunFrame(kSourceFrame);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 29 * kSourceFrame * 2.0, 1e-4);
    world.RunFrame(kSourceFrame);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, SettingsBeforeFirstUseReachTheVoice) {
    AudioSource& other = world.CreateObject("other").AddComponent<AudioSource>();
    other.SetLoop(true);
    other.SetPitch(-1.0f);  // clamped by the voice
    other.SetClip(OneSecond());
    EXPECT_EQ(other.pitch(), 0.0f);
    other.SetPitch(0.5f);
    other.Play();
    for (int f = 0; f < 150; ++f) world.RunFrame(kSourceFrame);  // 2.5 s → 1.25 s → loops to 0.25
    EXPECT_TRUE(other.isPlaying());
    EXPECT_NEAR(other.time(), 0.25, 1e-4);
    // Read back with no frame in between, so the new position has to show at once.
    other.SetTime(0.9);
    EXPECT_DOUBLE_EQ(other.time(), 0.9);
}

TEST_F(AudioSourceTest, DisablingStopsAndDestroyingFreesTheVoice) {
    source.SetClip(OneSecond());
    source.Play();
    const int inUse = audio.device().Mixer().VoicesInUse();
    EXPECT_EQ(inUse, 1);
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    source.SetEnabled(true);
    // Playing again makes the destruction below hit a voice in use, not one already stopped.
    source.Play();
    world.Destroy(&source.sceneObject());
    // The count is read after a full frame, so the test does not demand that Destroy frees the
    // voice at once.
    world.RunFrame(kSourceFrame);
    EXPECT_EQ(audio.device().Mixer().VoicesInUse(), 0);
}

TEST(AudioSourceNoSystem, StaysSilentWithoutAudioSystem) {
    platform::World world;
    AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
    source.SetClip(OneSecond());
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0);
    // An audio system added later is picked up on the next use.
    platform::AudioSystem audio(world, std::make_unique<platform::HeadlessAudioDevice>());
    // The clip set while there was no system is still on the source, so Play alone is enough.
    source.Play();
    EXPECT_TRUE(source.isPlaying());
}

// The ".wav" importer loads at the audio system's rate; a bad file still gives an asset.
TEST(AudioClipAsset, ImportsAtSystemRateAndSurvivesBadFiles) {
    platform::World world;
    platform::AudioDeviceOptions options;
    // Differs from the device's default of 48000, so an importer that ignored the system's rate
    // would fail the check below.
    options.sampleRate = 44100;
    platform::AudioSystem audio(world, std::make_unique<platform::HeadlessAudioDevice>(options));
    auto asset = platform::AudioClipImporter(world)(SC_CONTENT_DIR "/Sounds/button_up.wav");
    auto* clipAsset = dynamic_cast<platform::AudioClipAsset*>(asset.get());
    ASSERT_NE(clipAsset, nullptr);
    EXPECT_EQ(clipAsset->clip().SampleRate(), 44100);
    EXPECT_EQ(clipAsset->clip().Name(), "button_up");
    EXPECT_GT(clipAsset->clip().Length(), 0.0);

    // Created after the good import, so the count covers only the missing file's error.
    platform::LogCapture log;
    auto missing = platform::AudioClipImporter(world)("/nonexistent/ghost.wav");
    auto* missingAsset = dynamic_cast<platform::AudioClipAsset*>(missing.get());
    ASSERT_NE(missingAsset, nullptr);
    EXPECT_TRUE(missingAsset->clip().IsEmpty());
    EXPECT_EQ(log.Count(platform::LogLevel::Error, "audio: /nonexistent/ghost.wav: "), 1);
}

}  // namespace
