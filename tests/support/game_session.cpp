/*
 * Boots the game inside the calling process and steps it by hand. The constructor installs the
 * settings store and default world, builds the engine systems on that world, then runs the
 * start-up phases around loading the manifest's first scene. Frames advances everything by a fixed
 * step, and the accessors reach the running services. The random seed, game report, settings store
 * and default world are process-wide, so sessions alive at the same time would disturb each other.
 */
#include "tests/support/game_session.h"

#include <cstdlib>
#include <filesystem>

#include "game/camera/camera_controller.h"
#include "game/character/character_visuals.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/game_module.h"
#include "game/player/player_controller.h"
#include "platform/app/startup.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/input/input_system.h"
#include "platform/math/random.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/gl_device.h"
#include "platform/render/graphics_device.h"
#include "platform/render/window.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_asset.h"
#include "platform/tween/tween_system.h"

namespace testsupport {

// The environment variable wins over the compiled-in folder; the last resort is relative to the
// working directory.
std::string CheckoutContentDir() {
    if (const char* dir = std::getenv("SC_CONTENT_DIR")) return dir;
#ifdef SC_CONTENT_DIR
    return SC_CONTENT_DIR;
#else
    return "content";
#endif
}

// A failed load returns early and leaves ok() false, but the world and systems are already built
// by then, so the accessors and the destructor still work.
GameSession::GameSession(GameSessionOptions options) : m_options(std::move(options)) {
    using namespace platform;
    // Seeded before any start-up code runs, so that random draws made there repeat for the same
    // seed.
    Random::Seed(m_options.seed);
    GameReport::Reset();
    RegisterGameModules();
    RunStartupPhase(StartupPhase::BeforeSplashScreen);

    m_prefs = m_options.dataDir.empty() ? PrefsStore::InMemory() : PrefsStore::Open(m_options.dataDir);
    // The store being replaced is remembered so the destructor can put it back.
    m_previousPrefs = SetPrefs(m_prefs.get());
    m_world = std::make_unique<World>();
    m_world->clock().SetDisplayRefreshRate(60);
    World::SetDefault(m_world.get());
    m_assets = std::make_unique<AssetDatabase>(m_options.content.empty() ? CheckoutContentDir()
                                                                         : m_options.content);
    m_assets->AttachTo(*m_world);
    m_assets->RegisterImporter(".wav", AudioClipImporter(*m_world));
    m_assets->RegisterImporter(".png", &ImportTexture);
    m_loader = std::make_unique<SceneLoader>(*m_world, *m_assets);

    auto physics = std::make_shared<PhysicsWorld>(*m_world);
    // m_systems holds its entries as shared_ptr<void>, which keeps them alive and still destroys
    // them as their real type. The typed pointer has to be taken here, before the type is lost.
    m_physics = physics.get();
    m_systems.push_back(physics);
    auto scripted = std::make_unique<ScriptedInput>();
    // Taken before the move below, which leaves `scripted` null.
    m_pointer = scripted.get();
    auto input = std::make_shared<InputSystem>(std::move(scripted));
    m_input = input.get();
    // InputSystem is not given the world when constructed, unlike the other systems here, so it is
    // added by hand.
    m_world->AddSystem(input.get(), -50);
    m_systems.push_back(input);
    const glm::ivec2 screen = m_options.window ? m_options.window->Size()
                                               : glm::ivec2(m_options.screenWidth, m_options.screenHeight);
    input->SetScreenSize(screen);
    auto render = m_options.window
                      ? std::make_shared<RenderSystem>(*m_world, CreateGlDevice(*m_options.window),
                                                       m_options.window)
                      : std::make_shared<RenderSystem>(*m_world, CreateNullDevice(screen));
    m_render = render.get();
    m_systems.push_back(render);
    m_systems.push_back(std::make_shared<TweenSystem>(*m_world, m_options.seed));
    AudioDeviceOptions audio;
    // Audio stays headless even when the session draws into a window.
    audio.backend = AudioBackendKind::Headless;
    m_systems.push_back(
        std::make_shared<AudioSystem>(*m_world, std::make_unique<HeadlessAudioDevice>(audio)));

    if (!m_loader->LoadManifest() || m_loader->manifestScenes().empty()) return;
    RunStartupPhase(StartupPhase::BeforeSceneLoad);
    const std::string first =
        std::filesystem::path(m_loader->manifestScenes().front()).filename().string();
    // Scenes load by bare name: "scenes/Main.scene.json" is first cut to its file name, then to
    // "Main". A name without the suffix is used whole.
    if (!m_loader->LoadScene(first.substr(0, first.find(".scene.json")), LoadSceneMode::Single))
        return;
    RunStartupPhase(StartupPhase::AfterSceneLoad);
    m_ok = true;
}

// Quitting is broadcast while objects and systems still exist, and the objects go before the
// systems. Systems, loader and assets are released before the world, because systems and loader
// were built with references to it. The previous settings store is reinstated before this
// session's is destroyed.
GameSession::~GameSession() {
    m_world->BroadcastAppQuitting();
    m_world->DestroyAllObjects();
    m_systems.clear();
    m_loader.reset();
    m_assets.reset();
    // Cleared only if it is still this world, so a default installed later by someone else is
    // kept.
    if (platform::World::Default() == m_world.get()) platform::World::SetDefault(nullptr);
    m_world.reset();
    platform::SetPrefs(m_previousPrefs);
    m_prefs.reset();
}

void GameSession::Frames(int count) {
    for (int i = 0; i < count; ++i) m_world->RunFrame(m_options.frameSeconds);
}

GameManager* GameSession::gameManager() const {
    return GameManager::Acquire();
}
PlayerController* GameSession::player() const {
    return PlayerController::Acquire();
}
CameraController* GameSession::camera() const {
    return CameraController::Acquire();
}
// Reached through the player, so null when either the player or its visuals are missing.
CharacterVisuals* GameSession::chef() const {
    PlayerController* p = player();
    return p ? p->visuals.get() : nullptr;
}

// A non-empty level name is the sign that the GameManager has started. The manager is looked up
// again on every check, as it may not exist in the first frames. On a timeout StartGame is not
// called.
bool GameSession::StartPlaying(int limit) {
    // The GameManager starts (and builds its pools) in the frame after its scene activates.
    const bool started = FramesUntil(
        [this] {
            GameManager* gm = gameManager();
            return gm && gm->LevelName().size() > 0;
        },
        limit);
    if (!started) return false;
    // Not null here: the check above has just held and no frame has run since.
    gameManager()->StartGame();
    return true;
}

}  // namespace testsupport
