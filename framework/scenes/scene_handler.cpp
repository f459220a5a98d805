/*
 * Drives scene loads, unloads and replacements through the platform's SceneLoader, whose presence
 * decides whether the game counts as playing. A load request fills one settings record, creates a
 * handle and goes through LoadScene_Runtime, which starts the platform operation, lists it in
 * operationList() and starts WatchLoad. That frame task holds activation until the handle is ready
 * and released, then switches it on and drops the list entry. ReplaceRoutine uses the same load
 * path with a manual handle, timed against a held unload. The list is static and outlives a
 * handler, so registering a new handler or destroying the registered one clears it.
 */
#include "framework/scenes/scene_handler.h"

#include <algorithm>

#include "framework/core/log.h"
#include "framework/utilities/collection_extensions.h"

using platform::SceneLoader;

namespace {
// Completion callbacks are keyed by the operation and by who registered them.
enum CompletionKey : std::uintptr_t { kLoadComplete = 1, kReplaceComplete = 2, kUnloadComplete = 3 };

// A replace puts both kLoadComplete and kReplaceComplete on one load operation, so k is what tells
// those two callbacks apart.
CallbackKey KeyOf(const platform::SceneOperation& op, CompletionKey k) { return CallbackKey{&op, k}; }

// The world whose scenes are handled: the handler's own, else the default world.
World* HandledWorld() {
    if (SceneHandler* self = SceneHandler::Instance()) return &self->world();
    return World::Default();
}

SceneLoader* Loader() {
    World* w = HandledWorld();
    return w ? w->FindSystem<SceneLoader>() : nullptr;
}

// The platform's scene list: the loader's (loads under way included) when one runs, else the
// world's loaded scenes.
int SceneCount() {
    // SceneAt chooses its source by the same test, so an index below this count refers to the same
    // list there.
    if (SceneLoader* l = Loader()) return l->sceneCount();
    World* w = HandledWorld();
    return w ? w->sceneCount() : 0;
}

Scene* SceneAt(int index) {
    if (SceneLoader* l = Loader()) return l->GetSceneAt(index);
    World* w = HandledWorld();
    return (w && index >= 0 && index < w->sceneCount()) ? &w->GetSceneAt(index) : nullptr;
}
}  // namespace

void SceneHandler::Reflect(TypeBuilder<SceneHandler>&) {}

SceneHandlerConfig* SceneHandler::Config() { return ConfigHandler::FetchConfig<SceneHandlerConfig>(); }

std::vector<SceneOperationPtr>& SceneHandler::operationList() {
    static std::vector<SceneOperationPtr> list;
    return list;
}

const std::vector<SceneOperationPtr>& SceneHandler::activeOperations() { return operationList(); }

bool SceneHandler::IsPlaying() { return Loader() != nullptr; }

void SceneHandler::onStarted() {
    SceneHandlerConfig* config = Config();
    if (!config) return;
    BaseSceneHandlerDefinition* definition = config->definition.get();
    if (!definition) return;
    definition->InitializeSceneHandler();
    definition->OnGameStarted();
}

void SceneHandler::OnInstanceCreated(SceneHandler* createdInstance) {
    // Compared before the base call, while Instance() can still be the earlier handler. Announcing
    // the instance already registered keeps its tracked loads.
    if (Instance() != createdInstance) operationList().clear();
    PersistentBehaviour<SceneHandler>::OnInstanceCreated(createdInstance);
}

void SceneHandler::onDestroyed() {
    // Read before the base teardown, so whatever that does to Instance() cannot change the answer.
    // A handler that is not the registered one must leave the list alone, because the entries
    // belong to the registered handler's loads.
    const bool registered = Instance() == this;
    PersistentBehaviour<SceneHandler>::onDestroyed();
    // The watch tasks ended with this component: nothing tracks those loads any more.
    if (registered) operationList().clear();
}

// ---- lookup ----

bool SceneHandler::TryGetScene(const std::string& sceneName, Ref<Scene>& scene, bool includeSimilar,
                               bool isFullyLoaded, const Callback& onFailed) {
    scene = nullptr;
    const auto scenes = IteratorExtensions::IterateOver<Scene*>(&SceneAt, SceneCount());
    for (Scene* s : scenes) {
        if (!s) continue;
        // With includeSimilar, "Level" matches "Level2", and an empty name matches the first
        // non-null scene, since finding an empty text succeeds at position 0.
        const bool match = includeSimilar ? s->name().find(sceneName) != std::string::npos : s->name() == sceneName;
        if (match) {
            scene = s;
            break;
        }
    }
    if (!scene) {
        if (onFailed) onFailed();
        return false;
    }
    // The search stopped at the first match, so `scene` is filled even when the answer is false
    // because that match is still loading.
    return !isFullyLoaded || SceneLoader::IsFullyLoaded(scene.get());
}

bool SceneHandler::IsSceneLoaded(const std::string& sceneName, bool includeSimilar, bool isFullyLoaded) {
    Ref<Scene> scene;
    return TryGetScene(sceneName, scene, includeSimilar, isFullyLoaded);
}

Ref<Scene> SceneHandler::GetSceneByName(const std::string& sceneName) {
    if (SceneLoader* l = Loader()) return l->GetSceneByName(sceneName);
    World* w = HandledWorld();
    return w ? w->FindScene(sceneName) : nullptr;
}

void SceneHandler::MarkSceneActive(const Ref<Scene>& scene) {
    // Uses the scene's own world, not the handled one. An empty scene is ignored, so marking an
    // unknown name active changes nothing.
    Scene* s = scene.get();
    World* w = s ? s->world() : nullptr;
    if (s && w) w->SetActiveScene(*s);
}

void SceneHandler::MarkSceneActiveByName(const std::string& sceneName) { MarkSceneActive(GetSceneByName(sceneName)); }

bool SceneHandler::CheckScenePresentInBuildSettings(const Ref<Scene>& scene) {
    Scene* s = scene.get();
    return s && s->buildIndex() != -1;
}

// ---- loading ----

std::shared_ptr<SingleSceneLoadHandle> SceneHandler::LoadSingle(const std::string& sceneName, const Options& options) {
    // Shared rather than local: the completion callback reads these settings long after this call
    // has returned. The options must run before the handle is made, because its constructor takes
    // manualActivation.
    auto settings = std::make_shared<SceneLoadSettings>();
    if (options) options(*settings);
    if (!IsPlaying()) {
        LoadScene_Editor(sceneName);
        return nullptr;
    }
    auto handle = std::make_shared<SingleSceneLoadHandle>(settings->manualActivation);
    LoadScene_Runtime(sceneName, settings, handle);
    return handle;
}

std::shared_ptr<GroupSceneLoadHandle> SceneHandler::LoadGroup(const Options& options,
                                                              const std::vector<std::string>& scenes) {
    auto settings = std::make_shared<SceneLoadSettings>();
    if (options) options(*settings);
    if (!IsPlaying()) {
        for (const std::string& name : scenes) LoadScene_Editor(name);
        return nullptr;
    }
    auto handle = std::make_shared<GroupSceneLoadHandle>(settings->manualActivation);
    // Each scene adds its own operation and watch task to the one handle, and every watch waits
    // for the whole group. With progress 0.9, 0.9 and 0.4, the first two scenes stay held until
    // the third reaches 0.9. Since the settings are shared too, onLoadComplete runs once for each
    // scene that loads, not once for the group.
    for (const std::string& name : scenes) LoadScene_Runtime(name, settings, handle);
    return handle;
}

void SceneHandler::LoadScene_Runtime(const std::string& sceneName, const std::shared_ptr<SceneLoadSettings>& settings,
                                     const std::shared_ptr<SceneLoadHandle>& handle) {
    // Returns before the event and the operation, so a skipped load raises nothing and leaves the
    // handle as it was. Only a fully loaded scene counts: a second request made while the first is
    // still loading starts another load.
    if (!settings->allowDuplicates && IsSceneLoaded(sceneName, false, true)) return;
    SceneHandler* self = Instance();
    if (self) self->OnLoadingStarted.Invoke(sceneName);
    // Needs a running loader; both callers have tested IsPlaying() before coming here.
    SceneOperationPtr op = Loader()->LoadSceneAsync(sceneName, settings->loadMode);
    op->completed.Add(KeyOf(*op, kLoadComplete), [settings, sceneName](platform::SceneOperation& done) {
        if (done.failed()) return;  // the platform logged why; nothing was loaded
        if (settings->markActive) MarkSceneActiveByName(sceneName);
        if (settings->onLoadComplete) settings->onLoadComplete();
    });
    if (!self) {
        // Without the singleton no task can hold the load: it activates on its own.
        LogError("SceneHandler: no instance to watch the load of " + sceneName + "; it is not held");
        handle->AddOperation(op);
        return;
    }
    // The operation must be in the list and in the handle before the watch starts, because the
    // watch acts only on operations the handle already has.
    operationList().push_back(op);
    handle->AddOperation(op);
    self->StartTask(WatchLoad(handle, op, sceneName, settings->manualActivation));
}

// Parameters are taken by value so that they live in the coroutine frame across the waits; the
// condition below refers to that copy of the handle.
FrameTask SceneHandler::WatchLoad(std::shared_ptr<SceneLoadHandle> handle, SceneOperationPtr op, std::string sceneName,
                                  bool manualActivation) {
    // Holds the load at the ready point; otherwise the platform could switch the scene on before
    // the rest of its group is ready or Activate() is called.
    handle->SetActivation(false);
    co_await platform::WaitUntilTrue{[&handle, manualActivation] {
        return handle->IsReady() && (!manualActivation || handle->GetCancellationToken().IsCancellationRequested());
    }};
    // Releases all of the handle's operations, so the first watch of a group to get here switches
    // on every scene of the group in that frame.
    handle->SetActivation(true);
    auto& list = operationList();
    // The entry may already be gone if the list was cleared when handlers changed.
    if (auto it = std::find(list.begin(), list.end(), op); it != list.end()) list.erase(it);
    // With two loads tracked, the first watch to end still finds one entry and stays silent; the
    // second raises the event with its own scene name.
    if (list.empty())
        if (SceneHandler* self = Instance()) self->OnLoadingFinished.Invoke(sceneName);
}

void SceneHandler::ReleaseAllOperations() {
    // Sets the platform flag only. Handle latches stay as they are, so entries remain listed until
    // their watch tasks end.
    for (const SceneOperationPtr& op : operationList()) AsyncOperationExtensions::AllowActivation(op);
}

// ---- unloading and replacing ----

bool SceneHandler::UnloadScene(const std::string& sceneName, SceneOperationPtr& op, bool includeSimilar,
                               Callback onUnload) {
    op = nullptr;
    Ref<Scene> scene;
    // When nothing matches, TryGetScene runs onUnload and answers false, so the other overload is
    // not reached and cannot run it a second time.
    if (TryGetScene(sceneName, scene, includeSimilar, true, onUnload))
        return UnloadScene(scene, op, includeSimilar, std::move(onUnload));
    return false;
}

bool SceneHandler::UnloadScene(const Ref<Scene>& scene, SceneOperationPtr& op, bool includeSimilar,
                               Callback onUnload) {
    op = nullptr;
    // The empty scene value has no name and counts as not loaded.
    if (!scene || !IsSceneLoaded(scene->name(), includeSimilar, true)) {
        if (onUnload) onUnload();
        return false;
    }
    if (!IsPlaying()) {
        UnloadScene_Editor(scene);
        if (onUnload) onUnload();
        return true;
    }
    // A refused unload gives an empty op but still returns true, so callers must test op as well
    // as the result, as ReplaceRoutine does.
    op = Loader()->UnloadSceneAsync(*scene);
    if (op && onUnload)
        op->completed.Add(KeyOf(*op, kUnloadComplete), [onUnload](platform::SceneOperation& done) {
            if (!done.failed()) onUnload();
        });
    return true;
}

void SceneHandler::ReplaceScene(const Ref<Scene>& toReplace, const std::string& replaceWith, Callback onComplete,
                                Options options) {
    SceneHandler* self = Instance();
    if (!self) {
        LogError("SceneHandler: no instance to run the replace of " + replaceWith);
        return;
    }
    self->StartTask(ReplaceRoutine(toReplace, replaceWith, std::move(onComplete), std::move(options)));
}

void SceneHandler::ReplaceWithSameScene(const Ref<Scene>& toReplace, Callback onComplete, Options options) {
    // An empty scene gives an empty name, but during play the routine stops at its unload step and
    // never tries to load that name.
    const std::string name = toReplace ? toReplace->name() : std::string();
    ReplaceScene(toReplace, name, std::move(onComplete), std::move(options));
}

FrameTask SceneHandler::ReplaceRoutine(Ref<Scene> toReplace, std::string replaceWith, Callback onComplete,
                                       Options options) {
    if (!IsPlaying()) {
        if (onComplete) onComplete();
        co_return;
    }
    SceneOperationPtr unload;
    if (!UnloadScene(toReplace, unload, true, {})) {
        Log("Replace Scene ignored. (Scene to replace does not exists or not loaded)");
        co_return;
    }
    if (!unload) {
        Log("Replace Scene ignored. (Could not unload scene. Probably it is the only one left loaded)");
        co_return;
    }
    // The caller's options run first so that these two values win. Without allowDuplicates,
    // reloading the scene under its own name would be skipped as already loaded. Without
    // manualActivation, the watch task would switch the copy on as soon as it was ready, while the
    // old scene is still there.
    std::shared_ptr<SingleSceneLoadHandle> load = LoadSingle(replaceWith, [&options](SceneLoadSettings& s) {
        if (options) options(s);
        s.allowDuplicates = true;
        s.manualActivation = true;
    });
    const SceneOperationPtr loadOp = load ? load->operation() : nullptr;
    if (!loadOp) {
        if (SceneLoader* loader = Loader()) loader->Cancel(*unload);
        co_return;
    }
    if (onComplete)
        loadOp->completed.Add(KeyOf(*loadOp, kReplaceComplete), [onComplete](platform::SceneOperation& done) {
            if (!done.failed()) onComplete();
        });
    // Both sides are held before the first wait, so the old scene stays in place for as long as
    // the copy is being read.
    unload->allowSceneActivation = false;
    load->SetActivation(false);
    co_await platform::WaitUntilTrue{[&load] { return load->IsReady(); }};
    if (loadOp->failed()) {
        // The copy cannot be read: keep the scene it was meant to replace.
        if (SceneLoader* loader = Loader()) loader->Cancel(*unload);
        LogError("SceneHandler: " + replaceWith + ": the new copy could not be loaded; the scene stays");
        // Only this routine holds the handle's latch. Without releasing it the watch task would
        // never end, its entry would stay listed and OnLoadingFinished could not be raised again.
        load->SetActivation(true);
        load->Activate();
        co_return;
    }
    // The old scene is let go first, and the copy is released only once the unload reports 0.9.
    unload->allowSceneActivation = true;
    co_await platform::WaitUntilTrue{[&unload] { return unload->progress() >= 0.9f; }};
    // The flag releases the copy in this frame, without waiting for the watch task's next check;
    // Activate() then lets that task finish and drop its entry.
    load->SetActivation(true);
    load->Activate();
}

// The editor's loads outside play; the game never runs outside play.
void SceneHandler::LoadScene_Editor(const std::string&) {}
void SceneHandler::UnloadScene_Editor(const Ref<Scene>&) {}
