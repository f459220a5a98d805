#include "platform/render/mesh_primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

namespace platform {

namespace {

constexpr float kPi = glm::pi<float>();

// Appends vertices and triangles; a triangle is flipped when its winding disagrees with
// its vertex normals, so every generator below only has to get the normals right.
struct Builder {
    MeshData mesh;
    explicit Builder(int subMeshCount) { mesh.subMeshes.resize(subMeshCount); }

    std::uint32_t Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(glm::normalize(n));
        mesh.uvs.push_back(uv);
        return static_cast<std::uint32_t>(mesh.positions.size() - 1);
    }
    void Triangle(int sub, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& P = mesh.positions;
        const auto& N = mesh.normals;
        const glm::vec3 g = glm::cross(P[b] - P[a], P[c] - P[a]);
        if (glm::dot(g, N[a] + N[b] + N[c]) < 0.f) std::swap(b, c);
        auto& idx = mesh.subMeshes[sub];
        idx.insert(idx.end(), {a, b, c});
    }
};

// One ring of a surface of revolution around Y: its radius and height, and the normal's
// horizontal and vertical parts.
struct Ring {
    float radius, y, nr, ny, v;
};

// Sweeps a strip of rings around Y from `phi0` over `sweep` radians. Rings of radius 0 are
// poles: they share a single position, and the triangles that would be degenerate there
// are left out. A full turn reuses the first column's positions for the seam.
void Lathe(Builder& b, int sub, const std::vector<Ring>& rings, int segments, float phi0,
           float sweep, bool fullTurn) {
    const std::uint32_t base = static_cast<std::uint32_t>(b.mesh.positions.size());
    const int cols = segments + 1;
    for (const Ring& r : rings) {
        for (int j = 0; j <= segments; ++j) {
            const int jp = (fullTurn && j == segments) ? 0 : j;
            const float phi = phi0 + sweep * static_cast<float>(jp) / segments;
            const float c = std::cos(phi), s = std::sin(phi);
            const glm::vec3 p = r.radius == 0.f ? glm::vec3(0.f, r.y, 0.f)
                                                : glm::vec3(r.radius * c, r.y, r.radius * s);
            glm::vec3 n(r.nr * c, r.ny, r.nr * s);
            b.Vertex(p, n, {static_cast<float>(j) / segments, r.v});
        }
    }
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t a = base + i * cols + j, bb = a + 1;
            const std::uint32_t c = a + cols, d = c + 1;
            if (rings[i].radius == 0.f && rings[i + 1].radius == 0.f) continue;
            if (rings[i].radius == 0.f) {
                b.Triangle(sub, a, c, d);
            } else if (rings[i + 1].radius == 0.f) {
                b.Triangle(sub, a, bb, c);
            } else {
                b.Triangle(sub, a, bb, d);
                b.Triangle(sub, a, d, c);
            }
        }
    }
}

// Pole-to-pole rings of a sphere; the poles are exact so that caps and surface meet.
std::vector<Ring> SphereRings(float radius, int rings) {
    std::vector<Ring> out;
    for (int i = 0; i <= rings; ++i) {
        const float t = kPi * static_cast<float>(i) / rings;
        float s = std::sin(t), c = std::cos(t);
        if (i == 0) s = 0.f, c = 1.f;
        if (i == rings) s = 0.f, c = -1.f;
        out.push_back({radius * s, radius * c, s, c, 1.f - static_cast<float>(i) / rings});
    }
    return out;
}

float Positive(float v, float fallback) {
    return (v > 0.f && std::isfinite(v)) ? v : fallback;
}

}  // namespace

MeshData MakeBox(glm::vec3 size) {
    Builder b(1);
    const glm::vec3 h = glm::max(size, glm::vec3(0.f)) * 0.5f;
    // Each face: normal and two in-plane axes.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        std::uint32_t v[4];
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            const glm::vec3 p = (f[0] + f[1] * corners[k].x + f[2] * corners[k].y) * h;
            v[k] = b.Vertex(p, f[0], corners[k] * 0.5f + 0.5f);
        }
        b.Triangle(0, v[0], v[1], v[2]);
        b.Triangle(0, v[0], v[2], v[3]);
    }
    return std::move(b.mesh);
}

MeshData MakeSphere(float radius, int segments, int rings) {
    radius = Positive(radius, 0.5f);
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b(1);
    Lathe(b, 0, SphereRings(radius, rings), segments, 0.f, 2.f * kPi, true);
    return std::move(b.mesh);
}

MeshData MakeCapsule(float radius, float height, int segments, int rings) {
    radius = Positive(radius, 0.5f);
    height = std::max(Positive(height, 2.f), 2.f * radius);
    segments = std::max(segments, 3);
    const int half = std::max(rings / 2, 1);
    const float hc = height * 0.5f - radius;
    std::vector<Ring> strip;
    for (int i = 0; i <= 2 * half + 1; ++i) {
        // Rings 0..half are the top cap, half+1..2*half+1 the bottom cap (both equators
        // included, so the band between them is the straight part).
        const bool top = i <= half;
        const int k = top ? i : i - 1;
        const float t = 0.5f * kPi * static_cast<float>(k) / half;
        float s = std::sin(t), c = std::cos(t);
        if (k == 0) s = 0.f, c = 1.f;
        if (k == 2 * half) s = 0.f, c = -1.f;
        const float y = radius * c + (top ? hc : -hc);
        strip.push_back({radius * s, y, s, c, 0.5f + y / height});
    }
    Builder b(1);
    Lathe(b, 0, strip, segments, 0.f, 2.f * kPi, true);
    return std::move(b.mesh);
}

MeshData MakeCylinder(float radius, float height, int segments) {
    radius = Positive(radius, 0.5f);
    height = Positive(height, 2.f);
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    Builder b(1);
    Lathe(b, 0, {{0.f, h, 0.f, 1.f, 1.f}, {radius, h, 0.f, 1.f, 1.f}}, segments, 0.f, 2.f * kPi,
          true);
    Lathe(b, 0, {{radius, h, 1.f, 0.f, 1.f}, {radius, -h, 1.f, 0.f, 0.f}}, segments, 0.f, 2.f * kPi,
          true);
    Lathe(b, 0, {{radius, -h, 0.f, -1.f, 0.f}, {0.f, -h, 0.f, -1.f, 0.f}}, segments, 0.f, 2.f * kPi,
          true);
    return std::move(b.mesh);
}

MeshData MakePlane(glm::vec2 size, int subdivisions) {
    subdivisions = std::clamp(subdivisions, 1, 1024);
    Builder b(1);
    const int n = subdivisions + 1;
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            const glm::vec2 uv(static_cast<float>(x) / subdivisions,
                               static_cast<float>(z) / subdivisions);
            b.Vertex({(uv.x - 0.5f) * size.x, 0.f, (uv.y - 0.5f) * size.y}, {0, 1, 0}, uv);
        }
    }
    for (int z = 0; z < subdivisions; ++z) {
        for (int x = 0; x < subdivisions; ++x) {
            const std::uint32_t a = z * n + x, bb = a + 1, c = a + n, d = c + 1;
            b.Triangle(0, a, bb, d);
            b.Triangle(0, a, d, c);
        }
    }
    return std::move(b.mesh);
}

MeshData MakeSphereWedge(float radius, float startDeg, float sweepDeg, int segments, int rings) {
    radius = Positive(radius, 0.5f);
    sweepDeg = std::clamp(std::isfinite(sweepDeg) ? sweepDeg : 90.f, 1.f, 359.f);
    segments = std::max(segments, 1);
    rings = std::max(rings, 2);
    const float phi0 = glm::radians(startDeg), sweep = glm::radians(sweepDeg);
    const std::vector<Ring> meridian = SphereRings(radius, rings);

    Builder b(2);
    Lathe(b, 0, meridian, segments, phi0, sweep, false);

    // Each cut face is a fan from the centre over the meridian at its azimuth; its normal
    // points away from the wedge's inside.
    for (int side = 0; side < 2; ++side) {
        const float phi = side == 0 ? phi0 : phi0 + sweep;
        const float c = std::cos(phi), s = std::sin(phi);
        const glm::vec3 n = side == 0 ? glm::vec3(s, 0.f, -c) : glm::vec3(-s, 0.f, c);
        const glm::vec3 axisOut(c, 0.f, s);
        const std::uint32_t centre = b.Vertex({0.f, 0.f, 0.f}, n, {0.5f, 0.5f});
        std::vector<std::uint32_t> rim;
        for (const Ring& r : meridian) {
            const glm::vec3 p = r.radius == 0.f ? glm::vec3(0.f, r.y, 0.f)
                                                : glm::vec3(r.radius * c, r.y, r.radius * s);
            const glm::vec2 uv(0.5f + 0.5f * glm::dot(p, axisOut) / radius,
                               0.5f + 0.5f * p.y / radius);
            rim.push_back(b.Vertex(p, n, uv));
        }
        for (std::size_t i = 0; i + 1 < rim.size(); ++i) b.Triangle(1, centre, rim[i], rim[i + 1]);
    }
    return std::move(b.mesh);
}

MeshData MakeHemisphere(float radius, int segments, int rings) {
    // A half wedge (z >= 0, cut face facing -Z) turned -90 degrees about X: the cut face
    // ends up at y = 0 facing -Y and the dome points up.
    MeshData m = MakeSphereWedge(radius, 0.f, 180.f, std::max(segments / 2, 2), std::max(rings, 2));
    auto turn = [](glm::vec3 v) { return glm::vec3(v.x, v.z, -v.y); };
    for (auto& p : m.positions) p = turn(p);
    for (auto& n : m.normals) n = turn(n);
    return m;
}

}  // namespace platform
