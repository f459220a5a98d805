#pragma once
// Procedural meshes, centred on the origin, Y up, with unit normals and uvs. Closed shapes
// (all but the plane) have no holes: every edge is shared by exactly two triangles.
// Fruit pieces have two sub-meshes: 0 = skin (the sphere's surface), 1 = flesh (the flat
// cut faces), so the skin and the flesh take the materials of slots 0 and 1.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/render/mesh.h"

namespace platform {

// Box with edge lengths `size`; 24 vertices (flat normals per face).
[[nodiscard]] MeshData MakeBox(glm::vec3 size = glm::vec3(1.f));

// UV sphere. `segments` around Y (>= 3), `rings` from pole to pole (>= 2).
[[nodiscard]] MeshData MakeSphere(float radius = 0.5f, int segments = 32, int rings = 16);

// Capsule along Y: a cylinder with hemispherical ends; `height` is the full length
// including the ends (raised to 2 * radius when shorter).
[[nodiscard]] MeshData MakeCapsule(float radius = 0.5f, float height = 2.f, int segments = 32,
                                   int rings = 16);

// Cylinder along Y with flat caps; uv.y runs 0 (bottom) to 1 (top) along the side.
[[nodiscard]] MeshData MakeCylinder(float radius = 0.5f, float height = 2.f, int segments = 32);

// Flat rectangle in the XZ plane facing +Y, `size` in x and z, split into `subdivisions`
// quads per side.
[[nodiscard]] MeshData MakePlane(glm::vec2 size = glm::vec2(1.f), int subdivisions = 1);

// Wedge of a sphere between two half-planes through the Y axis, from azimuth `startDeg`
// to `startDeg + sweepDeg` (degrees, measured from +X towards +Z), closed with two flat
// half-disc faces. 180 gives a half, 90 a quarter. `sweepDeg` is clamped to 1..359.
[[nodiscard]] MeshData MakeSphereWedge(float radius = 0.5f, float startDeg = 0.f,
                                       float sweepDeg = 90.f, int segments = 16, int rings = 16);

// Upper half of a sphere (y >= 0) closed with a flat disc at y = 0 facing -Y.
[[nodiscard]] MeshData MakeHemisphere(float radius = 0.5f, int segments = 32, int rings = 16);

}  // namespace platform
