/*
 * Sets up one sound's settings, resets them, resolves the clip's samples and brings values into
 * range; both clip lookups allow for an empty reference.
 */
#include "framework/audio/sound_data.h"

#include "framework/core/log.h"

SoundData::SoundData(Ref<platform::AudioClipAsset> audioClip, float pitch, float volume,
                     float fadeIn, float fadeOut, bool useLoopPoints, glm::vec4 loopPoints)
    : m_audioClip(std::move(audioClip)),
      m_pitch(pitch),
      m_volume(volume),
      m_fadeIn(fadeIn),
      m_fadeOut(fadeOut),
      m_useLoopPoints(useLoopPoints),
      m_loopPoints(loopPoints) {}

void SoundData::Reset() {
    // These repeat the in-class initialisers in the header; change both together, or a reset
    // record differs from a new one.
    m_pitch = 1.f;
    m_volume = 1.f;
    m_fadeIn = -1.f;
    m_fadeOut = -1.f;
    m_fadeSignature = platform::AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    m_useLoopPoints = false;
    m_loopPoints = glm::vec4(0.f);
}

const platform::AudioClip& SoundData::clip() const {
    // Shared by all records and still alive after the call, so a reference to it can be returned.
    static const platform::AudioClip kNone;
    const platform::AudioClipAsset* asset = m_audioClip.get();
    return asset ? asset->clip() : kNone;
}

void SoundData::Validate() {
    const platform::AudioClipAsset* asset = m_audioClip.get();
    const float length = asset ? static_cast<float>(asset->clip().Length()) : 0.f;
    m_loopPoints.w = length;

    // NaN counts as silence / no fade: it would otherwise pass every comparison below.
    if (!(m_volume >= 0.f)) m_volume = 0.f;
    if (m_volume > 1.f) m_volume = 1.f;
    // A fade of exactly 0 passes the test and stays 0 rather than becoming -1.
    if (!(m_fadeIn >= 0.f)) m_fadeIn = -1.f;
    if (!(m_fadeOut >= 0.f)) m_fadeOut = -1.f;

    if (asset && length <= m_fadeIn + m_fadeOut) LogWarning(kShortClipWarning);
}
