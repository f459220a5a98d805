#pragma once
// Shared set-up of the sound tests: a headless audio system (voices advance by frame time),
// clips of chosen lengths, sound assets written as content, and the manager.
#include <string>
#include <vector>

#include "framework/audio/sound_manager.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/headless_audio_device.h"
#include "tests/support/world_fixture.h"

namespace soundtest {

inline constexpr int kRate = 8000;  // Hz, of the device and the clips alike

class SoundFixture : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        platform::AudioDeviceOptions options;
        options.backend = platform::AudioBackendKind::Headless;
        options.sampleRate = kRate;
        audio = std::make_unique<platform::AudioSystem>(
            *world, std::make_unique<platform::HeadlessAudioDevice>(options));
    }
    void TearDown() override {
        SoundManager::GlobalVolume = 1.f;
        audio.reset();
        WorldFixture::TearDown();
    }

    // A clip of `seconds` at the device rate, as a content asset.
    Ref<platform::AudioClipAsset> Clip(double seconds) {
        const std::vector<float> samples(static_cast<std::size_t>(seconds * kRate) * 2, 0.25f);
        const std::string path = "Clips/tone" + std::to_string(m_next++) + ".wav";
        return static_cast<platform::AudioClipAsset*>(
            assets->AddAsset(path, std::make_unique<platform::AudioClipAsset>(
                                       platform::AudioClip::FromSamples(path, samples, kRate))));
    }
    // Path of a clip asset, for content JSON.
    static std::string PathOf(const Ref<platform::AudioClipAsset>& clip) {
        return std::string(clip->clip().Name());
    }
    // A SoundAsset loaded from content whose soundData has the fields `soundDataJson`
    // (a JSON object's inside, e.g. R"("volume": 0.5)").
    SoundAsset* Sound(const Ref<platform::AudioClipAsset>& clip,
                      const std::string& soundDataJson = "") {
        std::string fields =
            clip.get() ? "\"audioClip\": {\"asset\": \"" + PathOf(clip) + "\"}" : "";
        if (!soundDataJson.empty()) fields += (fields.empty() ? "" : ", ") + soundDataJson;
        const std::string path = "Sounds/Sound" + std::to_string(m_next++) + ".asset.json";
        WriteContent(path, R"({"class": "SoundAsset", "fields": {"soundData": {)" + fields + "}}}");
        return assets->Load<SoundAsset>(path);
    }
    // Writes the configuration and creates the manager as the boot does; one frame of kDt
    // has run afterwards, so the first fade step of a sound started now advances by kDt.
    SoundManager& StartManager(int baseOneShotSourceCount) {
        WriteContent("Configurations/SoundManagerConfig.asset.json",
                     R"({"class": "SoundManagerConfig", "fields": {"baseOneShotSourceCount": )" +
                         std::to_string(baseOneShotSourceCount) +
                         R"(, "upperOneShotSourceLimit": 1}})");
        auto* manager = PersistentBehaviourSetup::CreatePersistentInstance<SoundManager>();
        RunFrames(1, kDt);
        return *manager;
    }
    void Frames(int count) { RunFrames(count, kDt); }

    static constexpr double kDt = 0.05;  // seconds per test frame
    std::unique_ptr<platform::AudioSystem> audio;

private:
    int m_next = 0;
};

}  // namespace soundtest
