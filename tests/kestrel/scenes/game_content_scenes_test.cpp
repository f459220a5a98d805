// The game's own content: the scene names of the handler configuration and the scene
// definition agree with the manifest, so start-up and restart find the scenes they name.
#include <gtest/gtest.h>

#include "framework/core/config_handler.h"
#include "game/scenes/scene_definition.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

class GameContentScenes : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        loader.reset();
        assets = std::make_unique<AssetDatabase>(SC_CONTENT_DIR);
        assets->AttachTo(*world);
        loader = std::make_unique<SceneLoader>(*world, *assets);
        ConfigHandler::InitializeOnLoadMethod();
    }
    void TearDown() override {
        ConfigHandler::InitializeOnLoadMethod();
        WorldFixture::TearDown();
    }
};

TEST_F(GameContentScenes, ConfiguredScenesAreInTheManifestAndLookupsCannotMistakeThem) {
    ASSERT_TRUE(loader->LoadManifest());
    SceneHandlerConfig* config = SceneHandler::Config();
    ASSERT_NE(config, nullptr);
    auto* definition = dynamic_cast<SceneDefinition*>(config->definition.get());
    ASSERT_NE(definition, nullptr) << "SceneHandlerConfig.definition is not a SceneDefinition";

    // The app starts on the manifest's first scene: it must be the boot scene, or start-up
    // would load the boot scene a second time.
    EXPECT_EQ(loader->BuildIndexOf(config->bootScene), 0) << config->bootScene;
    const std::vector<std::string> named = {config->bootScene, definition->gameplayScene, definition->uiScene};
    for (const std::string& name : named) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(loader->BuildIndexOf(name), -1) << name << " is not in content/manifest.json";
    }
    EXPECT_NE(named[0], named[1]);
    EXPECT_NE(named[1], named[2]);
    EXPECT_NE(named[0], named[2]);

    // Restart and the interface reload look their scene up by contained name: no other scene
    // of the manifest may contain it.
    for (const std::string& path : loader->manifestScenes()) {
        const std::string file = std::filesystem::path(path).filename().string();
        const std::string scene = file.substr(0, file.find(".scene.json"));
        for (const std::string& searched : {definition->gameplayScene, definition->uiScene, config->bootScene})
            if (scene != searched) {
                EXPECT_EQ(scene.find(searched), std::string::npos) << scene << " contains " << searched;
            }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
