#pragma once
// AudioSource: a component that plays one clip at a time on a voice of the current world's
// AudioSystem: clip, pitch, volume, loop, play from the start, stop, is-playing and the
// playback position in seconds. The voice is taken on first use and given back when the
// component is destroyed; disabling the component stops it. Without an AudioSystem in the
// world the source is silent and never reports playing (one warning per run).
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_voice_handle.h"
#include "platform/scene/game_component.h"

namespace platform {

class AudioSource : public GameComponent {
    KESTREL_CLASS(AudioSource, GameComponent)
public:
    static void Reflect(TypeBuilder<AudioSource>& t) {
        t.field("pitch", &AudioSource::m_pitch);
        t.field("volume", &AudioSource::m_volume);
        t.field("loop", &AudioSource::m_loop);
    }

    // Assigning a clip stops playback and rewinds to 0 s.
    [[nodiscard]] const AudioClip& clip() const { return m_clip; }
    void SetClip(const AudioClip& clip);

    // Playback-rate factor (1 = normal); see AudioVoiceHandle::SetPitch for the valid range.
    [[nodiscard]] float pitch() const { return m_pitch; }
    void SetPitch(float pitch);
    // Linear gain ≥ 0.
    [[nodiscard]] float volume() const { return m_volume; }
    void SetVolume(float volume);
    // Wrap from the clip's end to its start instead of finishing.
    [[nodiscard]] bool loop() const { return m_loop; }
    void SetLoop(bool loop);

    // Starts the clip from 0 s (an empty clip finishes at once).
    void Play();
    void Stop();
    [[nodiscard]] bool isPlaying() const;
    // Playback position in seconds, 0 .. clip length.
    [[nodiscard]] double time() const;
    void SetTime(double seconds);

    void onDisabled() override;
    // Stored values loaded or edited: the voice takes the new pitch, volume and loop.
    void onValuesEdited() override;

private:
    // The voice, taken from the current world's audio system on first use (retried while
    // there is none); null without one.
    AudioVoiceHandle* Voice();

    AudioClip m_clip;
    float m_pitch = 1.0f;
    float m_volume = 1.0f;
    bool m_loop = false;
    AudioVoiceHandle m_voice;
};

}  // namespace platform
