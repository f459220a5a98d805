#pragma once
// AudioClipAsset: a WAV file of the content folder as a referenceable asset, so content can
// point at a sound ({"asset": "Sounds/throw.wav"}) through a Ref<AudioClipAsset> field.
// ImportAudioClip loads a ".wav" file; the app registers AudioClipImporter(world) with its
// asset database (RegisterImporter(".wav", AudioClipImporter(world))).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/reflect/type_builder.h"
#include "platform/object/object.h"

namespace platform {

class World;

class AudioClipAsset : public Object {
    KESTREL_CLASS(AudioClipAsset, Object)
public:
    static void Reflect(TypeBuilder<AudioClipAsset>&) {}

    AudioClipAsset() = default;
    explicit AudioClipAsset(AudioClip clip) : m_clip(std::move(clip)) {}

    // The loaded clip; empty when the file was missing or malformed.
    [[nodiscard]] const AudioClip& clip() const { return m_clip; }
    std::string DisplayName() const override { return std::string(m_clip.Name()); }

private:
    AudioClip m_clip;
};

// Loads `file` at `sampleRate`. Never throws: a bad file logs "audio: <file>: <what>" and
// gives an asset with an empty clip, so whatever refers to it still loads and its sound
// plays nothing.
[[nodiscard]] std::unique_ptr<Object> ImportAudioClip(const std::filesystem::path& file, int sampleRate = 48000);
// The ".wav" importer of `world`: loads at the sample rate of the world's audio system at the
// time of the import (48 kHz without one).
[[nodiscard]] std::function<std::unique_ptr<Object>(const std::filesystem::path&)> AudioClipImporter(World& world);

}  // namespace platform
