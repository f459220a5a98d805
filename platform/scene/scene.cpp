/*
 * Hands finished object trees to a scene as its roots, stamping the scene on every node, and looks
 * up roots by name.
 */
#include "platform/scene/scene.h"

namespace platform {

Scene::~Scene() = default;

void SceneAccess::SetRoots(Scene& scene, std::vector<std::unique_ptr<SceneObject>> roots) {
    for (auto& r : roots) {
        r->m_parent = nullptr;
        SetSceneRecursive(*r, &scene);
        scene.m_roots.push_back(std::move(r));
    }
}

void SceneAccess::SetSceneRecursive(SceneObject& o, Scene* s) {
    o.m_scene = s;
    for (const auto& ch : o.m_children) SetSceneRecursive(*ch, s);
}

// Roots awaiting destruction are passed over, so a later root of the same name can be found.
SceneObject* Scene::FindRoot(std::string_view n) const {
    for (const auto& r : m_roots)
        if (r->name() == n && !r->IsDestroyRequested()) return r.get();
    return nullptr;
}

}  // namespace platform
