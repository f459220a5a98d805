#pragma once
// AudioClip: a sound loaded from a WAV file and converted once, at load, to the mixer's
// sample format (32-bit float, interleaved stereo, at the device's sample rate). Clips are
// immutable and shared: copying one copies a reference, and the mixer keeps the samples
// alive for as long as a voice may still read them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

namespace detail {
// The converted samples. `samples` holds frameCount + 1 frames: the last one repeats the
// final frame so the interpolating resampler may read one frame ahead without a bounds test.
struct ClipData {
    std::string name;
    int sampleRate = 0;                // frames per second
    std::int64_t frameCount = 0;       // playable frames (without the guard frame)
    std::unique_ptr<float[]> samples;  // interleaved L, R
};
}  // namespace detail

class AudioClip {
public:
    static constexpr int kChannels = 2;

    // The empty clip: no name, no samples. A voice playing it finishes at once.
    AudioClip() = default;

    // Loads a WAV file (any format the SDL loader reads: 8/16/32-bit PCM, float, IMA/MS
    // ADPCM, mono or stereo) and converts it to float stereo at `sampleRate` Hz. A missing or
    // malformed file logs "audio: <file>: <what>" and gives an empty clip named after the
    // file. Main thread (or a loader thread); allocates.
    [[nodiscard]] static AudioClip Load(const std::string& path, int sampleRate);

    // A clip from interleaved stereo float samples already at `sampleRate` Hz (tests,
    // generated sounds). `interleavedStereo.size()` must be even; a rate ≤ 0 logs an error
    // and gives an empty clip.
    [[nodiscard]] static AudioClip FromSamples(std::string name,
                                               std::span<const float> interleavedStereo,
                                               int sampleRate);

    // The file stem ("throw" for ".../throw.wav"), or the name given to FromSamples.
    [[nodiscard]] std::string_view Name() const;
    // Length in seconds at normal pitch; 0 for an empty clip.
    [[nodiscard]] double Length() const;
    // Number of stereo frames.
    [[nodiscard]] std::int64_t Frames() const { return m_data ? m_data->frameCount : 0; }
    // Frames per second of the converted samples (0 for a default-constructed clip).
    [[nodiscard]] int SampleRate() const { return m_data ? m_data->sampleRate : 0; }
    // Interleaved L, R samples, 2 × Frames() floats.
    [[nodiscard]] std::span<const float> Samples() const;
    // True when there is nothing to play (default clip, or a file that failed to load).
    [[nodiscard]] bool IsEmpty() const { return Frames() == 0; }
    explicit operator bool() const { return !IsEmpty(); }

    // Two clips are equal when they share the same loaded data (copies of one clip).
    friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.m_data == b.m_data; }

    // For the mixer: the shared sample block (may be null).
    [[nodiscard]] const std::shared_ptr<const detail::ClipData>& Data() const { return m_data; }

private:
    explicit AudioClip(std::shared_ptr<const detail::ClipData> d) : m_data(std::move(d)) {}
    std::shared_ptr<const detail::ClipData> m_data;
};

}  // namespace platform
