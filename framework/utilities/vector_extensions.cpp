/*
 * Stateless vector arithmetic and random draws, except for one pair of camera directions shared by
 * the whole process. The draws all go through platform::Random and differ in how they turn a float
 * into an integer. The three single-axis rotations are the building blocks of the Euler form of
 * Rotate, while the pivot rotation goes through a quaternion.
 */
#include "framework/utilities/vector_extensions.h"

#include <cmath>

#include "platform/math/random.h"
#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/scene/transform.h"
#include "platform/reflect/field_codec.h"

namespace {
glm::vec3 g_cameraForward{0, 0, 1};
glm::vec3 g_cameraRight{1, 0, 0};
}  // namespace

void VectorExtensions::SetMainCameraDirections(const glm::vec3& forward, const glm::vec3& right) {
    g_cameraForward = forward;
    g_cameraRight = right;
}

float VectorExtensions::GetFloatBetween(const glm::vec2& r) { return platform::Random::Range(r.x, r.y); }

// A draw of 2.5 gives 2 and 3.5 gives 4. Both ends can come up, but for whole-number bounds each
// collects only half the interval of an inner value.
int VectorExtensions::GetIntBetween(const glm::vec2& r) {
    return static_cast<int>(std::nearbyint(platform::Random::Range(r.x, r.y)));  // default rounding: half to even
}

int VectorExtensions::GetIntBetweenXY(const glm::vec4& r) { return GetIntBetween(glm::vec2(r.x, r.y)); }

glm::vec3 VectorExtensions::ChangeXYInputToXZ(const glm::vec3& d) {
    glm::vec3 f = g_cameraForward, rt = g_cameraRight;
    if (platform::Camera* cam = platform::Camera::main()) {
        f = cam->transform().forward();
        rt = cam->transform().right();
    }
    // The flattened vectors are not normalised again, so a camera pitched down by 60 degrees moves
    // forward at half length. With the default directions, d = (0.5, 1, 0) gives (0.5, 0, 1).
    f.y = 0;
    rt.y = 0;
    glm::vec3 out = d.y * f + d.x * rt;
    out.y = 0;
    return out;
}

glm::vec3 VectorExtensions::RandomizeLookDirection(const glm::vec3& d, float angle) {
    return RotateAroundY(d, platform::Random::Range(-angle, angle));
}

glm::vec3 VectorExtensions::RotateAroundX(const glm::vec3& v, float angle) {
    const float t = angle * Deg2Rad, c = std::cos(t), s = std::sin(t);
    return {v.x, v.y * c - v.z * s, v.z * c + v.y * s};
}
// Turns +x towards +z: (1, 0, 0) by 90 degrees becomes (0, 0, 1), the reverse of a right-handed
// turn about +y.
glm::vec3 VectorExtensions::RotateAroundY(const glm::vec3& v, float angle) {
    const float t = angle * Deg2Rad, c = std::cos(t), s = std::sin(t);
    return {v.x * c - v.z * s, v.y, v.z * c + v.x * s};
}
glm::vec3 VectorExtensions::RotateAroundZ(const glm::vec3& v, float angle) {
    const float t = angle * Deg2Rad, c = std::cos(t), s = std::sin(t);
    return {v.x * c - v.y * s, v.y * c + v.x * s, v.z};
}

glm::vec3 VectorExtensions::RotatePointAroundPivot(const glm::vec3& p, const glm::vec3& q, const glm::vec3& e) {
    return q + platform::QuatFromEulerDegrees(e) * (p - q);
}

// The order matters: (0, 1, 0) with angles (90, 0, 90) becomes (0, 0, 1), while Z before X would
// give (-1, 0, 0).
glm::vec3 VectorExtensions::Rotate(const glm::vec3& v, const glm::vec3& e) {
    return RotateAroundZ(RotateAroundY(RotateAroundX(v, e.x), e.y), e.z);
}
glm::vec3 VectorExtensions::Rotate(const glm::vec3& v, float ax, float ay, float az) { return Rotate(v, glm::vec3(ax, ay, az)); }
glm::vec2 VectorExtensions::Rotate(const glm::vec2& v, float angle) {
    const float t = angle * Deg2Rad, c = std::cos(t), s = std::sin(t);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

glm::vec3 VectorExtensions::RotateAroundNormalRodrigues(const glm::vec3& v, const glm::vec3& n, float angle) {
    const float t = angle * Deg2Rad, c = std::cos(t), s = std::sin(t);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The formula needs a unit axis; otherwise the cross term would grow with the length of n and
    // the dot term with its square.
    const glm::vec3 k = len > 0.00001f ? n / len : glm::vec3(0.f);
    return v * c + glm::cross(k, v) * s + k * glm::dot(k, v) * (1.f - c);
}

float VectorExtensions::GetRandomElement(const glm::vec2& r) { return GetFloatBetween(r); }
// The fraction is dropped, so 2.9 gives 2 where GetIntBetween gives 3.
int VectorExtensions::GetRandomElementInt(const glm::vec2& r) { return static_cast<int>(platform::Random::Range(r.x, r.y)); }
int VectorExtensions::GetRandomElementInt(const glm::ivec2& r) { return platform::Random::Range(r.x, r.y); }
// The second component becomes z: (3, 4) with yPos 1 gives (3, 1, 4).
glm::vec3 VectorExtensions::XYZ(const glm::vec2& v, float yPos) { return {v.x, yPos, v.y}; }
