#pragma once
// SceneHandler: the persistent service that loads, unloads and replaces scenes. Every load
// is additive and asynchronous by default, is tracked until its watch task has switched it
// on, and can be held back until its handle is activated. A replace unloads a scene and
// loads a fresh copy in one sequence: the copy is read while the old scene stays, then the
// old one goes and the copy comes in the same frame. Which scenes make up the game, and
// what happens at start and on restart, comes from the configured scene definition.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/config_handler.h"
#include "framework/core/persistent_behaviour.h"
#include "framework/scenes/scene_load_handle.h"

// Field marker: a text field holding a scene name (the editor offers a scene picker).
class SceneAttribute : public Marker {
    KESTREL_CLASS(SceneAttribute, Marker)
public:
    static void Reflect(TypeBuilder<SceneAttribute>&) {}
};

// The game's scene definition: tells the scene handler what its scenes are. Every hook
// does nothing here; the game's subclass arranges its scenes.
class BaseSceneHandlerDefinition : public DataAsset {
    KESTREL_CLASS(BaseSceneHandlerDefinition, DataAsset)
public:
    static void Reflect(TypeBuilder<BaseSceneHandlerDefinition>& t) { t.abstract(); }

    // Run by the scene handler before its first frame, then OnGameStarted.
    virtual void InitializeSceneHandler() {}
    virtual void OnGameStarted() {}
    // The game's restart (also the next level).
    virtual void RestartGame() {}
    virtual void LoadDefaultScenes(bool ignoreUIScene) {}
};

class SceneHandlerConfig : public ConfigurationSO {
    KESTREL_CLASS(SceneHandlerConfig, ConfigurationSO)
public:
    static void Reflect(TypeBuilder<SceneHandlerConfig>& t) {
        t.field("bootScene", &SceneHandlerConfig::bootScene).marker(SceneAttribute{});
        t.field("definition", &SceneHandlerConfig::definition);
        t.field("reloadOnStartup", &SceneHandlerConfig::reloadOnStartup);
        t.field("reloadOnStartupEditor", &SceneHandlerConfig::reloadOnStartupEditor);
    }

    // Loaded first and kept loaded.
    std::string bootScene;
    Ref<BaseSceneHandlerDefinition> definition;
    // Declared start-up options; nothing reads them.
    bool reloadOnStartup = true;
    bool reloadOnStartupEditor = true;
};

class SceneHandler : public PersistentBehaviour<SceneHandler> {
    KESTREL_CLASS(SceneHandler, PersistentBehaviour<SceneHandler>)
public:
    static void Reflect(TypeBuilder<SceneHandler>& t);

    using Options = std::function<void(SceneLoadSettings&)>;
    using Callback = std::function<void()>;

    // Raised with the scene name when a load starts.
    CallbackList<const std::string&> OnLoadingStarted;
    // Raised with the scene name when a load's watch task ends and no tracked load remains.
    CallbackList<const std::string&> OnLoadingFinished;

    // The configuration, fetched at each call (null, error logged, when there is none).
    static SceneHandlerConfig* Config();
    // Loads started here whose watch task has not finished, in start order.
    static const std::vector<SceneOperationPtr>& activeOperations();

    // Loads one scene; null outside play. The handle has no operation when the scene was
    // already fully loaded under that name and duplicates are not allowed.
    static std::shared_ptr<SingleSceneLoadHandle> LoadSingle(const std::string& sceneName, const Options& options = {});
    // Loads several scenes with one settings record; they are switched on in the same frame.
    static std::shared_ptr<GroupSceneLoadHandle> LoadGroup(const Options& options, const std::vector<std::string>& scenes);
    template <class... Names>
    static std::shared_ptr<GroupSceneLoadHandle> LoadGroup(const Options& options, const Names&... scenes) {
        return LoadGroup(options, std::vector<std::string>{std::string(scenes)...});
    }

    // Replaces `toReplace` by a fresh load of `replaceWith`; returns at once. `onComplete`
    // runs when the new scene has loaded (after markActive). Logs and changes nothing when
    // the scene is not fully loaded or cannot be unloaded.
    static void ReplaceScene(const Ref<Scene>& toReplace, const std::string& replaceWith, Callback onComplete = {},
                             Options options = {});
    static void ReplaceWithSameScene(const Ref<Scene>& toReplace, Callback onComplete = {}, Options options = {});

    // Starts the unload of the first scene of that name (containing it with includeSimilar)
    // that is fully loaded. False when none is; `onUnload` then runs only when no scene
    // matched at all. `op` is empty when the platform refused (the last loaded scene), and
    // `onUnload` then never runs; otherwise it runs when the unload completes.
    static bool UnloadScene(const std::string& sceneName, SceneOperationPtr& op, bool includeSimilar = false,
                            Callback onUnload = {});
    static bool UnloadScene(const Ref<Scene>& scene, SceneOperationPtr& op, bool includeSimilar = false,
                            Callback onUnload = {});

    // First scene, in the platform's order, named exactly `sceneName` (or containing it with
    // includeSimilar; ordinal, case-sensitive). No match: `onFailed` runs and the answer is
    // false. A match that is not fully loaded answers false when isFullyLoaded is asked.
    static bool TryGetScene(const std::string& sceneName, Ref<Scene>& scene, bool includeSimilar = false,
                            bool isFullyLoaded = true, const Callback& onFailed = {});
    static bool IsSceneLoaded(const std::string& sceneName, bool includeSimilar = false, bool isFullyLoaded = true);

    static void MarkSceneActive(const Ref<Scene>& scene);
    static void MarkSceneActiveByName(const std::string& sceneName);
    // The platform's scene of that name (loaded or loading), or empty.
    static Ref<Scene> GetSceneByName(const std::string& sceneName);
    static bool CheckScenePresentInBuildSettings(const Ref<Scene>& scene);

    // Lets every tracked load finish at once.
    [[deprecated("loads are released by their own watch tasks")]] void ReleaseAllOperations();

    // A newly registered handler starts with no tracked loads: the tasks that tracked the
    // earlier ones ended with the earlier handler (also when its world went without hooks).
    void OnInstanceCreated(SceneHandler* createdInstance) override;
    void onStarted() override;
    void onDestroyed() override;

private:
    static std::vector<SceneOperationPtr>& operationList();
    // False only where no scene loader runs (the editor outside play).
    static bool IsPlaying();
    static void LoadScene_Runtime(const std::string& sceneName, const std::shared_ptr<SceneLoadSettings>& settings,
                                  const std::shared_ptr<SceneLoadHandle>& handle);
    static void LoadScene_Editor(const std::string& sceneName);
    static void UnloadScene_Editor(const Ref<Scene>& scene);
    static FrameTask WatchLoad(std::shared_ptr<SceneLoadHandle> handle, SceneOperationPtr op, std::string sceneName,
                               bool manualActivation);
    static FrameTask ReplaceRoutine(Ref<Scene> toReplace, std::string replaceWith, Callback onComplete, Options options);
};
