#pragma once
// The whole game in this process, headless: the game's own content, the boot as the app
// runs it (persistent singletons, then the first scene of the manifest, whose scene handler
// loads the gameplay and interface scenes), an in-memory settings store, scripted input on
// a 720x1280 screen, tweens and headless audio.
#include <memory>
#include <string>

#include "framework/core/config_handler.h"
#include "framework/core/persistent_behaviour.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/texture_asset.h"
#include "platform/tween/tween_system.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_system.h"
#include "tests/support/ui_query.h"
#include "tests/support/world_fixture.h"

namespace uitest {

class GameRun : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        store = platform::PrefsStore::InMemory();
        previousPrefs = platform::SetPrefs(store.get());
        loader.reset();
        assets = std::make_unique<platform::AssetDatabase>(SC_CONTENT_DIR);
        assets->AttachTo(*world);
        assets->RegisterImporter(".wav", platform::AudioClipImporter(*world));
        assets->RegisterImporter(".png", &platform::ImportTexture);
        loader = std::make_unique<platform::SceneLoader>(*world, *assets);
        ConfigHandler::InitializeOnLoadMethod();
        input = std::make_unique<platform::InputSystem>(std::make_unique<platform::ScriptedInput>());
        input->SetScreenSize(kScreen);
        world->AddSystem(input.get(), -50);
        tweens = std::make_unique<platform::TweenSystem>(*world);
        platform::AudioDeviceOptions audioOptions;
        audioOptions.backend = platform::AudioBackendKind::Headless;
        audio = std::make_unique<platform::AudioSystem>(*world, std::make_unique<platform::HeadlessAudioDevice>(audioOptions));
    }
    void TearDown() override {
        world->DestroyAllObjects();
        audio.reset();
        tweens.reset();
        world->RemoveSystem(input.get());
        input.reset();
        ConfigHandler::InitializeOnLoadMethod();
        WorldFixture::TearDown();
        platform::SetPrefs(previousPrefs);
        store.reset();
    }

    // Boots as the app does and runs frames until the interface scene is in.
    void Boot() {
        ASSERT_TRUE(loader->LoadManifest());
        PersistentBehaviourSetup::CreatePersistentScripts();
        const std::string first = loader->manifestScenes().front();
        const std::string file = std::filesystem::path(first).filename().string();
        ASSERT_NE(loader->LoadScene(file.substr(0, file.find(".scene.json"))), nullptr);
        for (int i = 0; i < 120 && !world->FindScene("Interface"); ++i) RunFrames(1);
        ASSERT_NE(world->FindScene("Interface"), nullptr) << "the interface scene did not load";
        RunFrames(2);
    }

    platform::ScriptedInput& driver() { return *input->SourceAs<platform::ScriptedInput>(); }

    // The object at `path` ("Canvas/Intro/Upgrades/...") of the interface scene, or null.
    SceneObject* Find(const std::string& path) const { return testsupport::FindInScene(*world, "Interface", path); }
    // Centre of an object's rect on screen, pixels.
    glm::vec2 ScreenCentre(const SceneObject& o) { return testsupport::ScreenCentre(*world, o, kScreen); }
    // A tap at `p`: down, and up two frames later.
    void Tap(glm::vec2 p) {
        driver().Press(p.x, p.y);
        driver().Release(p.x, p.y, 2);
        RunFrames(4);
    }

    static constexpr glm::ivec2 kScreen{720, 1280};
    std::unique_ptr<platform::PrefsStore> store;
    platform::PrefsStore* previousPrefs = nullptr;
    std::unique_ptr<platform::InputSystem> input;
    std::unique_ptr<platform::TweenSystem> tweens;
    std::unique_ptr<platform::AudioSystem> audio;
};

}  // namespace uitest
