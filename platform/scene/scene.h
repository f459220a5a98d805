#pragma once
// Scene: a loaded set of root SceneObjects with a name. The world keeps the loaded scenes in
// load order, plus one keep-alive scene for objects that survive every load and unload.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/scene_object.h"

namespace platform {

class World;

class Scene : public Object {
    KESTREL_CLASS(Scene, Object)
public:
    static void Reflect(TypeBuilder<Scene>&) {}

    explicit Scene(std::string name, std::string path = {}, int buildIndex = -1)
        : m_name(std::move(name)), m_path(std::move(path)), m_buildIndex(buildIndex) {}
    ~Scene() override;

    [[nodiscard]] const std::string& name() const { return m_name; }
    // Content path it was loaded from (empty for scenes made in code).
    [[nodiscard]] const std::string& path() const { return m_path; }
    // Position in the content manifest, -1 when not listed.
    [[nodiscard]] int buildIndex() const { return m_buildIndex; }
    // True once activated and until unloaded.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isKeepAlive() const { return m_keepAlive; }
    // The world this scene belongs to: set when the world creates or adopts it (a scene
    // that a loader is still building knows its world already). Null for a free scene.
    [[nodiscard]] World* world() const { return m_world; }
    std::string DisplayName() const override { return m_name; }

    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& roots() const { return m_roots; }
    [[nodiscard]] int rootCount() const { return static_cast<int>(m_roots.size()); }
    // First root object of that name, or null.
    [[nodiscard]] SceneObject* FindRoot(std::string_view name) const;

private:
    friend class World;
    friend class SceneObject;
    friend class Transform;
    friend struct SceneAccess;

    std::string m_name, m_path;
    World* m_world = nullptr;
    int m_buildIndex;
    bool m_loaded = false;
    bool m_keepAlive = false;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
};

// Content loading fills a scene that is not loaded yet (no hooks run).
struct SceneAccess {
    static void SetRoots(Scene& scene, std::vector<std::unique_ptr<SceneObject>> roots);
    static void SetBuildIndex(Scene& scene, int index) { scene.m_buildIndex = index; }
    static void SetWorld(Scene& scene, World* world) { scene.m_world = world; }
    static void SetSceneRecursive(SceneObject& o, Scene* s);
};

}  // namespace platform
