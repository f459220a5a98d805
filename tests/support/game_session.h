#pragma once
// GameSession: the whole game booted in-process on the real content, headless, the way
// `shuriken-chef --headless` runs it (same start-up phases, scenes and engine systems), with a
// scripted pointer instead of a replay file and an in-memory settings store (or a file one). Tests, the bot
// and benchmarks drive it frame by frame and look inside.
//     testsupport::GameSession game;
//     game.Frames(2);
//     game.gameManager()->StartGame();
//     game.pointer().Press(360, 400);
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/asset_database.h"
#include "platform/content/scene_loader.h"
#include "platform/input/scripted_input.h"
#include "platform/scene/world.h"

class GameManager;
class PlayerController;
class CharacterVisuals;
class CameraController;

namespace platform {
class PrefsStore;
class InputSystem;
class PhysicsWorld;
class RenderSystem;
class Window;
}  // namespace platform

namespace testsupport {

struct GameSessionOptions {
    std::uint64_t seed = 1;
    double frameSeconds = 1.0 / 60.0;
    std::string content;  // empty: the checkout's content (SC_CONTENT_DIR)
    // Draws through GL into this window (it must outlive the session); null: the null device.
    platform::Window* window = nullptr;
    // Screen of the null device and the pointer (a window gives its own size).
    int screenWidth = 720, screenHeight = 1280;
    // Keeps the settings in a store file in this folder, as the game does; empty: in memory.
    std::string dataDir;
};

class GameSession {
public:
    explicit GameSession(GameSessionOptions options = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Started without errors (content loaded, first scene up).
    [[nodiscard]] bool ok() const { return m_ok; }
    void Frames(int count);
    // Runs frames until `done` holds or `limit` frames have run; answers whether it held.
    template <class Pred>
    bool FramesUntil(Pred done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    [[nodiscard]] platform::World& world() { return *m_world; }
    [[nodiscard]] platform::ScriptedInput& pointer() { return *m_pointer; }
    [[nodiscard]] platform::InputSystem& input() { return *m_input; }
    [[nodiscard]] platform::PhysicsWorld& physics() { return *m_physics; }
    [[nodiscard]] platform::PrefsStore& prefs() { return *m_prefs; }
    [[nodiscard]] platform::RenderSystem& render() { return *m_render; }

    // The registered services (null when absent).
    [[nodiscard]] GameManager* gameManager() const;
    [[nodiscard]] PlayerController* player() const;
    [[nodiscard]] CameraController* camera() const;
    [[nodiscard]] CharacterVisuals* chef() const;

    // Frames until the gameplay scene's GameManager has started (Intro), then StartGame.
    bool StartPlaying(int limit = 30);

private:
    GameSessionOptions m_options;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    platform::PrefsStore* m_previousPrefs = nullptr;
    std::unique_ptr<platform::World> m_world;
    std::unique_ptr<platform::AssetDatabase> m_assets;
    std::unique_ptr<platform::SceneLoader> m_loader;
    std::vector<std::shared_ptr<void>> m_systems;
    platform::InputSystem* m_input = nullptr;
    platform::ScriptedInput* m_pointer = nullptr;
    platform::PhysicsWorld* m_physics = nullptr;
    platform::RenderSystem* m_render = nullptr;
    bool m_ok = false;
};

// The checkout's content folder.
[[nodiscard]] std::string CheckoutContentDir();

}  // namespace testsupport
