#include "platform/scene/scene.h"

namespace platform {

Scene::~Scene() = default;

SceneObject* Scene::FindRoot(std::string_view n) const {
    for (const auto& r : m_roots)
        if (r->name() == n && !r->IsDestroyRequested()) return r.get();
    return nullptr;
}

}  // namespace platform
