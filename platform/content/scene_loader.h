#pragma once
// SceneLoader: loads scenes from content by name, blocking or asynchronously, and unloads
// them. The manifest (content/manifest.json: {"scenes": ["Scenes/Boot.scene.json", ...]})
// gives each scene its build index; a scene's name is its file name without ".scene.json".
// Asynchronous loads read and parse the file on a worker thread (where the build has no
// threads, on the main thread in the next load phase) and build its objects detached on
// the main thread in the next load phase (progress 0 to 0.9), wait
// there while allowSceneActivation is false, and are activated on the main thread in the
// scene-activation phase at the end of a frame (progress 1, then completion callbacks).
// Operations that may activate in the same frame do so in request order; one held at 0.9
// does not hold the others.
// A load requested in one frame has finished reading by the load phase of the next frame
// (the main thread waits for its worker there if needed), so a headless run takes the same
// frames every time. A scene being loaded is in the scene list from its request on, not
// yet loaded; it becomes loaded when it is activated.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/compat/worker.h"
#include "platform/content/asset_database.h"
#include "platform/reflect/type_builder.h"
#include "platform/scene/callback_list.h"
#include "platform/scene/world.h"

namespace platform {

// Single replaces every loaded scene; Additive adds the scene beside them.
enum class LoadSceneMode { Single = 0, Additive = 1 };
inline void ReflectEnum(EnumBuilder<LoadSceneMode>& e) {
    e.name("LoadSceneMode").value("Single", LoadSceneMode::Single).value("Additive", LoadSceneMode::Additive);
}

class SceneOperation {
public:
    ~SceneOperation();
    // 0 until read (by the load phase of the frame after the request), 0.9 while it waits
    // for activation, 1 when done.
    [[nodiscard]] float progress() const { return m_progress; }
    [[nodiscard]] bool isDone() const { return m_done; }
    // When false the operation stops at 0.9 until set to true.
    bool allowSceneActivation = true;
    // Called once, on the main thread, when the operation is done (also when it failed).
    CallbackList<SceneOperation&> completed;
    // The scene of a load: not loaded while the operation runs, loaded once it is done;
    // null for unloads and once a load has failed.
    [[nodiscard]] Scene* scene() const { return m_scene.get(); }
    // True once it failed or was cancelled; for a load whose file could not be read or
    // built, already at 0.9 (it still completes, failed, when allowed to activate).
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const std::string& sceneName() const { return m_name; }
    [[nodiscard]] bool isUnload() const { return m_unload; }

private:
    friend class SceneLoader;
    std::string m_name, m_path;
    LoadSceneMode m_mode = LoadSceneMode::Single;
    bool m_unload = false;
    std::int64_t m_requestFrame = 0;
    Ref<Scene> m_unloadTarget;
    float m_progress = 0.f;
    bool m_done = false, m_failed = false;
    bool m_ready = false;  // read and past a load phase: may activate
    Ref<Scene> m_scene;
    std::unique_ptr<Scene> m_pending;  // the scene of a load until it joins the world
    // Worker state.
    Worker m_worker;
    std::string m_error;
    std::unique_ptr<nlohmann::json> m_doc;  // the parsed file, until the scene is built
};

class SceneLoader : public WorldSystem {
public:
    SceneLoader(World& world, AssetDatabase& assets);
    ~SceneLoader() override;

    // Reads content/manifest.json. Answers false (error logged) when it is missing or broken.
    bool LoadManifest();
    [[nodiscard]] const std::vector<std::string>& manifestScenes() const { return m_manifest; }
    // Build index of a scene name, -1 when not in the manifest.
    [[nodiscard]] int BuildIndexOf(std::string_view name) const;
    // Content path of a scene name (manifest first, else "Scenes/<name>.scene.json").
    [[nodiscard]] std::string PathOf(std::string_view name) const;

    // ---- the scene list ----
    // Loaded scenes in the world's order, then the scenes of loads under way in request
    // order (not loaded yet). The keep-alive scene is not part of it.
    [[nodiscard]] int sceneCount() const;
    // Scene at `index` of that list, or null when out of range.
    [[nodiscard]] Scene* GetSceneAt(int index) const;
    // First scene of the list with exactly that name (case-sensitive), or null.
    [[nodiscard]] Scene* GetSceneByName(std::string_view name) const;
    [[nodiscard]] Scene* activeScene() const { return m_world.activeScene(); }
    // Answers false (nothing changes) for a scene that is not fully loaded.
    bool SetActiveScene(Scene& scene) { return m_world.SetActiveScene(scene); }
    // True once the scene has been activated, until it is unloaded.
    [[nodiscard]] static bool IsFullyLoaded(const Scene* scene) { return scene && scene->isLoaded(); }

    // Loads now; null (error logged) on failure, and then nothing changes.
    Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Additive);
    // Null (no operation) when `scene` is not loaded, is already being unloaded, or would be
    // the last loaded scene once the unloads under way are done.
    std::shared_ptr<SceneOperation> UnloadSceneAsync(Scene& scene);
    // Withdraws an operation that is not done yet: nothing of it happens (an unload keeps
    // its scene, a load's scene leaves the list), it reports failed, and its completion
    // callbacks never run.
    void Cancel(SceneOperation& operation);
    // Called with the scene's name and the error, for every load that fails (blocking or not).
    CallbackList<const std::string&, const std::string&> loadFailed;

    // Operations not yet done.
    [[nodiscard]] int pendingOperations() const { return static_cast<int>(m_ops.size()); }

    void OnAdvanceLoads() override;
    void OnSceneActivations() override;

private:
    std::unique_ptr<Scene> Build(const std::string& name, const std::string& path, const nlohmann::json& doc);
    void Finish(SceneOperation& op);
    void Fail(SceneOperation& op, const std::string& error);
    void ReportFailure(const std::string& scene, const std::string& error);

    World& m_world;
    AssetDatabase& m_assets;
    std::vector<std::string> m_manifest;
    std::vector<std::shared_ptr<SceneOperation>> m_ops;
    std::int64_t m_frame = 0;  // counts load phases, to know in which one a load was requested
};

}  // namespace platform
