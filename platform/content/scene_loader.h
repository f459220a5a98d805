#pragma once
// SceneLoader: loads scenes from content by name, blocking or asynchronously, and unloads
// them. The manifest (content/manifest.json: {"scenes": ["Scenes/Boot.scene.json", ...]})
// gives each scene its build index; a scene's name is its file name without ".scene.json".
// Asynchronous loads read and parse the file on a worker thread (progress 0 to 0.9), wait
// there while allowSceneActivation is false, and are activated on the main thread in the
// scene-activation phase at the end of a frame (progress 1, then completion callbacks).
// Operations activate in request order: one held at 0.9 holds those after it.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/asset_database.h"
#include "platform/scene/callback_list.h"
#include "platform/scene/world.h"

namespace platform {

enum class LoadSceneMode { Single, Additive };

class SceneOperation {
public:
    ~SceneOperation();
    // 0..0.9 while reading, 0.9 while held, 1 when done.
    [[nodiscard]] float progress() const { return m_progress; }
    [[nodiscard]] bool isDone() const { return m_done; }
    // When false the operation stops at 0.9 until set to true.
    bool allowSceneActivation = true;
    // Called once, on the main thread, when the operation is done (the scene, or null on failure).
    CallbackList<SceneOperation&> completed;
    // The loaded scene (loads), once done; null for unloads and failures.
    [[nodiscard]] Scene* scene() const { return m_scene.get(); }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const std::string& sceneName() const { return m_name; }
    [[nodiscard]] bool isUnload() const { return m_unload; }

private:
    friend class SceneLoader;
    std::string m_name, m_path;
    LoadSceneMode m_mode = LoadSceneMode::Single;
    bool m_unload = false;
    Ref<Scene> m_unloadTarget;
    float m_progress = 0.f;
    bool m_done = false, m_failed = false;
    Ref<Scene> m_scene;
    // Worker state.
    std::thread m_worker;
    std::atomic<bool> m_parsed{false};
    std::string m_error;
    nlohmann::json m_doc;
};

class SceneLoader : public WorldSystem {
public:
    SceneLoader(World& world, AssetDatabase& assets);
    ~SceneLoader() override;

    // The loader of the current world, or null.
    static SceneLoader* Current();

    // Reads content/manifest.json. Answers false (error logged) when it is missing or broken.
    bool LoadManifest();
    [[nodiscard]] const std::vector<std::string>& manifestScenes() const { return m_manifest; }
    // Build index of a scene name, -1 when not in the manifest.
    [[nodiscard]] int BuildIndexOf(std::string_view name) const;
    // Content path of a scene name (manifest first, else "Scenes/<name>.scene.json").
    [[nodiscard]] std::string PathOf(std::string_view name) const;

    // Loads now; null (error logged) on failure, and then nothing changes.
    Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Additive);
    // Null (no operation) when `scene` is the last loaded scene or not loaded.
    std::shared_ptr<SceneOperation> UnloadSceneAsync(Scene& scene);
    // Operations not yet done.
    [[nodiscard]] int pendingOperations() const { return static_cast<int>(m_ops.size()); }

    void OnAdvanceLoads() override;
    void OnSceneActivations() override;

private:
    std::unique_ptr<Scene> Build(const std::string& name, const std::string& path, const nlohmann::json& doc);
    void Finish(SceneOperation& op);

    World& m_world;
    AssetDatabase& m_assets;
    std::vector<std::string> m_manifest;
    std::vector<std::shared_ptr<SceneOperation>> m_ops;
};

}  // namespace platform
