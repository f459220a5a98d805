/*
 * Evaluates a curve through time-sorted keys by cubic Hermite interpolation, holding the end
 * values outside the key range. The constructor and AddKey keep the keys sorted, which the binary
 * search in Evaluate relies on.
 */
#include "platform/tween/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
bool KeyBefore(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
    // Stable, so keys sharing a time keep their given order; that order decides the values on
    // either side of a jump.
    std::stable_sort(m_keys.begin(), m_keys.end(), KeyBefore);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return AnimationCurve({{t0, v0, 0.f, slope}, {t1, v1, slope, 0.f}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.f, 0.f}, {t1, v1, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0.f, 0.f}, {t1, value, 0.f, 0.f}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // A key with an already used time goes after its equals, matching the constructor's order.
    const auto it = std::upper_bound(m_keys.begin(), m_keys.end(), key, KeyBefore);
    return static_cast<int>(m_keys.insert(it, key) - m_keys.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0.f;
    if (std::isnan(time) || time <= m_keys.front().time) return m_keys.front().value;
    if (time >= m_keys.back().time) return m_keys.back().value;

    // First key strictly after `time`; it exists and is not the first key.
    const auto hi = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k0 = *(hi - 1);
    const Keyframe& k1 = *hi;
    const float dt = k1.time - k0.time;
    if (dt <= 0.f) return k1.value;
    // An infinite tangent marks a step: the left value holds until the next key. In the formula
    // below it could yield NaN, as zero times infinity.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;

    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    // Tangents are per unit of time, so dt scales them to the 0..1 range of s. EaseInOut(0, 0, 1,
    // 10) at 0.25 has h01 = 0.15625 and gives 1.5625.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace platform
