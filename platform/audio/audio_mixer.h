#pragma once
// AudioMixer: a fixed set of voices summed into interleaved float stereo. The main thread
// changes voices through AudioVoiceHandle; one consumer (the device's audio callback thread,
// or the main thread itself when headless) renders with Mix() or advances time silently
// with AdvanceSilent(). The two sides share only atomics: per-voice parameters (last value
// wins) and seqlock-published transport states (clip, position, playing), so neither side
// ever waits for the other, and rendering never allocates or frees.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_voice_handle.h"

namespace platform {

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
    struct PrivateTag {};

public:
    // `sampleRate`: output frames per second; `voiceCapacity`: most voices alive at once.
    [[nodiscard]] static std::shared_ptr<AudioMixer> Create(int sampleRate, int voiceCapacity);
    AudioMixer(PrivateTag, int sampleRate, int voiceCapacity);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    [[nodiscard]] int SampleRate() const { return m_sampleRate; }
    [[nodiscard]] int VoiceCapacity() const { return static_cast<int>(m_main.size()); }
    // Voices handed out and not yet released. Main thread.
    [[nodiscard]] int VoicesInUse() const { return m_inUse; }

    // A new stopped voice (no clip, pitch 1, volume 1, no loop). When all voices are taken,
    // logs an error and returns an inert handle. Main thread; does not allocate.
    [[nodiscard]] AudioVoiceHandle CreateVoice();

    // Consumer side: applies the main thread's latest changes, overwrites `out` (interleaved
    // L, R; size must be even) with the sum of all playing voices, clamped to -1..1, and
    // advances them. Never blocks, allocates or frees.
    void Mix(std::span<float> out);
    // Consumer side: the same as Mix() for `frames` output frames, without producing samples.
    void AdvanceSilent(std::int64_t frames);

    // Main thread, once per frame: frees clip data no voice can still be reading.
    void Update();

private:
    friend class AudioVoiceHandle;

    // Main-thread record of a voice: what the owner last asked for.
    struct MainVoice {
        std::uint32_t generation = 1;
        bool inUse = false;
        AudioClip clip;
        float pitch = 1.0f;
        float volume = 1.0f;
        bool loop = false;
        bool playing = false;      // as last requested by Play/Stop/SetTime
        double position = 0.0;     // seconds, as last requested
        std::uint32_t serial = 0;  // bumped by every transport change
    };

    // Written by the main thread, read by the consumer.
    struct SharedVoice {
        // Transport, published as one unit under a seqlock (odd version = being written).
        std::atomic<std::uint32_t> controlVersion{0};
        std::atomic<std::uint32_t> serial{0};
        std::atomic<const detail::ClipData*> clip{nullptr};
        std::atomic<double> startFrame{0.0};
        std::atomic<bool> playing{false};
        // Continuous parameters: the latest value wins.
        std::atomic<float> pitch{1.0f};
        std::atomic<float> volume{1.0f};
        std::atomic<bool> loop{false};
        // Written by the consumer, read by the main thread (seqlock as above).
        std::atomic<std::uint32_t> feedbackVersion{0};
        std::atomic<std::uint32_t> appliedSerial{0};
        std::atomic<bool> fbPlaying{false};
        std::atomic<double> fbFrame{0.0};
    };

    // Consumer-thread state of a voice.
    struct RenderVoice {
        const detail::ClipData* clip = nullptr;
        double frame = 0.0;  // position in clip frames
        bool playing = false;
        std::uint32_t appliedSerial = 0;
    };

    // A clip replaced on a voice, kept until the consumer has moved past `serial`.
    struct Retired {
        std::uint32_t index;
        std::uint32_t serial;
        std::shared_ptr<const detail::ClipData> data;
    };

    struct Feedback {
        std::uint32_t serial;
        bool playing;
        double frame;
    };

    // Main-thread operations behind AudioVoiceHandle.
    [[nodiscard]] MainVoice* Voice(std::uint32_t index, std::uint32_t generation);
    [[nodiscard]] const MainVoice* Voice(std::uint32_t index, std::uint32_t generation) const;
    void ReleaseVoice(std::uint32_t index, std::uint32_t generation);
    void SetClip(std::uint32_t index, MainVoice& v, const AudioClip& clip);
    void PublishTransport(std::uint32_t index, MainVoice& v);
    [[nodiscard]] bool IsPlaying(std::uint32_t index, const MainVoice& v) const;
    [[nodiscard]] double GetTime(std::uint32_t index, const MainVoice& v) const;
    [[nodiscard]] Feedback ReadFeedback(std::uint32_t index) const;

    // Consumer side.
    void ApplyTransports(int voiceCount);
    void PublishFeedback(int voiceCount);
    template <bool kWrite>
    void RenderOne(RenderVoice& rv, const SharedVoice& sv, float* out, std::int64_t frames);

    int m_sampleRate;
    std::vector<MainVoice> m_main;
    std::unique_ptr<SharedVoice[]> m_shared;
    std::vector<RenderVoice> m_render;
    std::vector<std::uint32_t> m_freeSlots;  // stack of free indices
    std::vector<Retired> m_retired;          // capacity reserved up front
    std::atomic<int> m_highWater{0};         // voices [0, highWater) have ever been used
    int m_inUse = 0;
};

}  // namespace platform
