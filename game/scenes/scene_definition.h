#pragma once
// SceneDefinition: the game's three scenes (boot, gameplay, interface). At start the boot
// scene is ensured by a blocking load and the gameplay and interface scenes are loaded
// asynchronously, the gameplay scene becoming active; a restart replaces only the gameplay
// scene by a fresh copy, while the interface, the boot scene and the singletons stay.
#include <string>

#include "framework/scenes/scene_handler.h"

class SceneDefinition : public BaseSceneHandlerDefinition {
    KESTREL_CLASS(SceneDefinition, BaseSceneHandlerDefinition)
public:
    static void Reflect(TypeBuilder<SceneDefinition>& t) {
        t.field("reloadGameplayOnStartup", &SceneDefinition::reloadGameplayOnStartup);
        t.field("gameplayScene", &SceneDefinition::gameplayScene).marker(SceneAttribute{});
        t.field("uiScene", &SceneDefinition::uiScene).marker(SceneAttribute{});
        t.method("ToggleUiScene", &SceneDefinition::ToggleUiScene);
        t.method("ToggleBootLoaderScene", &SceneDefinition::ToggleBootLoaderScene);
        t.method("RestartGame", &SceneDefinition::RestartGame);
    }

    // Ensures the boot scene, then starts the gameplay and interface loads that are missing.
    void InitializeSceneHandler() override;
    void OnGameStarted() override;
    // Replaces the gameplay scene by a fresh copy that becomes active (loads it when absent).
    void RestartGame() override;
    void LoadDefaultScenes(bool ignoreUIScene) override;

    // Unloads the interface scene when it is loaded, else (re)loads it.
    void ToggleUiScene();
    // Unloads the boot scene when it is loaded, else loads it asynchronously.
    void ToggleBootLoaderScene();
    [[nodiscard]] std::string GetScene_Gameplay() const { return gameplayScene; }

    // At start, also replace a gameplay scene that is already fully loaded.
    bool reloadGameplayOnStartup = false;
    std::string gameplayScene;
    std::string uiScene;

protected:
    void ReloadScene_Gameplay();
    void ReloadScene_Ui();

private:
    // The boot scene, loaded additively and at once, outside the scene handler's tracking.
    void BlockLoadBootMaster();
    static std::string BootScene();
};
