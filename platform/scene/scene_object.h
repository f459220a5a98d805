#pragma once
// SceneObject: a node of a scene: name, tag, layer, active flag, a Transform (always the
// first component) and further components; it owns its children and its components.
// Objects are created and destroyed through the World (destroy takes effect at the end of
// the frame). Hold them through Ref<SceneObject>, never by raw pointer across frames.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_component.h"

namespace platform {

class Scene;
class Transform;
class World;

class SceneObject : public Object {
    KESTREL_CLASS(SceneObject, Object)
public:
    static void Reflect(TypeBuilder<SceneObject>&) {}

    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    [[nodiscard]] const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }
    [[nodiscard]] const std::string& tag() const { return m_tag; }
    void SetTag(std::string t) { m_tag = std::move(t); }
    [[nodiscard]] bool CompareTag(std::string_view t) const { return m_tag == t; }
    [[nodiscard]] int layer() const { return m_layer; }
    void SetLayer(int l) { m_layer = l; }
    std::string DisplayName() const override { return m_name; }

    // Own flag, and whether it and all its ancestors are active.
    [[nodiscard]] bool activeSelf() const { return m_activeSelf; }
    [[nodiscard]] bool activeInHierarchy() const;
    // Activating runs onCreated (first time) and onEnabled of the subtree's enabled
    // components; deactivating runs onDisabled and ends their frame tasks.
    void SetActive(bool active);

    [[nodiscard]] Transform& transform() const;
    // The scene it belongs to (the keep-alive scene for kept objects); null for templates.
    [[nodiscard]] Scene* scene() const { return m_scene; }
    // The world of its scene; null for templates and trees that are not in a world yet.
    [[nodiscard]] World* world() const;
    [[nodiscard]] SceneObject* parent() const { return m_parent; }
    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& children() const { return m_children; }
    // Part of a template (not in any scene): its components get no hooks.
    [[nodiscard]] bool isTemplate() const { return m_scene == nullptr; }

    // ---- components ----
    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c), GameComponent::HooksOf<T>());
        return ref;
    }
    // By class identity (content loading); null when the class cannot be created.
    GameComponent* AddComponent(const TypeInfo& type);
    [[nodiscard]] const std::vector<std::unique_ptr<GameComponent>>& components() const { return m_components; }

    // First component that is a T (class, base or interface); null when none.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (auto* p = ComponentCast<T>(c.get()); p && !c->IsDestroyRequested()) return p;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_components)
            if (auto* p = ComponentCast<T>(c.get()); p && !c->IsDestroyRequested()) out.push_back(p);
    }
    // This object and its descendants in hierarchy order (depth first); inactive ones only
    // when `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* p = GetComponent<T>()) return p;
        for (const auto& ch : m_children)
            if (T* p = ch->GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // This object and its ancestors, nearest first.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->m_parent)
            if (T* p = o->GetComponent<T>()) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent() const {
        std::vector<T*> out;
        for (const SceneObject* o = this; o; o = o->m_parent) o->GetComponents(out);
        return out;
    }

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    friend class GameComponent;
    friend struct SceneAccess;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        GetComponents(out);
        for (const auto& ch : m_children) ch->CollectInChildren(out, includeInactive);
    }
    void Attach(std::unique_ptr<GameComponent> c, std::uint8_t hooks);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    Scene* m_scene = nullptr;
    SceneObject* m_parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<GameComponent>> m_components;
};

template <class T>
T* GameComponent::GetComponent() const {
    return m_object->GetComponent<T>();
}

}  // namespace platform

#include "platform/scene/transform.h"
