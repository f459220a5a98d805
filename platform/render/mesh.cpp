/*
 * Checks and stores vertex data, and picks the level of detail to draw. Mesh data enters through
 * SetData, so m_data has either passed Validate or is empty, and m_bounds is computed from what
 * was actually kept.
 */
#include "platform/render/mesh.h"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/log/log.h"

namespace platform {

std::size_t MeshData::TriangleCount() const {
    std::size_t n = 0;
    // Integer division drops an incomplete last triangle: 7 indices count as 2.
    for (const auto& s : subMeshes) n += s.size() / 3;
    return n;
}

Bounds MeshData::ComputeBounds() const {
    if (positions.empty()) return {};
    // Starts from a real point, since a zero box would stretch the bounds of an off-centre mesh to
    // the origin.
    Bounds b{positions[0], positions[0]};
    for (const auto& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

std::string MeshData::Validate() const {
    const std::size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return "normal count differs from position count";
    if (!uvs.empty() && uvs.size() != n) return "uv count differs from position count";
    if (!colors.empty() && colors.size() != n) return "colour count differs from position count";
    for (std::size_t s = 0; s < subMeshes.size(); ++s) {
        if (subMeshes[s].size() % 3 != 0)
            return "sub-mesh " + std::to_string(s) + " index count is not a multiple of 3";
        for (std::uint32_t i : subMeshes[s])
            if (i >= n)
                return "sub-mesh " + std::to_string(s) + " index " + std::to_string(i) +
                       " out of range";
    }
    return {};
}

Mesh::Mesh(MeshData data, std::string name_) : name(std::move(name_)) {
    SetData(std::move(data));
}

void Mesh::SetData(MeshData data) {
    if (std::string err = data.Validate(); !err.empty()) {
        LogErr("render: mesh " + (name.empty() ? std::string("<unnamed>") : name) + ": " + err);
        // The rejected data still replaces the old: bounds become zero and the version goes up.
        data = {};
    }
    m_data = std::move(data);
    m_bounds = m_data.ComputeBounds();
    m_coarser.reset();  // made for the old data
    ++m_version;
}

void Mesh::SetCoarser(std::shared_ptr<const Mesh> coarser, float upToPixels) {
    m_coarser = std::move(coarser);
    m_coarserUpTo = upToPixels;
}

// Walks the chain until a limit is exceeded. With limits 40 and then 15, radius 30 gives the
// second mesh and radius 10 the third. A later level is reached only through the earlier ones, so
// limits should shrink along the chain. The chain owns the result, so the reference must not
// outlive it.
const Mesh& Mesh::ForScreenRadius(float screenRadius) const {
    const Mesh* m = this;
    while (m->m_coarser && screenRadius <= m->m_coarserUpTo) m = m->m_coarser.get();
    return *m;
}

}  // namespace platform
