#include "platform/render/mesh_filter.h"

#include <algorithm>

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

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    if (m_mesh) return m_mesh;
    Validate();
    MeshData d;
    switch (kind) {
        case MeshKind::Box:
            d = MakeBox(size);
            break;
        case MeshKind::Sphere:
            d = MakeSphere(radius, segments, rings);
            break;
        case MeshKind::Capsule:
            d = MakeCapsule(radius, height, segments, rings);
            break;
        case MeshKind::Cylinder:
            d = MakeCylinder(radius, height, segments);
            break;
        case MeshKind::Plane:
            d = MakePlane({size.x, size.z}, subdivisions);
            break;
        case MeshKind::Hemisphere:
            d = MakeHemisphere(radius, segments, rings);
            break;
        case MeshKind::Wedge:
            d = MakeSphereWedge(radius, wedgeStart, wedgeSweep, segments, rings);
            break;
    }
    m_mesh = std::make_shared<Mesh>(std::move(d), sceneObject().name());
    return m_mesh;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    m_mesh = std::move(mesh);
}

void MeshFilter::onValuesEdited() {
    m_mesh.reset();
}

}  // namespace platform
