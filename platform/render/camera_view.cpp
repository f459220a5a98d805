/*
 * Implements the camera mathematics on a plain view value: aiming, view and projection matrices,
 * and conversion between world and screen points. The space is left-handed, with +z forward in
 * camera space. WorldToScreenPoint goes through the matrices, while ScreenToWorldPoint undoes the
 * same mapping by direct formulas, so a change to one must be matched in the other.
 */
#include "platform/render/camera_view.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

float CameraView::Aspect() const {
    if (viewportSize.x <= 0 || viewportSize.y <= 0) return 1.f;
    return static_cast<float>(viewportSize.x) / static_cast<float>(viewportSize.y);
}

void CameraView::LookAt(glm::vec3 target, glm::vec3 up) {
    const glm::vec3 d = target - position;
    if (glm::dot(d, d) < 1e-12f) return;
    const glm::vec3 f = glm::normalize(d);
    glm::vec3 r = glm::cross(up, f);  // left-handed: up x forward = right
    // `up` parallel to the view direction gives a zero cross product, so world z stands in; if the
    // view runs along z as well, the x axis is used.
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0.f, 0.f, 1.f), f);
    if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1.f, 0.f, 0.f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    // The columns are the images of the local x, y and z axes, so their order must stay right, up,
    // forward.
    rotation = glm::quat_cast(glm::mat3(r, u, f));
}

glm::mat4 CameraView::ViewMatrix() const {
    const glm::mat4 world = glm::translate(glm::mat4(1.f), position) * glm::mat4_cast(rotation);
    return glm::inverse(world);
}

glm::mat4 CameraView::ProjectionMatrix() const {
    const float aspect = Aspect();
    const float n = std::max(nearClip, 1e-4f);
    // Keeps far beyond near, as the projection divides by their difference.
    const float f = std::max(farClip, n * 1.001f);
    if (orthographic) {
        const float h = orthographicSize, w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.f)), aspect, n, f);
}

glm::vec3 CameraView::WorldToScreenPoint(glm::vec3 world) const {
    const glm::vec4 cam = ViewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = ProjectionMatrix() * cam;
    // A point on the camera plane has no projection; keep the centre rather than divide by 0.
    const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    // Returns camera-space depth as z, not the projected depth. It is negative behind the camera,
    // where a perspective x and y come out mirrored.
    return {(ndc.x * 0.5f + 0.5f) * viewportSize.x, (ndc.y * 0.5f + 0.5f) * viewportSize.y, cam.z};
}

glm::vec3 CameraView::ScreenToWorldPoint(glm::vec3 screen) const {
    const glm::vec2 ndc(screen.x / std::max(viewportSize.x, 1) * 2.f - 1.f,
                        screen.y / std::max(viewportSize.y, 1) * 2.f - 1.f);
    glm::vec3 cam;
    if (orthographic) {
        cam = {ndc.x * orthographicSize * Aspect(), ndc.y * orthographicSize, screen.z};
    } else {
        // Uses the same clamp as ProjectionMatrix so both agree. At 90 degrees t is 1, so the top
        // edge at depth 10 lies 10 units above the centre.
        const float t = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.f)) * 0.5f);
        cam = {ndc.x * t * Aspect() * screen.z, ndc.y * t * screen.z, screen.z};
    }
    return position + rotation * cam;
}

Ray CameraView::ScreenPointToRay(glm::vec2 screen) const {
    // The positive floor keeps the near-plane point apart from the camera position, so the
    // perspective direction below can be normalised.
    const float n = std::max(nearClip, 1e-4f);
    const glm::vec3 a = ScreenToWorldPoint({screen, n});
    if (orthographic) return {a, Forward()};
    return {a, glm::normalize(a - position)};
}

}  // namespace platform
