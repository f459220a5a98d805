#pragma once
// AudioVoiceHandle: the main thread's grip on one mixer voice (what an audio source
// component wraps). Every setter returns at once: the change is published to the mixer
// without a lock and takes effect at its next block (≤ one device buffer, ~11 ms at 48 kHz).
// Getters answer immediately, reflecting the caller's own latest changes even before the
// mixer has applied them. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip.h"

namespace platform {

class AudioMixer;

class AudioVoiceHandle {
public:
    // An inert handle: setters do nothing, IsPlaying() is false, GetTime() is 0.
    AudioVoiceHandle() = default;
    // Releases the voice: it falls silent and its slot is reused.
    ~AudioVoiceHandle();
    AudioVoiceHandle(AudioVoiceHandle&& other) noexcept;
    AudioVoiceHandle& operator=(AudioVoiceHandle&& other) noexcept;
    AudioVoiceHandle(const AudioVoiceHandle&) = delete;
    AudioVoiceHandle& operator=(const AudioVoiceHandle&) = delete;

    // False for a default handle or one whose mixer ran out of voices.
    [[nodiscard]] bool IsValid() const { return m_mixer != nullptr; }

    // Assigns the clip; stops the voice and rewinds it to 0 s.
    void SetClip(const AudioClip& clip);
    [[nodiscard]] const AudioClip& GetClip() const;

    // Playback-rate factor: 1 = normal, 2 = an octave up and twice as fast. Negative or NaN
    // values are taken as 0 (the voice holds still); values above kMaxPitch are capped.
    void SetPitch(float pitch);
    [[nodiscard]] float GetPitch() const;
    static constexpr float kMaxPitch = 64.0f;

    // Linear gain, ≥ 0 (negative or NaN values are taken as 0). 1 = the clip as recorded.
    void SetVolume(float volume);
    [[nodiscard]] float GetVolume() const;

    // When set, playback wraps from the clip's end to its start instead of finishing.
    void SetLoop(bool loop);
    [[nodiscard]] bool GetLoop() const;

    // Starts playback from 0 s. With an empty clip the voice finishes at once.
    void Play();
    // Stops playback and rewinds to 0 s.
    void Stop();
    // True from Play() until the clip's end (never, when looping) or Stop().
    [[nodiscard]] bool IsPlaying() const;

    // Playback position in seconds of the clip (0 .. clip length). 0 once the clip has ended.
    [[nodiscard]] double GetTime() const;
    // Moves the playback position; clamped to 0 .. clip length. Does not start or stop.
    void SetTime(double seconds);

private:
    friend class AudioMixer;
    AudioVoiceHandle(std::shared_ptr<AudioMixer> mixer, std::uint32_t index,
                     std::uint32_t generation)
        : m_mixer(std::move(mixer)), m_index(index), m_generation(generation) {}
    void Release();

    std::shared_ptr<AudioMixer> m_mixer;
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;
};

}  // namespace platform
