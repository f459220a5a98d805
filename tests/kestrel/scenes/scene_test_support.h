#pragma once
// Shared by the scene tests: small scenes whose objects count their hooks and frames, a
// test singleton with state, and a fixture that runs the scene handler.
#include <string>
#include <vector>

#include "framework/scenes/scene_handler.h"
#include "platform/reflect/module.h"
#include "tests/support/world_fixture.h"

namespace scenetest {

// On every object of the test scenes: counts creations and the frames it has lived.
class SceneLifeProbe : public GameComponent {
    KESTREL_CLASS(SceneLifeProbe, GameComponent)
public:
    static void Reflect(TypeBuilder<SceneLifeProbe>&) {}
    static inline int created = 0;
    void onCreated() override { ++created; }
    void onFrame() override { ++frames; }
    int frames = 0;
};

// A persistent singleton with state of its own.
class SceneTestSingleton : public PersistentBehaviour<SceneTestSingleton> {
    KESTREL_CLASS(SceneTestSingleton, PersistentBehaviour<SceneTestSingleton>)
public:
    static void Reflect(TypeBuilder<SceneTestSingleton>&) {}
    void onFrame() override { ++frames; }
    int frames = 0;
};

inline std::string SceneText(const std::string& root) {
    return R"({"objects": [{"name": ")" + root + R"(", "components": [{"class": "SceneLifeProbe"}]}]})";
}

class SceneFixture : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        platform::ModuleRegistry::Define("Tests.Scenes").Add<SceneLifeProbe, SceneTestSingleton>();
        SceneLifeProbe::created = 0;
        for (const char* name : {"Boot", "Gameplay", "Interface", "Level1", "Level10", "Extra"})
            WriteContent(std::string("Scenes/") + name + ".scene.json", SceneText(std::string("in") + name));
        WriteContent("manifest.json",
                     R"({"scenes": ["Scenes/Boot.scene.json", "Scenes/Gameplay.scene.json", "Scenes/Interface.scene.json"]})");
        ASSERT_TRUE(loader->LoadManifest());
    }

    // The handler's configuration; `definition` is an asset path or empty.
    void WriteConfig(const std::string& definition) {
        const std::string def = definition.empty() ? "null" : R"({"asset": ")" + definition + R"("})";
        WriteContent("Configurations/SceneHandlerConfig.asset.json",
                     R"({"class": "SceneHandlerConfig", "fields": {"bootScene": "Boot", "definition": )" + def + "}}");
    }

    // The scene handler singleton (its start hook runs in the next frame).
    SceneHandler& StartHandler() {
        SceneHandler* h = PersistentBehaviourSetup::CreatePersistentInstance<SceneHandler>();
        return *h;
    }

    std::vector<std::string> SceneNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < loader->sceneCount(); ++i) names.push_back(loader->GetSceneAt(i)->name());
        return names;
    }
    int CountNamed(const std::string& name, bool fullyLoaded = true) const {
        int n = 0;
        for (int i = 0; i < loader->sceneCount(); ++i) {
            const Scene* s = loader->GetSceneAt(i);
            if (s->name() == name && (!fullyLoaded || s->isLoaded())) ++n;
        }
        return n;
    }
    // Runs frames until `done` holds; answers the frames run, or -1 after `limit`.
    template <class Pred>
    int RunUntil(Pred done, int limit = 30) {
        for (int i = 1; i <= limit; ++i) {
            RunFrames(1);
            if (done()) return i;
        }
        return -1;
    }
    std::int64_t Frame() const { return world->clock().frameCount(); }
};

}  // namespace scenetest
