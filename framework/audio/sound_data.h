#pragma once
// SoundData: how one sound is played — clip, pitch, volume, fades, fade shape and loop
// points. Authored inside SoundAsset data assets, or built by a play request. Times are in
// seconds, volumes linear gains 0..1, pitch a playback-rate factor (1 = unchanged).
#include <glm/vec4.hpp>

#include "framework/core/engine.h"
#include "framework/utilities/field_markers.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/tween/animation_curve.h"
#include "platform/tween/animation_curve_field.h"

class SoundData {
    KESTREL_RECORD(SoundData)
public:
    static void Reflect(TypeBuilder<SoundData>& t) {
        t.field("audioClip", &SoundData::m_audioClip);
        t.field("pitch", &SoundData::m_pitch);
        t.field("volume", &SoundData::m_volume);
        t.field("fadeIn", &SoundData::m_fadeIn);
        t.field("fadeOut", &SoundData::m_fadeOut);
        t.field("fadeSignature", &SoundData::m_fadeSignature);
        t.field("useLoopPoints", &SoundData::m_useLoopPoints);
        // Edited as a range: x the loop start, y the loop end.
        t.field("loopPoints", &SoundData::m_loopPoints).marker(VectorRangeAttribute{});
    }

    // A record with the defaults of Reset and no clip.
    SoundData() = default;
    // Stores the values as given (no validation); the fade shape is the straight line.
    SoundData(Ref<platform::AudioClipAsset> audioClip, float pitch, float volume, float fadeIn,
              float fadeOut, bool useLoopPoints, glm::vec4 loopPoints);

    // Pitch 1, volume 1, no fades (-1), straight-line fade shape, no loop points; the clip stays.
    void Reset();
    // Normalises the record: loopPoints.w = the clip's length (0 without a clip), volume
    // clamped to 0..1, negative (or NaN) fades become -1. Warns when the clip is not longer
    // than both fades together.
    void Validate();

    // What is played; may be empty.
    [[nodiscard]] const Ref<platform::AudioClipAsset>& audioClip() const { return m_audioClip; }
    // The clip's samples, or the empty clip when there is none.
    [[nodiscard]] const platform::AudioClip& clip() const;
    [[nodiscard]] float pitch() const { return m_pitch; }
    // Target volume before the global factor.
    [[nodiscard]] float volume() const { return m_volume; }
    // Seconds of fade from silence at start / to silence on stop; negative means none.
    [[nodiscard]] float fadeIn() const { return m_fadeIn; }
    [[nodiscard]] float fadeOut() const { return m_fadeOut; }
    // Shape of every fade of this sound, evaluated over 0..1.
    [[nodiscard]] const platform::AnimationCurve& fadeSignature() const { return m_fadeSignature; }
    [[nodiscard]] bool useLoopPoints() const { return m_useLoopPoints; }
    // x = loop start (s), y = loop end (s), z = not read by playback, w = clip length (s) as
    // written by Validate.
    [[nodiscard]] const glm::vec4& loopPoints() const { return m_loopPoints; }

    static constexpr const char* kShortClipWarning =
        "WARNING: audio clip is shorter than fade durations combined. sound may not be played "
        "correctly!";

private:
    Ref<platform::AudioClipAsset> m_audioClip;
    float m_pitch = 1.f;
    float m_volume = 1.f;
    float m_fadeIn = -1.f;
    float m_fadeOut = -1.f;
    platform::AnimationCurve m_fadeSignature = platform::AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    bool m_useLoopPoints = false;
    glm::vec4 m_loopPoints{0.f};
};
