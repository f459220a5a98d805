/*
 * Keeps one global generator from which all the helpers draw, so each draw shifts the results of
 * later ones. Seed restarts the sequence, and a first draw without it uses a fixed seed, so
 * unseeded runs repeat too. The state has no lock, so threads must take turns.
 */
#include "platform/math/random.h"

#include <cmath>
#include <cstdio>

#include <glm/gtc/constants.hpp>

namespace platform {
namespace {
// xoshiro256** seeded through splitmix64: fast, and the same sequence on every machine.
std::uint64_t g_state[4];
bool g_seeded = false;

// Advances x through the reference, which is how Seed gets four different words from one number.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must stay within 1 to 63, as a shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
void EnsureSeeded() {
    if (!g_seeded) Random::Seed(0x5eed5eedULL);
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    for (auto& s : g_state) s = SplitMix(seed);
    g_seeded = true;
}

std::uint64_t Random::Next() {
    EnsureSeeded();
    // The result comes from the state before it is advanced.
    const std::uint64_t result = Rotl(g_state[1] * 5, 7) * 9;
    const std::uint64_t t = g_state[1] << 17;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = Rotl(g_state[3], 45);
    return result;
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

int Random::Range(int a, int b) {
    // The upper bound is excluded: Range(3, 6) gives 3, 4 or 5. An empty or reversed range returns
    // a without using up a draw.
    if (b <= a) return a;
    // Widened to 64 bits because b - a can exceed an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(Next() % span));
}

glm::vec3 Random::OnUnitSphere() {
    // Equal bands of height on a sphere have equal area, so a uniform z with a uniform angle gives
    // evenly spread points.
    const float z = Range(-1.f, 1.f);
    const float phi = Range(0.f, glm::two_pi<float>());
    const float r = std::sqrt(std::max(0.f, 1.f - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

// Volume grows with the cube of the radius, so the cube root keeps points from crowding the
// centre: a draw of 0.125 gives radius 0.5.
glm::vec3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

glm::quat Random::Rotation() {
    // Uniform over rotations (Shoemake).
    const float u1 = Value(), u2 = Range(0.f, glm::two_pi<float>()), u3 = Range(0.f, glm::two_pi<float>());
    // The squares of a and b add up to 1, so the quaternion has unit length up to rounding, which
    // normalize removes.
    const float a = std::sqrt(1.f - u1), b = std::sqrt(u1);
    return glm::normalize(glm::quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

std::array<std::uint64_t, 2> Random::Guid128() { return {Next(), Next()}; }

std::string Random::Guid128Text() {
    const auto g = Guid128();
    char buf[40];
    // Zero padding fixes the length at 32 digits, which fit the buffer with the terminator.
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(g[0]), static_cast<unsigned long long>(g[1]));
    return buf;
}

}  // namespace platform
