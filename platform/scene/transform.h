#pragma once
// Transform: position, rotation and scale of a SceneObject relative to its parent, and the
// world pose derived from the chain of parents. Conventions: metres, +y up, +z forward,
// +x right; Euler angles in degrees applied about Z, then X, then Y.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/game_component.h"

namespace platform {

enum class Space { World, Self };

class Transform : public GameComponent {
    KESTREL_CLASS(Transform, GameComponent)
public:
    static void Reflect(TypeBuilder<Transform>&) {}

    // ---- local pose ----
    [[nodiscard]] const glm::vec3& localPosition() const { return m_localPosition; }
    void SetLocalPosition(const glm::vec3& p);
    [[nodiscard]] const glm::quat& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const glm::quat& q);
    [[nodiscard]] const glm::vec3& localScale() const { return m_localScale; }
    void SetLocalScale(const glm::vec3& s);
    [[nodiscard]] glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // ---- world pose ----
    [[nodiscard]] glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    [[nodiscard]] glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    [[nodiscard]] glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    // Scale in world space, approximate when a parent is rotated and scaled unevenly.
    [[nodiscard]] glm::vec3 lossyScale() const;

    [[nodiscard]] glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    [[nodiscard]] glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    [[nodiscard]] glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    [[nodiscard]] const glm::mat4& localToWorldMatrix() const;
    [[nodiscard]] glm::mat4 worldToLocalMatrix() const;
    [[nodiscard]] glm::vec3 TransformPoint(const glm::vec3& p) const;
    [[nodiscard]] glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    [[nodiscard]] glm::vec3 TransformDirection(const glm::vec3& d) const;
    [[nodiscard]] glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // ---- hierarchy ----
    [[nodiscard]] Transform* parent() const;
    // Re-parents the object; with worldPositionStays the world pose is kept, otherwise the
    // local pose is. A null parent moves it to the root of its scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] int childCount() const;
    [[nodiscard]] Transform& GetChild(int index) const;
    // Direct child by name, or a path "a/b/c"; null when none.
    [[nodiscard]] Transform* Find(std::string_view path) const;
    [[nodiscard]] Transform& root() const;
    [[nodiscard]] bool IsChildOf(const Transform& other) const;
    [[nodiscard]] int GetSiblingIndex() const;
    void SetSiblingIndex(int index);

    // Marks this subtree's world matrices stale (after a pose or parent change).
    void MarkDirty();
    // Counts changes of this transform's local pose or parent (wraps; compare for equality).
    // Engine systems use it to tell "code moved this object" from their own writes.
    [[nodiscard]] std::uint32_t changeCount() const { return m_changeCount; }

private:
    glm::vec3 m_localPosition{0.f};
    glm::quat m_localRotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 m_localScale{1.f};
    mutable glm::mat4 m_world{1.f};
    mutable bool m_dirty = true;
    std::uint32_t m_changeCount = 0;
};

}  // namespace platform
