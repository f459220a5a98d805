#pragma once
// A small world for the chef, camera and wall-hit tests: headless audio with the sound
// manager (so the sounds a component plays can be counted), an in-memory settings store,
// the service registry, physics, tweens, and a GameManager whose six pools hold one plain
// particle effect each (the pools' items are what the components under test take and play).
#include <memory>

#include "framework/core/dependency_manager.h"
#include "game/flow/game_manager.h"
#include "platform/particles/particle_system.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"
#include "platform/tween/tween_system.h"
#include "tests/kestrel/audio/sound_test_support.h"

namespace gametest {

class PlayWorld : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        store = platform::PrefsStore::InMemory();
        previousPrefs = platform::SetPrefs(store.get());
        PersistentBehaviourSetup::CreatePersistentInstance<Kestrel::DependencyManager>();
        physics = std::make_unique<platform::PhysicsWorld>(*world);
        tweens = std::make_unique<platform::TweenSystem>(*world);
        StartManager(4);
        effect = std::make_unique<SceneObject>("Effect");
        auto& system = effect->AddComponent<platform::ParticleSystem>();
        system.playOnAwake = false;
        effect->AddComponent<SlicePfxController>();
        level = std::make_unique<SceneObject>("Level");
    }
    void TearDown() override {
        world->DestroyAllObjects();
        tweens.reset();
        physics.reset();
        SoundFixture::TearDown();
        platform::SetPrefs(previousPrefs);
        store.reset();
    }

    // A started GameManager in Intro (time is not frozen: the tests step game time), with
    // `poolSize` items in every pool.
    GameManager& MakeGameManager(int poolSize = 1) {
        SceneObject& o = world->CreateObject("Game Manager");
        o.SetActive(false);
        GameManager& gm = o.AddComponent<GameManager>();
        gm.affectTimeScale = false;
        gm.levels.emplace_back(level.get());
        auto* slice = effect->GetComponent<SlicePfxController>();
        auto* system = effect->GetComponent<platform::ParticleSystem>();
        gm.SlicePfxFactory = ObjectFactory<SlicePfxController>(slice, poolSize);
        gm.ShredSlicePfxFactory = ObjectFactory<SlicePfxController>(slice, poolSize);
        gm.BlendDripPfxFactory = ObjectFactory<SlicePfxController>(slice, poolSize);
        gm.smokePfx = ObjectFactory<platform::ParticleSystem>(system, poolSize);
        gm.teleportLinePfxFactory = ObjectFactory<platform::ParticleSystem>(system, poolSize);
        gm.teleportStarPfxFactory = ObjectFactory<platform::ParticleSystem>(system, poolSize);
        o.SetActive(true);
        Frame();
        return gm;
    }
    // The i-th item of a pool of effects (null when there is none).
    static platform::ParticleSystem* PoolItem(const ObjectFactory<platform::ParticleSystem>& pool,
                                              std::size_t i = 0) {
        const auto* items = pool.items();
        return items && i < items->size() ? (*items)[i].get() : nullptr;
    }
    // Sounds started and still playing (the test sounds last two seconds).
    [[nodiscard]] static int Playing() {
        return static_cast<int>(SoundManager::Instance()->GetCurrentHandles().size());
    }
    void Frame() { RunFrames(1, 1.0 / 60.0); }
    void Frames(int n) { RunFrames(n, 1.0 / 60.0); }

    std::unique_ptr<platform::PrefsStore> store;
    platform::PrefsStore* previousPrefs = nullptr;
    std::unique_ptr<platform::PhysicsWorld> physics;
    std::unique_ptr<platform::TweenSystem> tweens;
    std::unique_ptr<SceneObject> effect;  // template of every pool's items
    std::unique_ptr<SceneObject> level;   // the one level template
};

}  // namespace gametest
