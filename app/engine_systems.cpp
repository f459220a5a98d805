#include "app/engine_systems.h"

#include <iostream>

#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_recorder.h"
#include "platform/input/input_system.h"
#include "platform/input/replay_file.h"
#include "platform/input/sdl_input.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"
#include "platform/tween/tween_system.h"

using namespace platform;

void CreateEngineSystems(World& world, const AppOptions& options, std::vector<std::shared_ptr<void>>& keep) {
    if (AssetDatabase* db = AssetDatabase::Current()) db->RegisterImporter(".wav", &ImportAudioClip);

    // The settings store of this run, installed for the framework while the systems live.
    std::shared_ptr<PrefsStore> prefs(PrefsStore::Open(ResolveDataDirectory(options.dataDir)).release(),
                                      [](PrefsStore* store) {
                                          PrefsStore* installed = SetPrefs(nullptr);
                                          if (installed != store) SetPrefs(installed);
                                          delete store;
                                      });
    SetPrefs(prefs.get());
    keep.push_back(prefs);

    keep.push_back(std::make_shared<PhysicsWorld>(world));

    // Input: a replay file, else the live pointer in a window; nothing when headless.
    auto input = std::make_shared<InputSystem>();
    std::unique_ptr<InputSource> source;
    if (!options.input.empty()) {
        source = LoadReplay(options.input);
        if (!source) LogWarn("app: the replay " + options.input + " is not used (see the error above)");
    }
    if (!source && !options.headless) source = SdlInput::Create();
    if (source && !options.recordInput.empty()) source = InputRecorder::Wrap(std::move(source), options.recordInput);
    input->SetSource(std::move(source));
    input->SetScreenSize({options.windowWidth, options.windowHeight});
    world.AddSystem(input.get(), -50);
    keep.push_back(input);

    keep.push_back(std::make_shared<TweenSystem>(world, options.seed));

    AudioDeviceOptions audio;
    audio.backend = (options.headless || options.mute) ? AudioBackendKind::Headless : AudioBackendKind::Auto;
    keep.push_back(std::make_shared<AudioSystem>(world, OpenAudioDevice(audio)));
}
