#include "platform/audio/audio_clip_asset.h"

#include "platform/audio/audio_system.h"

namespace platform {

std::unique_ptr<Object> ImportAudioClip(const std::filesystem::path& file) {
    AudioSystem* system = AudioSystem::Current();
    const int rate = system ? system->device().SampleRate() : 48000;
    return std::make_unique<AudioClipAsset>(AudioClip::Load(file.string(), rate));
}

}  // namespace platform
