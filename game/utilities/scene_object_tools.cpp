#include "game/utilities/scene_object_tools.h"

namespace {

// Components of `o` not already on their way out, then those of each child that is active
// (itself and every object between it and the start), depth first.
void CollectForRemoval(SceneObject& o, std::vector<Ref<GameComponent>>& out) {
    for (const auto& c : o.components())
        if (!c->IsDestroyRequested()) out.emplace_back(c.get());
    for (const auto& child : o.children())
        if (child->activeSelf()) CollectForRemoval(*child, out);
}

}  // namespace

void SceneObjectExtensions::SetLayerRecursively(SceneObject* obj, int newLayer) {
    if (!obj) return;
    obj->SetLayer(newLayer);
    for (const auto& child : obj->children()) SetLayerRecursively(child.get(), newLayer);
}

void SceneObjectExtensions::SetTagRecursively(SceneObject* obj, const std::string& newTag) {
    if (!obj) return;
    obj->SetTag(newTag);
    for (const auto& child : obj->children()) SetTagRecursively(child.get(), newTag);
}

SceneObject* SceneObjectExtensions::FindChildByTagRecursively(SceneObject* obj, std::string_view tag) {
    if (!obj) return nullptr;
    if (obj->CompareTag(tag)) return obj;
    for (const auto& child : obj->children())
        if (SceneObject* found = FindChildByTagRecursively(child.get(), tag)) return found;
    return nullptr;
}

void RemoveAllComponentsInChildren::Reflect(TypeBuilder<RemoveAllComponentsInChildren>& t) {
    t.method("Execute", &RemoveAllComponentsInChildren::Execute);
}

void RemoveAllComponentsInChildren::Execute() {
    // Weak handles: a destroy hook may take other components with it.
    std::vector<Ref<GameComponent>> doomed;
    CollectForRemoval(sceneObject(), doomed);
    // Everything below uses locals only: this component is destroyed in the loop.
    World& owner = world();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        GameComponent* c = it->get();
        if (c && !dynamic_cast<Transform*>(c)) owner.DestroyImmediate(c);
    }
}

void Retemplater::Reflect(TypeBuilder<Retemplater>& t) {
    t.field("template", &Retemplater::template_);
    t.field("objectsToRetemplate", &Retemplater::objectsToRetemplate);
    t.field("useChildMode", &Retemplater::useChildMode);
}
