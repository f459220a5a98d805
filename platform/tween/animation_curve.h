#pragma once
// AnimationCurve: an editor-drawn function of one float, made of keyframes joined by cubic
// Hermite segments. Used as a custom tween ease and as the shape of sound fades.
#include <span>
#include <vector>

namespace platform {

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    // Slopes (value per unit of time) arriving at and leaving the key. An infinite slope
    // makes the segment on that side a step: it holds the earlier key's value.
    float inTangent = 0.f;
    float outTangent = 0.f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Straight line from (t0, v0) to (t1, v1).
    [[nodiscard]] static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // S-shaped curve from (t0, v0) to (t1, v1) with flat tangents at both ends.
    [[nodiscard]] static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    [[nodiscard]] static AnimationCurve Constant(float t0, float t1, float value);

    // Value at `time`. Before the first key the first key's value, after the last key the
    // last key's value; 0 for a curve without keys. Does not allocate.
    [[nodiscard]] float Evaluate(float time) const;
    float operator()(float time) const { return Evaluate(time); }

    // Inserts a key, keeping the keys sorted; returns its index.
    int AddKey(const Keyframe& key);
    void Clear() { m_keys.clear(); }
    [[nodiscard]] std::span<const Keyframe> keys() const { return m_keys; }
    [[nodiscard]] bool empty() const { return m_keys.empty(); }

    bool operator==(const AnimationCurve&) const = default;

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace platform
