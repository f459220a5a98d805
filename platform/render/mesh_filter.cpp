#include "platform/render/mesh_filter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/log/log.h"
#include "platform/render/mesh_primitives.h"
#include "platform/scene/scene_object.h"

namespace platform {
namespace {
template <class T>
void ClampField(T& v, T lo, T hi, const char* field, const std::string& owner) {
    if (v >= lo && v <= hi) return;
    LogWarn("render: MeshFilter on \"" + owner + "\": " + field + " out of range, clamped");
    v = std::clamp(v, lo, hi);
}

// The fields that shape a primitive of one kind; the others are left at zero so filters
// that differ only in fields their kind ignores share a mesh.
struct PrimitiveKey {
    MeshKind kind;
    float sx = 0, sy = 0, sz = 0, radius = 0, height = 0, wedgeStart = 0, wedgeSweep = 0;
    int segments = 0, rings = 0, subdivisions = 0;
    auto Tie() const {
        return std::tie(kind, sx, sy, sz, radius, height, wedgeStart, wedgeSweep, segments, rings,
                        subdivisions);
    }
    bool operator<(const PrimitiveKey& o) const { return Tie() < o.Tie(); }
};

MeshData BuildPrimitive(const PrimitiveKey& k) {
    switch (k.kind) {
        case MeshKind::Box:
            return MakeBox({k.sx, k.sy, k.sz});
        case MeshKind::Sphere:
            return MakeSphere(k.radius, k.segments, k.rings);
        case MeshKind::Capsule:
            return MakeCapsule(k.radius, k.height, k.segments, k.rings);
        case MeshKind::Cylinder:
            return MakeCylinder(k.radius, k.height, k.segments);
        case MeshKind::Plane:
            return MakePlane({k.sx, k.sz}, k.subdivisions);
        case MeshKind::Hemisphere:
            return MakeHemisphere(k.radius, k.segments, k.rings);
        case MeshKind::Wedge:
            return MakeSphereWedge(k.radius, k.wedgeStart, k.wedgeSweep, k.segments, k.rings);
    }
    return {};
}

constexpr float kHalfTurn = 3.14159265358979f;  // pi
// How far a level of detail may move the silhouette from the full mesh's, in pixels.
constexpr float kLodTolerancePixels = 0.5f;
// No level coarser than this angle between neighbouring vertices (45 degrees).
constexpr float kCoarsestStep = kHalfTurn / 4.f;

// The largest angle (radians) between neighbouring vertices along the primitive's curved
// surface, around its axis or from pole to pole; 0 for flat-sided kinds.
float AngularStep(const PrimitiveKey& k) {
    const auto s = static_cast<float>(std::max(k.segments, 1));
    const auto r = static_cast<float>(std::max(k.rings, 2));
    switch (k.kind) {
        case MeshKind::Sphere:
            return std::max(2.f * kHalfTurn / std::max(s, 3.f), kHalfTurn / r);
        case MeshKind::Capsule:
            return std::max(2.f * kHalfTurn / std::max(s, 3.f),
                            0.5f * kHalfTurn / static_cast<float>(std::max(k.rings / 2, 1)));
        case MeshKind::Hemisphere:
            return std::max(kHalfTurn / static_cast<float>(std::max(k.segments / 2, 2)), kHalfTurn / r);
        case MeshKind::Cylinder:
            return 2.f * kHalfTurn / std::max(s, 3.f);
        case MeshKind::Wedge:
            return std::max(k.wedgeSweep * kHalfTurn / 180.f / s, kHalfTurn / r);
        case MeshKind::Box:
        case MeshKind::Plane:
            break;
    }
    return 0.f;
}

// The next level of detail: about 1.5 times the angular step, each direction cut to what
// that step needs (never finer than before). False when there is none.
bool Coarser(const PrimitiveKey& k, PrimitiveKey& out) {
    const float step = AngularStep(k);
    if (step <= 0.f) return false;
    const float next = step * 1.5f;
    auto count = [next](float span, int least, int now) {
        return std::clamp(static_cast<int>(std::ceil(span / next - 1e-4f)), least, std::max(now, least));
    };
    out = k;
    switch (k.kind) {
        case MeshKind::Sphere:
            out.segments = count(2.f * kHalfTurn, 3, k.segments);
            out.rings = count(kHalfTurn, 2, k.rings);
            break;
        case MeshKind::Capsule:
            out.segments = count(2.f * kHalfTurn, 3, k.segments);
            out.rings = 2 * count(0.5f * kHalfTurn, 1, std::max(k.rings / 2, 1));
            break;
        case MeshKind::Hemisphere:
            out.segments = 2 * count(kHalfTurn, 2, std::max(k.segments / 2, 2));
            out.rings = count(kHalfTurn, 2, k.rings);
            break;
        case MeshKind::Cylinder:
            out.segments = count(2.f * kHalfTurn, 3, k.segments);
            break;
        case MeshKind::Wedge:
            out.segments = count(k.wedgeSweep * kHalfTurn / 180.f, 1, k.segments);
            out.rings = count(kHalfTurn, 2, k.rings);
            break;
        case MeshKind::Box:
        case MeshKind::Plane:
            return false;
    }
    return (out.segments != k.segments || out.rings != k.rings) &&
           AngularStep(out) <= kCoarsestStep + 1e-4f;
}

// Procedural meshes by their fields, held weakly: a mesh lives while a filter (or a finer
// level of detail) holds it; expired entries are swept as the table grows. Each mesh
// comes with its coarser levels, themselves shared through the table.
class PrimitiveCache {
public:
    std::shared_ptr<const Mesh> Get(const PrimitiveKey& key, const std::string& name) {
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_meshes.find(key); it != m_meshes.end())
                if (auto mesh = it->second.lock()) return mesh;
        }
        // Built unlocked: the coarser levels come through Get too.
        auto mesh = std::make_shared<Mesh>(BuildPrimitive(key), name);
        if (PrimitiveKey next{}; Coarser(key, next)) {
            const float step = AngularStep(next);
            mesh->SetCoarser(Get(next, name), kLodTolerancePixels / (1.f - std::cos(0.5f * step)));
        }
        std::lock_guard lock(m_mutex);
        std::weak_ptr<const Mesh>& slot = m_meshes[key];
        if (auto other = slot.lock()) return other;  // made meanwhile on another thread
        slot = mesh;
        if (m_meshes.size() >= m_sweepAt) {
            std::erase_if(m_meshes, [](const auto& e) { return e.second.expired(); });
            m_sweepAt = std::max<std::size_t>(64, m_meshes.size() * 2);
        }
        return mesh;
    }

private:
    std::mutex m_mutex;
    std::map<PrimitiveKey, std::weak_ptr<const Mesh>> m_meshes;
    std::size_t m_sweepAt = 64;
};

PrimitiveCache& Primitives() {
    static PrimitiveCache cache;
    return cache;
}

}  // namespace

void MeshFilter::Validate() {
    const std::string owner = sceneObject().name();
    ClampField(radius, 1e-4f, 1e4f, "radius", owner);
    ClampField(height, 1e-4f, 1e4f, "height", owner);
    ClampField(segments, 3, 512, "segments", owner);
    ClampField(rings, 2, 512, "rings", owner);
    ClampField(subdivisions, 1, 512, "subdivisions", owner);
    ClampField(wedgeSweep, 1.f, 359.f, "wedgeSweep", owner);
    for (int i = 0; i < 3; ++i) ClampField(size[i], 0.f, 1e4f, "size", owner);
}

const std::shared_ptr<const Mesh>& MeshFilter::mesh() {
    if (m_mesh) return m_mesh;
    Validate();
    PrimitiveKey k{kind};
    switch (kind) {
        case MeshKind::Box:
            k.sx = size.x, k.sy = size.y, k.sz = size.z;
            break;
        case MeshKind::Sphere:
        case MeshKind::Hemisphere:
            k.radius = radius, k.segments = segments, k.rings = rings;
            break;
        case MeshKind::Capsule:
            k.radius = radius, k.height = height, k.segments = segments, k.rings = rings;
            break;
        case MeshKind::Cylinder:
            k.radius = radius, k.height = height, k.segments = segments;
            break;
        case MeshKind::Plane:
            k.sx = size.x, k.sz = size.z, k.subdivisions = subdivisions;
            break;
        case MeshKind::Wedge:
            k.radius = radius, k.wedgeStart = wedgeStart, k.wedgeSweep = wedgeSweep;
            k.segments = segments, k.rings = rings;
            break;
    }
    m_mesh = Primitives().Get(k, sceneObject().name());
    return m_mesh;
}

void MeshFilter::SetMesh(std::shared_ptr<const Mesh> mesh) {
    m_mesh = std::move(mesh);
}

void MeshFilter::onValuesEdited() {
    m_mesh.reset();
}

}  // namespace platform
