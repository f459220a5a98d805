#pragma once
// MeshFilter: the mesh of a SceneObject, either a procedural primitive described by its
// stored fields (built on first use, rebuilt when they change) or a mesh set by code.
// Filters with the same primitive fields share one immutable mesh (and so one graphics
// copy), which also lets the renderer draw their objects as instances of one batch.
//   {"class": "MeshFilter", "fields": {"kind": "Sphere", "radius": 0.5, "segments": 24}}
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/render/mesh.h"
#include "platform/scene/game_component.h"

namespace platform {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane, Hemisphere, Wedge };
inline void ReflectEnum(EnumBuilder<MeshKind>& e) {
    e.name("MeshKind")
        .value("Box", MeshKind::Box)
        .value("Sphere", MeshKind::Sphere)
        .value("Capsule", MeshKind::Capsule)
        .value("Cylinder", MeshKind::Cylinder)
        .value("Plane", MeshKind::Plane)
        .value("Hemisphere", MeshKind::Hemisphere)
        .value("Wedge", MeshKind::Wedge);
}

class MeshFilter : public GameComponent {
    KESTREL_CLASS(MeshFilter, GameComponent)
public:
    static void Reflect(TypeBuilder<MeshFilter>& t) {
        t.field("kind", &MeshFilter::kind);
        t.field("size", &MeshFilter::size);
        t.field("radius", &MeshFilter::radius);
        t.field("height", &MeshFilter::height);
        t.field("segments", &MeshFilter::segments);
        t.field("rings", &MeshFilter::rings);
        t.field("subdivisions", &MeshFilter::subdivisions);
        t.field("wedgeStart", &MeshFilter::wedgeStart);
        t.field("wedgeSweep", &MeshFilter::wedgeSweep);
    }

    MeshKind kind = MeshKind::Box;
    glm::vec3 size{1.f};      // box edge lengths; plane uses x and z (world units)
    float radius = 0.5f;      // sphere, capsule, cylinder, hemisphere, wedge (world units)
    float height = 2.f;       // capsule (full length) and cylinder (world units)
    int segments = 24;        // around the Y axis (>= 3)
    int rings = 12;           // pole to pole (>= 2)
    int subdivisions = 1;     // plane quads per side (>= 1)
    float wedgeStart = 0.f;   // degrees from +X towards +Z
    float wedgeSweep = 90.f;  // degrees, 1..359 (180 = half, 90 = quarter)

    // The mesh to draw (built from the fields unless set by code); never null. A procedural
    // mesh is shared with every filter of the same fields while one of them holds it.
    [[nodiscard]] const std::shared_ptr<const Mesh>& mesh();
    // Replaces the procedural mesh until the stored values change; null goes back to it.
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    // Sub-meshes of the mesh: 1 for plain primitives, 2 for hemispheres and wedges.
    [[nodiscard]] int subMeshCount() { return mesh()->SubMeshCount(); }

    // Out-of-range values are logged, clamped, and the mesh is rebuilt.
    void onValuesEdited() override;

private:
    void Validate();
    std::shared_ptr<const Mesh> m_mesh;
};

}  // namespace platform
