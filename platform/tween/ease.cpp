/*
 * Computes eased progress from normalised time and gives the name of each ease. The short
 * EaseValue picks default parameters and forwards to the long one, which evaluates one formula per
 * ease and hands the elastic and bounce families to the helpers above it. The functions keep no
 * state. Time is not clamped here, so a caller that may leave 0..1 must clamp it first.
 */
#include "platform/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.f;

// Four parabolas of equal steepness, n being d squared, so each one reaches 1 where it meets the
// next. The first ends at t = 1/2.75 with 7.5625 / 7.5625 = 1; the second dips to 0.75 at t =
// 1.5/2.75 and is back at 1 at t = 2/2.75. A change to n or d breaks these joins.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Phase shift that makes the elastic curve pass through its end points for amplitude a.
void ElasticShape(float& a, float period, float& s) {
    // An amplitude below 1 is raised to 1, as asin(1 / a) has no value there. A quarter period is
    // what the other branch gives for a = 1: with period 0.3, s is 0.075.
    if (a < 1.f) {
        a = 1.f;
        s = period / 4.f;
    } else {
        s = period / kTwoPi * std::asin(1.f / a);
    }
}

// At the ends the formula leaves a remainder of up to about a/1000 at t = 0, so both ends are
// returned exactly.
float InElastic(float t, float a, float p) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    float s;
    ElasticShape(a, p, s);
    t -= 1.f;
    return -(a * std::exp2(10.f * t) * std::sin((t - s) * kTwoPi / p));
}

float OutElastic(float t, float a, float p) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    float s;
    ElasticShape(a, p, s);
    return a * std::exp2(-10.f * t) * std::sin((t - s) * kTwoPi / p) + 1.f;
}

// Time is stretched to -1..1 and each half is scaled by 0.5. At t = 0.5 the sine term is -1 / a,
// so both branches give 0.5 and the halves join.
float InOutElastic(float t, float a, float p) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    float s;
    ElasticShape(a, p, s);
    t = t * 2.f - 1.f;
    if (t < 0.f) return -0.5f * (a * std::exp2(10.f * t) * std::sin((t - s) * kTwoPi / p));
    return a * std::exp2(-10.f * t) * std::sin((t - s) * kTwoPi / p) * 0.5f + 1.f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // The long form has one parameter for both amplitude and overshoot, so the default depends on
    // the family. Eases that use neither ignore it.
    const bool elastic =
        ease == Ease::InElastic || ease == Ease::OutElastic || ease == Ease::InOutElastic;
    return EaseValue(ease, t, elastic ? kDefaultElasticAmplitude : kDefaultBackOvershoot,
                     kDefaultElasticPeriod);
}

float EaseValue(Ease ease, float t, float k, float period) {
    // The elastic formulas divide by the period, so zero or less falls back to the default.
    if (period <= 0.f) period = kDefaultElasticPeriod;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.f - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.f);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2.f);
        case Ease::InOutQuad:
            // Both halves give 0.5 at t = 0.5. The other InOut polynomials below join at the same
            // point.
            return t < 0.5f ? 2.f * t * t : -2.f * t * t + 4.f * t - 1.f;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.f;
            return u * u * u + 1.f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.f * t * t * t;
            const float u = 2.f * t - 2.f;
            return 0.5f * u * u * u + 1.f;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            const float u = t - 1.f;
            return 1.f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.f * t * t * t * t;
            const float u = t - 1.f;
            return 1.f - 8.f * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            const float u = t - 1.f;
            return u * u * u * u * u + 1.f;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16.f * t * t * t * t * t;
            const float u = t - 1.f;
            return 16.f * u * u * u * u * u + 1.f;
        }
        case Ease::InExpo:
            // Without the test, t = 0 would give 2^-10, about 0.001, and the value would not start
            // at 0. OutExpo needs the same care at t = 1.
            return t <= 0.f ? 0.f : std::exp2(10.f * (t - 1.f));
        case Ease::OutExpo:
            return t >= 1.f ? 1.f : 1.f - std::exp2(-10.f * t);
        case Ease::InOutExpo:
            if (t <= 0.f) return 0.f;
            if (t >= 1.f) return 1.f;
            if (t < 0.5f) return 0.5f * std::exp2(20.f * t - 10.f);
            return 1.f - 0.5f * std::exp2(-20.f * t + 10.f);
        case Ease::InCirc:
            // The max keeps the square root real when t lies slightly outside 0..1. The other Circ
            // eases guard theirs in the same way.
            return 1.f - std::sqrt(std::max(0.f, 1.f - t * t));
        case Ease::OutCirc: {
            const float u = t - 1.f;
            return std::sqrt(std::max(0.f, 1.f - u * u));
        }
        case Ease::InOutCirc: {
            const float u = 2.f * t;
            if (u < 1.f) return -0.5f * (std::sqrt(std::max(0.f, 1.f - u * u)) - 1.f);
            const float w = u - 2.f;
            return 0.5f * (std::sqrt(std::max(0.f, 1.f - w * w)) + 1.f);
        }
        case Ease::InElastic:
            return InElastic(t, k, period);
        case Ease::OutElastic:
            return OutElastic(t, k, period);
        case Ease::InOutElastic:
            return InOutElastic(t, k, period);
        case Ease::InBack:
            // Negative while t is below k / (k + 1), about 0.63 for the default k, which is the
            // pull back before the move. With k = 0 this is plain InCubic.
            return t * t * ((k + 1.f) * t - k);
        case Ease::OutBack: {
            const float u = t - 1.f;
            return u * u * ((k + 1.f) * u + k) + 1.f;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, so the overshoot is enlarged to make up for it. The
            // default k gives s of about 2.595, whose dip of 0.2 is halved to the same 0.1 that
            // InBack reaches.
            const float s = k * 1.525f;
            float u = t * 2.f;
            if (u < 1.f) return 0.5f * (u * u * ((s + 1.f) * u - s));
            u -= 2.f;
            return 0.5f * (u * u * ((s + 1.f) * u + s) + 2.f);
        }
        case Ease::InBounce:
            // The bounce run backwards and upside down, so the small bounces come first.
            return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // For t = 0.25 this takes OutBounce(0.5) = 0.765625 and returns 0.5 * 0.234375, about
            // 0.117.
            return t < 0.5f ? 0.5f * (1.f - OutBounce(1.f - 2.f * t))
                            : 0.5f * OutBounce(2.f * t - 1.f) + 0.5f;
    }
    // Reached only by a value outside the enumerators, which then eases linearly; ToString names
    // it Linear to match.
    return t;
}

const char* ToString(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InQuint:
            return "InQuint";
        case Ease::OutQuint:
            return "OutQuint";
        case Ease::InOutQuint:
            return "InOutQuint";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InCirc:
            return "InCirc";
        case Ease::OutCirc:
            return "OutCirc";
        case Ease::InOutCirc:
            return "InOutCirc";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    return "Linear";
}

}  // namespace platform
