#pragma once
// The global uniform random source (seeded by --seed for deterministic runs), with the
// draws the game needs. Main thread only.
#include <array>
#include <cstdint>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform {

class Random {
public:
    static void Seed(std::uint64_t seed);
    // Uniform float in [a, b], both ends included (either order).
    static float Range(float a, float b);
    // Uniform integer in [a, b), or a when b <= a.
    static int Range(int a, int b);
    // Uniform in [0, 1].
    static float Value();
    static glm::quat Rotation();
    static glm::vec3 OnUnitSphere();
    static glm::vec3 InsideUnitSphere();
    // 128 random bits (a random unique identifier), as two 64-bit halves.
    static std::array<std::uint64_t, 2> Guid128();
    static std::string Guid128Text();
    // Next raw 64 bits.
    static std::uint64_t Next();
};

}  // namespace platform
