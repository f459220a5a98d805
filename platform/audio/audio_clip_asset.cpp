/*
 * Wraps loaded clips as assets and builds the importer that picks their sample rate.
 */
#include "platform/audio/audio_clip_asset.h"

#include "platform/audio/audio_system.h"

namespace platform {

std::unique_ptr<Object> ImportAudioClip(const std::filesystem::path& file, int sampleRate) {
    return std::make_unique<AudioClipAsset>(AudioClip::Load(file.string(), sampleRate));
}

std::function<std::unique_ptr<Object>(const std::filesystem::path&)> AudioClipImporter(World& world) {
    // The lookup runs per import, so an audio system added later counts; the captured world must
    // outlive the importer.
    return [&world](const std::filesystem::path& file) {
        AudioSystem* system = world.FindSystem<AudioSystem>();
        return ImportAudioClip(file, system ? system->device().SampleRate() : 48000);
    };
}

}  // namespace platform
