#pragma once
// Colliders: the shapes of the physics world. A collider moves with the nearest enabled
// RigidBody on its own object or its ancestors (all colliders of one body form one compound
// body); a collider with no body is static (it may still be moved by code, and follows its
// transform). A trigger takes part in no collision response: it reports overlaps through
// onTriggerContact. A disabled collider, or one on an inactive object, takes part in nothing.
// Sizes are in the object's local units and scaled by the transform's world scale, taken
// when the collider joins the world or its values change.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/scene/game_component.h"

namespace platform {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct ColliderState;
}

// The geometry a collider asks the physics world to build, in local units.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, ConvexHull };
    Kind kind = Kind::Box;
    glm::vec3 center{0.f};          // offset from the object's origin, local units
    glm::vec3 size{1.f};            // box: full edge lengths
    float radius = 0.5f;            // sphere, capsule
    float height = 2.f;             // capsule: total length including both caps
    int direction = 1;              // capsule axis: 0 = x, 1 = y, 2 = z
    const std::vector<glm::vec3>* points = nullptr;  // hull points (local), owned by the collider
    bool concave = false;           // a concave mesh was asked for; its convex hull is used
};

class Collider : public GameComponent {
    KESTREL_CLASS(Collider, GameComponent)
public:
    static void Reflect(TypeBuilder<Collider>& t) {
        t.abstract();
        t.field("isTrigger", &Collider::m_isTrigger);
    }

    Collider();
    ~Collider() override;

    [[nodiscard]] bool isTrigger() const { return m_isTrigger; }
    // Takes effect before the next physics step.
    void SetTrigger(bool trigger);

    // The body it moves with, or null (static, or not in the physics world).
    [[nodiscard]] RigidBody* attachedRigidbody() const;
    // In the physics world now: live, shape valid, and a physics world exists.
    [[nodiscard]] bool isInWorld() const;
    // Re-reads the shape (and the transform's scale) before the next physics step.
    void Refresh();

    // Shape to build; subclasses describe their geometry.
    [[nodiscard]] virtual ShapeDesc Describe() const = 0;
    // "box", "sphere", ... for log lines.
    [[nodiscard]] virtual const char* ShapeName() const = 0;

    void onEnabled() override;
    void onDisabled() override;
    void onValuesEdited() override;

protected:
    void MarkShapeChanged();

private:
    friend class PhysicsWorld;
    bool m_isTrigger = false;
    PhysicsWorld* m_physics = nullptr;
    std::unique_ptr<physics_detail::ColliderState> m_state;
};

// A box of `size` (full edge lengths) around `center`.
class BoxCollider : public Collider {
    KESTREL_CLASS(BoxCollider, Collider)
public:
    static void Reflect(TypeBuilder<BoxCollider>& t) {
        t.field("size", &BoxCollider::m_size);
        t.field("center", &BoxCollider::m_center);
    }
    [[nodiscard]] const glm::vec3& size() const { return m_size; }
    void SetSize(const glm::vec3& size);
    [[nodiscard]] const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    [[nodiscard]] ShapeDesc Describe() const override;
    [[nodiscard]] const char* ShapeName() const override { return "box"; }

private:
    glm::vec3 m_size{1.f};
    glm::vec3 m_center{0.f};
};

// A sphere of `radius` around `center`; scaled by the largest axis of the world scale.
class SphereCollider : public Collider {
    KESTREL_CLASS(SphereCollider, Collider)
public:
    static void Reflect(TypeBuilder<SphereCollider>& t) {
        t.field("radius", &SphereCollider::m_radius);
        t.field("center", &SphereCollider::m_center);
    }
    [[nodiscard]] float radius() const { return m_radius; }
    void SetRadius(float radius);
    [[nodiscard]] const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    [[nodiscard]] ShapeDesc Describe() const override;
    [[nodiscard]] const char* ShapeName() const override { return "sphere"; }

private:
    float m_radius = 0.5f;
    glm::vec3 m_center{0.f};
};

// A capsule along local axis `direction` (0 = x, 1 = y, 2 = z); `height` is the total length
// including both hemispherical caps (a height below 2 x radius gives a sphere).
class CapsuleCollider : public Collider {
    KESTREL_CLASS(CapsuleCollider, Collider)
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t) {
        t.field("radius", &CapsuleCollider::m_radius);
        t.field("height", &CapsuleCollider::m_height);
        t.field("direction", &CapsuleCollider::m_direction);
        t.field("center", &CapsuleCollider::m_center);
    }
    [[nodiscard]] float radius() const { return m_radius; }
    void SetRadius(float radius);
    [[nodiscard]] float height() const { return m_height; }
    void SetHeight(float height);
    [[nodiscard]] int direction() const { return m_direction; }
    void SetDirection(int axis);
    [[nodiscard]] const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    [[nodiscard]] ShapeDesc Describe() const override;
    [[nodiscard]] const char* ShapeName() const override { return "capsule"; }

private:
    float m_radius = 0.5f;
    float m_height = 2.f;
    int m_direction = 1;
    glm::vec3 m_center{0.f};
};

// The convex hull of a point list (for example a procedural mesh's vertices), local units.
// Only convex hulls are supported; `convex` false is treated as true with a warning.
class MeshCollider : public Collider {
    KESTREL_CLASS(MeshCollider, Collider)
public:
    static void Reflect(TypeBuilder<MeshCollider>& t) {
        t.field("points", &MeshCollider::m_points);
        t.field("convex", &MeshCollider::m_convex);
    }
    [[nodiscard]] const std::vector<glm::vec3>& points() const { return m_points; }
    void SetPoints(std::vector<glm::vec3> points);
    [[nodiscard]] bool convex() const { return m_convex; }
    [[nodiscard]] ShapeDesc Describe() const override;
    [[nodiscard]] const char* ShapeName() const override { return "convex hull"; }

private:
    std::vector<glm::vec3> m_points;
    bool m_convex = true;
};

}  // namespace platform
