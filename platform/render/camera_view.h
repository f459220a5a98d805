#pragma once
// CameraView: where a camera is and how it projects, for one frame. World space is
// left-handed: +x right, +y up, +z forward into the screen. Screen points are in pixels
// with the origin at the bottom-left of the viewport; their z is the distance in front of
// the camera along its forward axis (world units).
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/math/color.h"

namespace platform {

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};  // unit length
    [[nodiscard]] glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct CameraView {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;     // world units
    float farClip = 1000.f;    // world units
    bool orthographic = false;
    float orthographicSize = 5.f;        // half the view height, world units
    glm::ivec2 viewportSize{720, 1280};  // pixels
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};

    [[nodiscard]] glm::vec3 Forward() const { return rotation * glm::vec3(0.f, 0.f, 1.f); }
    [[nodiscard]] glm::vec3 Right() const { return rotation * glm::vec3(1.f, 0.f, 0.f); }
    [[nodiscard]] glm::vec3 Up() const { return rotation * glm::vec3(0.f, 1.f, 0.f); }
    // Viewport width over height (1 when the viewport is empty).
    [[nodiscard]] float Aspect() const;

    // Turns the camera to look at `target` with `up` as close to its up axis as possible.
    void LookAt(glm::vec3 target, glm::vec3 up = {0.f, 1.f, 0.f});

    // World to camera space (camera space is left-handed too: forward is +z).
    [[nodiscard]] glm::mat4 ViewMatrix() const;
    // Camera space to GL clip space (-1..1 depth).
    [[nodiscard]] glm::mat4 ProjectionMatrix() const;
    [[nodiscard]] glm::mat4 ViewProjectionMatrix() const {
        return ProjectionMatrix() * ViewMatrix();
    }

    // World point to screen pixels (x, y) plus its distance in front of the camera (z).
    [[nodiscard]] glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    // Screen pixels (x, y) at distance z in front of the camera back to a world point.
    [[nodiscard]] glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
    // Ray from the near plane through a screen pixel.
    [[nodiscard]] Ray ScreenPointToRay(glm::vec2 screen) const;
};

}  // namespace platform
