/*
 * Loads, replaces and toggles the game's scenes through SceneHandler. A reload has two paths: a
 * gameplay scene that is found is replaced by itself, and otherwise an unload request carries the
 * load as its completion callback. Only the boot scene can bypass the handler, when it has to be
 * present before the others are requested.
 */
#include "game/scenes/scene_definition.h"

namespace {
bool IsLoaded(const std::string& name) { return SceneHandler::IsSceneLoaded(name, false, true); }

// Passed to the gameplay loads only, so loading the interface does not request the active scene.
void MarkActive(SceneLoadSettings& s) { s.markActive = true; }
}  // namespace

std::string SceneDefinition::BootScene() {
    SceneHandlerConfig* config = SceneHandler::Config();
    return config ? config->bootScene : std::string();
}

void SceneDefinition::InitializeSceneHandler() {
    // The boot scene comes first because its load blocks, so it is requested before the
    // asynchronous ones.
    if (!IsLoaded(BootScene())) BlockLoadBootMaster();
    if (!IsLoaded(gameplayScene)) ReloadScene_Gameplay();
    if (!IsLoaded(uiScene)) ReloadScene_Ui();
}

void SceneDefinition::OnGameStarted() {
    if (reloadGameplayOnStartup) ReloadScene_Gameplay();
    if (!IsLoaded(uiScene)) ReloadScene_Ui();
}

void SceneDefinition::RestartGame() { ReloadScene_Gameplay(); }

void SceneDefinition::LoadDefaultScenes(bool ignoreUIScene) {
    RestartGame();
    if (!ignoreUIScene) ToggleUiScene();
}

void SceneDefinition::ReloadScene_Gameplay() {
    Ref<Scene> present;
    if (SceneHandler::TryGetScene(gameplayScene, present, true, false)) {
        SceneHandler::ReplaceWithSameScene(present, {}, &MarkActive);
        return;
    }
    // Nothing matches, so the unload's lookup runs the load at once.
    SceneOperationPtr unload;
    // The name is copied into the callback, which then does not depend on this object or on later
    // edits of the field.
    const std::string name = gameplayScene;
    SceneHandler::UnloadScene(gameplayScene, unload, false, [name] { SceneHandler::LoadSingle(name, &MarkActive); });
}

void SceneDefinition::ReloadScene_Ui() {
    SceneOperationPtr unload;
    const std::string name = uiScene;
    // The load hangs on the unload's completion, so the old interface goes before the new one is
    // requested.
    SceneHandler::UnloadScene(uiScene, unload, true, [name] { SceneHandler::LoadSingle(name); });
}

void SceneDefinition::ToggleUiScene() {
    SceneOperationPtr unload;
    if (IsLoaded(uiScene))
        SceneHandler::UnloadScene(uiScene, unload, true);
    else
        ReloadScene_Ui();
}

void SceneDefinition::ToggleBootLoaderScene() {
    const std::string boot = BootScene();
    SceneOperationPtr unload;
    if (IsLoaded(boot))
        SceneHandler::UnloadScene(boot, unload, true);
    else
        SceneHandler::LoadSingle(boot);
}

void SceneDefinition::BlockLoadBootMaster() {
    const std::string boot = BootScene();
    platform::World* world = platform::World::Default();
    platform::SceneLoader* loader = world ? world->FindSystem<platform::SceneLoader>() : nullptr;
    // Without a configured boot scene or a scene loader this does nothing and reports nothing.
    if (boot.empty() || !loader) return;
    loader->LoadScene(boot, platform::LoadSceneMode::Additive);
}
