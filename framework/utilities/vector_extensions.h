#pragma once
// Random draws from ranges stored as vectors (minimum in x, maximum in y) and rotations of
// vectors. Angles are in degrees.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class VectorExtensions {
public:
    static constexpr float Deg2Rad = 0.017453292f;

    static float GetFloatBetween(const glm::vec2& r);
    // Rounded half to even.
    static int GetIntBetween(const glm::vec2& r);
    static int GetIntBetweenXY(const glm::vec4& r);
    // (d.x, d.y) mapped onto the ground plane of the main camera (forward and right, y = 0).
    static glm::vec3 ChangeXYInputToXZ(const glm::vec3& d);
    static glm::vec3 RandomizeLookDirection(const glm::vec3& d, float angle);
    static glm::vec3 RotateAroundX(const glm::vec3& v, float angle);
    static glm::vec3 RotateAroundY(const glm::vec3& v, float angle);
    static glm::vec3 RotateAroundZ(const glm::vec3& v, float angle);
    static glm::vec3 RotatePointAroundPivot(const glm::vec3& p, const glm::vec3& pivot, const glm::vec3& angles);
    // X, then Y, then Z.
    static glm::vec3 Rotate(const glm::vec3& v, const glm::vec3& angles);
    static glm::vec3 Rotate(const glm::vec3& v, float angleX, float angleY, float angleZ);
    static glm::vec2 Rotate(const glm::vec2& v, float angle);
    static glm::vec3 RotateAroundNormalRodrigues(const glm::vec3& v, const glm::vec3& n, float angle);
    static float GetRandomElement(const glm::vec2& r);
    // Random float in [x, y] truncated towards zero.
    static int GetRandomElementInt(const glm::vec2& r);
    // Random integer in [x, y).
    static int GetRandomElementInt(const glm::ivec2& r);
    static glm::vec3 XYZ(const glm::vec2& v, float yPos);

    // Directions ChangeXYInputToXZ uses when no main camera exists (default +z and +x).
    static void SetMainCameraDirections(const glm::vec3& forward, const glm::vec3& right);
};
