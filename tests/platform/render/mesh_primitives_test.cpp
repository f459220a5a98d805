/*
 * Checks the generated meshes by geometry rather than by vertex lists, so a generator may change
 * its layout as long as the shape holds. A table gives each shape's maker, volume, bounds and
 * sub-mesh count, and the parameterised tests build the mesh afresh and check normals, winding,
 * closedness, volume and extent. Positions are welded first where shared edges are counted,
 * because seams repeat vertices. The last tests look at the cut surfaces of fruit pieces and at
 * how Mesh takes invalid or replaced data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/log/log.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_primitives.h"

using namespace platform;

namespace {

constexpr float kPi = glm::pi<float>();

// One shape with its expected measurements. The volume of an open shape is not read, since the
// volume and edge tests skip it.
struct PrimitiveCase {
    std::string name;
    std::function<MeshData()> make;
    bool closed;
    float volume;  // expected enclosed volume (closed shapes)
    Bounds bounds;
    int subMeshes;
};
inline void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

// Vertices welded by position, so that seams and cap rims count as shared edges.
using Key = std::tuple<long, long, long>;
// Rounds to steps of 0.0001, so 0.49999 and 0.50001 both become 5000. Integers also give the map
// an exact key, which nearly equal floats would not.
Key Weld(glm::vec3 p) {
    auto q = [](float v) { return std::lround(v * 1e4f); };
    return {q(p.x), q(p.y), q(p.z)};
}

// Signed volume by the divergence theorem: positive only if triangles wind outwards.
float SignedVolume(const MeshData& m) {
    // A triangle adds the signed volume of the tetrahedron it forms with the origin, a . (b x c) /
    // 6. For the 1 x 2 x 3 box each pair of opposite faces adds 2, giving 6. Summing in double
    // limits the rounding error over many triangles.
    double v = 0.0;
    for (const auto& sub : m.subMeshes)
        for (std::size_t i = 0; i < sub.size(); i += 3)
            v += glm::dot(m.positions[sub[i]],
                          glm::cross(m.positions[sub[i + 1]], m.positions[sub[i + 2]])) /
                 6.0;
    return static_cast<float>(v);
}

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, IsValidWithUnitNormalsAndUvs) {
    const MeshData m = GetParam().make();
    EXPECT_EQ(m.Validate(), "");
    ASSERT_EQ(m.normals.size(), m.positions.size());
    EXPECT_EQ(m.uvs.size(), m.positions.size());
    EXPECT_EQ(static_cast<int>(m.subMeshes.size()), GetParam().subMeshes);
    for (const auto& n : m.normals) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f);
    for (const auto& sub : m.subMeshes) EXPECT_FALSE(sub.empty());
}

TEST_P(PrimitiveTest, TrianglesFaceTheirNormalsAndAreNotDegenerate) {
    const MeshData m = GetParam().make();
    for (const auto& sub : m.subMeshes) {
        for (std::size_t i = 0; i < sub.size(); i += 3) {
            const glm::vec3 a = m.positions[sub[i]], b = m.positions[sub[i + 1]],
                            c = m.positions[sub[i + 2]];
            // Its length is twice the triangle's area and its direction follows the winding. The
            // length is checked first, since normalising a zero vector is undefined.
            const glm::vec3 g = glm::cross(b - a, c - a);
            ASSERT_GT(glm::length(g), 1e-9f) << "degenerate triangle " << i / 3;
            // The sum of the three vertex normals stands for the face's direction. On a curved
            // surface no single one has to match it, so being on the same side is enough.
            const glm::vec3 n = m.normals[sub[i]] + m.normals[sub[i + 1]] + m.normals[sub[i + 2]];
            ASSERT_GT(glm::dot(glm::normalize(g), glm::normalize(n)), 0.f) << "triangle " << i / 3;
        }
    }
}

TEST_P(PrimitiveTest, ClosedShapesShareEveryEdgeOnceEachWay) {
    if (!GetParam().closed) GTEST_SKIP() << "open shape";
    const MeshData m = GetParam().make();
    // Neighbouring triangles with the same winding run along their shared edge in opposite
    // directions. A count of 2 means a flipped or doubled triangle, and a missing reverse means a
    // gap. Sub-meshes go into one map, so skin and flesh must meet as well.
    std::map<std::pair<Key, Key>, int> directed;
    for (const auto& sub : m.subMeshes)
        for (std::size_t i = 0; i < sub.size(); i += 3)
            for (int e = 0; e < 3; ++e)
                ++directed[{Weld(m.positions[sub[i + e]]),
                            Weld(m.positions[sub[i + (e + 1) % 3]])}];
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << "edge used twice in one direction";
        auto reverse = directed.find({edge.second, edge.first});
        EXPECT_TRUE(reverse != directed.end()) << "edge on a hole";
    }
}

TEST_P(PrimitiveTest, EnclosesTheExpectedVolume) {
    if (!GetParam().closed) GTEST_SKIP() << "open shape";
    const float v = SignedVolume(GetParam().make());
    // Flat faces inside a curved surface enclose a little less than the exact volume: 48 sides
    // lose about 0.3 percent of a cylinder. The 3 percent margin allows for that, but an
    // inside-out mesh has a negative volume and fails.
    EXPECT_NEAR(v, GetParam().volume, GetParam().volume * 0.03f);
}

TEST_P(PrimitiveTest, FitsItsBounds) {
    const Bounds b = GetParam().make().ComputeBounds();
    const Bounds& e = GetParam().bounds;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.min[k], e.min[k], 1e-4f) << "axis " << k;
        EXPECT_NEAR(b.max[k], e.max[k], 1e-4f) << "axis " << k;
    }
}

// A constant at namespace scope, so the lambdas below can use it without capturing it.
const float r = 0.5f;
// The capsule's height of 3 includes both caps, leaving a cylinder of 3 - 2 * 0.5 = 2 plus one
// full sphere. A wedge holds its angle's share of the sphere's 4/3 pi r^3: 90 degrees give 1/3,
// 180 give 2/3 and 270 give 1. Starting at 180 degrees turns the quarter wedge to the negative
// side of x and z, as its bounds show.
INSTANTIATE_TEST_SUITE_P(
    Render, PrimitiveTest,
    ::testing::Values(PrimitiveCase{"Box",
                                    [] {
                                        // Three different sizes, so that swapped axes would show
                                        // in the bounds.
                                        return MakeBox({1.f, 2.f, 3.f});
                                    },
                                    true,
                                    6.f,
                                    {{-0.5f, -1.f, -1.5f}, {0.5f, 1.f, 1.5f}},
                                    1},
                      PrimitiveCase{"Sphere",
                                    [] { return MakeSphere(r, 48, 24); },
                                    true,
                                    4.f / 3.f * kPi* r* r* r,
                                    {{-r, -r, -r}, {r, r, r}},
                                    1},
                      PrimitiveCase{"Capsule",
                                    [] { return MakeCapsule(r, 3.f, 48, 24); },
                                    true,
                                    kPi* r* r * 2.f + 4.f / 3.f * kPi* r* r* r,
                                    {{-r, -1.5f, -r}, {r, 1.5f, r}},
                                    1},
                      PrimitiveCase{"Cylinder",
                                    [] { return MakeCylinder(r, 2.f, 48); },
                                    true,
                                    kPi* r* r * 2.f,
                                    {{-r, -1.f, -r}, {r, 1.f, r}},
                                    1},
                      PrimitiveCase{"Plane",
                                    [] {
                                        // The plane lies in y = 0, and the second size runs along
                                        // z.
                                        return MakePlane({2.f, 4.f}, 3);
                                    },
                                    false,
                                    0.f,
                                    {{-1.f, 0.f, -2.f}, {1.f, 0.f, 2.f}},
                                    1},
                      PrimitiveCase{"Hemisphere",
                                    [] { return MakeHemisphere(r, 48, 24); },
                                    true,
                                    2.f / 3.f * kPi* r* r* r,
                                    {{-r, 0.f, -r}, {r, r, r}},
                                    2},
                      PrimitiveCase{"HalfWedge",
                                    [] { return MakeSphereWedge(r, 0.f, 180.f, 24, 24); },
                                    true,
                                    2.f / 3.f * kPi* r* r* r,
                                    {{-r, -r, 0.f}, {r, r, r}},
                                    2},
                      PrimitiveCase{"QuarterWedge",
                                    [] { return MakeSphereWedge(r, 0.f, 90.f, 12, 24); },
                                    true,
                                    1.f / 3.f * kPi* r* r* r,
                                    {{0.f, -r, 0.f}, {r, r, r}},
                                    2},
                      PrimitiveCase{"QuarterWedgeTurned",
                                    [] { return MakeSphereWedge(r, 180.f, 90.f, 12, 24); },
                                    true,
                                    1.f / 3.f * kPi* r* r* r,
                                    {{-r, -r, -r}, {0.f, r, 0.f}},
                                    2},
                      PrimitiveCase{"ThreeQuarterWedge",
                                    [] { return MakeSphereWedge(r, 0.f, 270.f, 36, 24); },
                                    true,
                                    kPi* r* r* r,
                                    {{-r, -r, -r}, {r, r, r}},
                                    2}),
    [](const auto& info) { return info.param.name; });

// The flesh sub-mesh lies on the cut planes; the skin on the sphere.
TEST(RenderFruitPieces, SkinIsOnTheSphereAndFleshOnTheCutPlanes) {
    const MeshData m = MakeSphereWedge(0.5f, 0.f, 90.f, 12, 16);
    for (std::uint32_t i : m.subMeshes[0]) EXPECT_NEAR(glm::length(m.positions[i]), 0.5f, 1e-4f);
    for (std::uint32_t i : m.subMeshes[1]) {
        const glm::vec3 p = m.positions[i];
        // A quarter wedge starting at 0 degrees is cut along x = 0 and z = 0, so a flesh vertex
        // has to lie on at least one of the two.
        EXPECT_TRUE(std::abs(p.z) < 1e-5f || std::abs(p.x) < 1e-5f)
            << p.x << "," << p.y << "," << p.z;
    }
    const MeshData h = MakeHemisphere(0.5f);
    for (std::uint32_t i : h.subMeshes[1]) {
        EXPECT_NEAR(h.positions[i].y, 0.f, 1e-5f);
        // Flesh normals point out of the solid, which for the upper half of a sphere is straight
        // down.
        EXPECT_NEAR(h.normals[i].y, -1.f, 1e-5f);
    }
}

TEST(RenderMesh, InvalidDataIsLoggedAndReplacedByAnEmptyMesh) {
    LogCapture log;
    MeshData bad = MakeBox();
    bad.subMeshes[0].push_back(999);  // also breaks the multiple of 3
    // These two indices complete the triangle, so the count divides by 3 again and the index 999
    // is what gets reported.
    bad.subMeshes[0].push_back(0);
    bad.subMeshes[0].push_back(1);
    Mesh mesh(bad, "crate");
    EXPECT_EQ(mesh.SubMeshCount(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "render: mesh crate: sub-mesh 0 index 999 out of range"),
              1);

    MeshData uvs = MakeBox();
    uvs.uvs.pop_back();
    EXPECT_EQ(uvs.Validate(), "uv count differs from position count");
}

TEST(RenderMesh, SetDataRefreshesBoundsAndVersion) {
    Mesh mesh(MakeBox(glm::vec3(2.f)));
    const auto v = mesh.version();
    EXPECT_FLOAT_EQ(mesh.bounds().max.x, 1.f);
    mesh.SetData(MakeSphere(3.f));
    // The version has to grow with new data, so that a holder of the old number can tell the mesh
    // has changed.
    EXPECT_GT(mesh.version(), v);
    EXPECT_NEAR(mesh.bounds().max.y, 3.f, 1e-5f);
}

}  // namespace
