#pragma once
// Mesh: vertex data (positions, normals, uvs, optional colours) and one index list per
// sub-mesh; each sub-mesh is drawn with the material of the same slot. Triangles wind so
// that the cross product (b - a) x (c - a) points out of the surface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/math/color.h"
#include "platform/render/gpu_resource.h"

namespace platform {

struct Bounds {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};
    [[nodiscard]] glm::vec3 Center() const { return (min + max) * 0.5f; }
    [[nodiscard]] glm::vec3 Size() const { return max - min; }
};

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;                     // empty or one per position, unit length
    std::vector<glm::vec2> uvs;                         // empty or one per position
    std::vector<Color> colors;                          // empty (white) or one per position
    std::vector<std::vector<std::uint32_t>> subMeshes;  // triangle lists

    [[nodiscard]] std::size_t VertexCount() const { return positions.size(); }
    [[nodiscard]] std::size_t TriangleCount() const;
    // Axis-aligned box around all positions (zero box when empty).
    [[nodiscard]] Bounds ComputeBounds() const;
    // Empty string when consistent, else what is wrong (attribute count, index range).
    [[nodiscard]] std::string Validate() const;
};

class Mesh {
public:
    Mesh() = default;
    // Invalid data (see MeshData::Validate) is logged and replaced by an empty mesh.
    explicit Mesh(MeshData data, std::string name = {});

    std::string name;

    [[nodiscard]] const MeshData& data() const { return m_data; }
    // Also drops the coarser level (it was made for the old data).
    void SetData(MeshData data);
    [[nodiscard]] int SubMeshCount() const { return static_cast<int>(m_data.subMeshes.size()); }
    [[nodiscard]] const Bounds& bounds() const { return m_bounds; }
    // Increases whenever the data changes, so the graphics copy is rebuilt.
    [[nodiscard]] std::uint64_t version() const { return m_version; }

    // Level of detail: a coarser version of this mesh (same sub-meshes, fewer triangles)
    // that looks the same on screen while the mesh's radius there is at most
    // `upToPixels`. The coarser mesh may have its own. Set by whoever makes the mesh,
    // before it is drawn or shared.
    void SetCoarser(std::shared_ptr<const Mesh> coarser, float upToPixels);
    [[nodiscard]] const Mesh* coarser() const { return m_coarser.get(); }
    // The mesh to draw when this one's radius on screen is `screenRadius` pixels: the
    // coarsest level that still passes for it, else this mesh.
    [[nodiscard]] const Mesh& ForScreenRadius(float screenRadius) const;

    // The graphics copy, managed by the device that draws this; not for other code.
    GpuSlot& gpu() const { return m_gpu; }

private:
    MeshData m_data;
    Bounds m_bounds;
    std::uint64_t m_version = 1;
    std::shared_ptr<const Mesh> m_coarser;
    float m_coarserUpTo = 0.f;  // pixels
    mutable GpuSlot m_gpu;
};

}  // namespace platform
