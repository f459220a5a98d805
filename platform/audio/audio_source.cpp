/*
 * Keeps clip and settings in the component and copies them to a voice taken on demand, so values
 * set before an audio system exists still reach the voice later. Setters and Play() may take a
 * voice; Stop(), the queries and onValuesEdited() use only one already held.
 */
#include "platform/audio/audio_source.h"

#include <atomic>

#include "platform/audio/audio_system.h"
#include "platform/log/log.h"

namespace platform {

AudioVoiceHandle* AudioSource::Voice() {
    if (m_voice.IsValid()) return &m_voice;
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (!system) {
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            LogWarn("audio: no audio system in the world; audio sources stay silent", this);
        return nullptr;
    }
    m_voice = system->device().CreateVoice();
    if (!m_voice.IsValid()) return nullptr;
    // A new voice has default settings, so the stored ones are copied in; a Play() made while
    // there was no voice is not replayed.
    m_voice.SetPitch(m_pitch);
    m_voice.SetVolume(m_volume);
    m_voice.SetLoop(m_loop);
    m_voice.SetClip(m_clip);
    return &m_voice;
}

void AudioSource::SetClip(const AudioClip& clip) {
    m_clip = clip;
    if (auto* v = Voice()) v->SetClip(clip);
}

void AudioSource::SetPitch(float pitch) {
    if (auto* v = Voice()) {
        v->SetPitch(pitch);
        // Reads back the value the voice accepted, so pitch() matches what is heard.
        m_pitch = v->GetPitch();
    } else {
        m_pitch = pitch;
    }
}

void AudioSource::SetVolume(float volume) {
    if (auto* v = Voice()) {
        v->SetVolume(volume);
        m_volume = v->GetVolume();
    } else {
        m_volume = volume;
    }
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    if (auto* v = Voice()) v->SetLoop(loop);
}

void AudioSource::Play() {
    if (auto* v = Voice()) v->Play();
}

void AudioSource::Stop() {
    if (m_voice.IsValid()) m_voice.Stop();
}

bool AudioSource::isPlaying() const {
    return m_voice.IsPlaying();
}

double AudioSource::time() const {
    return m_voice.GetTime();
}

void AudioSource::SetTime(double seconds) {
    if (auto* v = Voice()) v->SetTime(seconds);
}

void AudioSource::onDisabled() {
    Stop();
}

void AudioSource::onValuesEdited() {
    // Nothing is lost without a voice: Voice() copies the stored values when it takes one.
    if (!m_voice.IsValid()) return;
    m_voice.SetPitch(m_pitch);
    m_voice.SetVolume(m_volume);
    m_voice.SetLoop(m_loop);
}

}  // namespace platform
