#include "app/engine_systems.h"

#include <iostream>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include "game/autoplay/bot_input.h"
#include "platform/app/application.h"
#include "platform/app/browser.h"
#include "platform/app/lifecycle_system.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_recorder.h"
#include "platform/input/input_system.h"
#include "platform/input/replay_file.h"
#include "platform/input/sdl_input.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/gl_device.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_asset.h"
#include "platform/render/window.h"
#include "platform/tween/tween_system.h"

using namespace platform;

namespace {
// The window opened before the run starts; handed to the render system of the run.
std::unique_ptr<Window> g_window;

// The window and the render system drawing into it, torn down in that order: the device's
// graphics objects need the window's context.
struct RenderBundle {
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> system;
    ~RenderBundle() {
        system.reset();
        window.reset();
    }
};

// Sends what is written to stderr (file descriptor 2) to /dev/null while it lives.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (m_saved >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

}  // namespace

bool OpenGameWindow(const AppOptions& options) {
    if (g_window) return true;
    WindowSettings settings;
    settings.width = options.windowWidth;
    settings.height = options.windowHeight;
    settings.title = "Shuriken Chef";
    if (options.offscreen) settings.videoDriver = "offscreen";
    g_window = Window::Create(settings);
    return g_window != nullptr;
}

void RegisterContentImporters(World& world, AssetDatabase& db) {
    db.RegisterImporter(".wav", AudioClipImporter(world));
    db.RegisterImporter(".png", &ImportTexture);
}

bool FinishRun(World& world) {
    bool ok = true;
    // A recording that was asked for and is incomplete fails the run like a lost screenshot.
    const Application* app = Application::Current();
    if (app && !app->options().recordInput.empty()) {
        const InputSystem* input = world.FindSystem<InputSystem>();
        InputRecorder* recorder = input ? input->SourceAs<InputRecorder>() : nullptr;
        if (!recorder || !recorder->Finish()) {
            std::cerr << "shuriken-chef: the input record " << app->options().recordInput
                      << " was not written completely (see the log above)\n";
            ok = false;
        }
    }
    RenderSystem* render = world.FindSystem<RenderSystem>();
    if (!render) return ok;
    for (const RenderSystem::ScreenshotRequest& shot : render->screenshots()) {
        if (shot.written) continue;
        std::cerr << "shuriken-chef: the screenshot " << shot.path << " was not written ("
                  << (render->framesRendered() <= shot.frame
                          ? "the run ended after " + std::to_string(render->framesRendered()) + " frames"
                          : std::string("see the log above"))
                  << ")\n";
        ok = false;
    }
    return ok;
}

bool CreateEngineSystems(World& world, const AppOptions& options, std::vector<std::shared_ptr<void>>& keep) {
    // A replay that was asked for and cannot be used fails the start before anything opens.
    std::unique_ptr<ScriptedInput> replay;
    if (!options.input.empty()) {
        ReplayParseResult read = ReadReplay(options.input);
        if (!read.ok()) {
            std::cerr << "shuriken-chef: cannot start: " << read.error << "\n";
            return false;
        }
        replay = std::make_unique<ScriptedInput>(std::move(read.events));
    }

    // The settings store of this run, installed for the framework while the systems live.
    std::shared_ptr<PrefsStore> prefs(PrefsStore::Open(ResolveDataDirectory(options.dataDir)).release(),
                                      [](PrefsStore* store) {
                                          PrefsStore* installed = SetPrefs(nullptr);
                                          if (installed != store) SetPrefs(installed);
                                          delete store;
                                      });
    SetPrefs(prefs.get());
    InstallBrowserStorage(*prefs);
    keep.push_back(prefs);

    keep.push_back(std::make_shared<PhysicsWorld>(world));

    std::unique_ptr<Window> window;
    if (!options.headless) {
        if (!g_window) OpenGameWindow(options);
        window = std::move(g_window);
    }
    // The display's own rate paces the loop when vsync cannot (60 when it is not known).
    SDL_DisplayMode mode{};
    if (window && SDL_GetWindowDisplayMode(window->handle(), &mode) == 0 && mode.refresh_rate > 0)
        world.clock().SetDisplayRefreshRate(mode.refresh_rate);

    // Input: a replay file, else the live pointer in a window; nothing when headless.
    // (A system leaves its world when destroyed, so either may go first.)
    auto input = std::make_shared<InputSystem>();
    std::unique_ptr<InputSource> source = std::move(replay);
    auto lifecycle = std::make_shared<LifecycleSystem>(world, *input);
    if (!source && !options.headless) {
        std::unique_ptr<SdlInput> live = SdlInput::Create();
        if (live) {
            LifecycleSystem* events = lifecycle.get();
            live->SetEventObserver([events](const SDL_Event& e) { events->HandleEvent(e); });
        }
        source = std::move(live);
    }
    // The bot owns the pointer; in a window the live keys and the close still count.
    if (options.Flag("--autoplay")) source = std::make_unique<BotInput>(std::move(source));
    if (source && !options.recordInput.empty()) source = InputRecorder::Wrap(std::move(source), options.recordInput);
    input->SetSource(std::move(source));
    input->SetScreenSize(window ? window->Size() : glm::ivec2(options.windowWidth, options.windowHeight));
    world.AddSystem(input.get(), -50);
    keep.push_back(input);
    keep.push_back(lifecycle);

    // Rendering: OpenGL in the window; the null device (no graphics calls) when headless.
    auto render = std::make_shared<RenderBundle>();
    std::unique_ptr<GraphicsDevice> device;
    if (window) {
        device = CreateGlDevice(*window);
        if (!device) LogErr("app: the window has no usable OpenGL context; drawing nothing (see the error above)");
    }
    if (!device) device = CreateNullDevice({options.windowWidth, options.windowHeight});
    render->system = std::make_unique<RenderSystem>(world, std::move(device), window.get(), WindowSettings{}.vsync);
    render->window = std::move(window);
    if (!options.screenshot.empty()) {
        if (options.screenshotFrames.empty())
            render->system->RequestScreenshot(options.screenshot, options.frames > 0 ? options.frames - 1 : 0);
        for (long long frame : options.screenshotFrames)
            render->system->RequestScreenshot(options.ScreenshotFile(frame), frame);
    }
    keep.push_back(render);

    keep.push_back(std::make_shared<TweenSystem>(world, options.seed));

    AudioDeviceOptions audio;
    audio.backend = (options.headless || options.mute) ? AudioBackendKind::Headless : AudioBackendKind::Auto;
    std::unique_ptr<AudioDevice> sound;
    if (audio.backend == AudioBackendKind::Headless) {
        sound = OpenAudioDevice(audio);
    } else {
        // The sound libraries print a screenful when no device exists; say it in one line.
        {
            QuietStderr quiet;
            sound = OpenAudioDevice(audio);
        }
        const char* chosen = std::getenv("SDL_AUDIODRIVER");
        if (sound->IsHeadless() && !(chosen && std::string_view(chosen) == "dummy"))
            LogWarn("audio: no sound device; the game runs silent (choose a driver with SDL_AUDIODRIVER, for example "
                    "pulseaudio, pipewire or alsa, or pass --mute)");
    }
    keep.push_back(std::make_shared<AudioSystem>(world, std::move(sound)));
    return true;
}
