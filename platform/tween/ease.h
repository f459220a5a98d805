#pragma once
// Easing functions of the tween engine: map a normalised time 0..1 to a progress value
// (0 at t = 0 and 1 at t = 1; Back and Elastic leave 0..1 in between).
#include <cstdint>

namespace platform {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The ease every new tween starts with.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// Back overshoot giving a 10 % overshoot for OutBack.
inline constexpr float kDefaultBackOvershoot = 1.70158f;
// Elastic amplitude (1 = reach the target exactly at the first swing) and period (in t units).
inline constexpr float kDefaultElasticAmplitude = 1.f;
inline constexpr float kDefaultElasticPeriod = 0.3f;

// Progress at time t (0..1) with the default parameters of the ease.
[[nodiscard]] float EaseValue(Ease ease, float t);
// `overshootOrAmplitude`: overshoot of the Back eases, amplitude of the Elastic eases;
// `period`: period of the Elastic eases. Both are ignored by the other eases.
[[nodiscard]] float EaseValue(Ease ease, float t, float overshootOrAmplitude, float period);

// Name of the ease as written in code ("OutBack"), for logs and content.
[[nodiscard]] const char* ToString(Ease ease);

}  // namespace platform
