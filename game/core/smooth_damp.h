#pragma once
// The critically damped follow used for the time scale and the camera: it moves `current`
// towards `target` in about `smoothTime` seconds, keeping its speed in `velocity`, and never
// overshoots (a step that would pass the target lands on it and stops).
#include <algorithm>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace smooth_damp_detail {
struct Factors {
    float smoothTime, omega, decay;
};
inline Factors Make(float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    return {smoothTime, omega, 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x)};
}
}  // namespace smooth_damp_detail

// `maxSpeed` limits the speed (units per second); `dt` is the step in seconds.
[[nodiscard]] inline float SmoothDamp(float current, float target, float& velocity,
                                      float smoothTime, float maxSpeed, float dt) {
    const auto f = smooth_damp_detail::Make(smoothTime, dt);
    const float maxChange = maxSpeed * f.smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float goal = current - change;
    const float tmp = (velocity + f.omega * change) * dt;
    velocity = (velocity - f.omega * tmp) * f.decay;
    float out = goal + (change + tmp) * f.decay;
    if ((target - current > 0.f) == (out > target)) {
        out = target;
        velocity = 0.f;
    }
    return out;
}

// The same per component (the speed limit too); the overshoot test is done on the vector.
[[nodiscard]] inline glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target,
                                          glm::vec3& velocity, float smoothTime, float maxSpeed,
                                          float dt) {
    const auto f = smooth_damp_detail::Make(smoothTime, dt);
    const float maxChange = maxSpeed * f.smoothTime;
    const glm::vec3 change =
        glm::clamp(current - target, glm::vec3(-maxChange), glm::vec3(maxChange));
    const glm::vec3 goal = current - change;
    const glm::vec3 tmp = (velocity + f.omega * change) * dt;
    velocity = (velocity - f.omega * tmp) * f.decay;
    glm::vec3 out = goal + (change + tmp) * f.decay;
    if (glm::dot(target - current, out - target) > 0.f) {
        out = target;
        velocity = glm::vec3(0.f);
    }
    return out;
}

inline constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
