/*
 * Lets tests run game components frame by frame, with no settings file and no input device. SetUp
 * makes the in-memory store current and registers the dependency manager before physics, input and
 * tweens join the world, so objects a test creates find them all in place. Tests then act through
 * pointer and advance time with Frame.
 */
#pragma once
// A small world for the game's flow and throw components: the world fixture plus an
// in-memory settings store, the service registry, physics, scripted input and tweens.
#include <memory>

#include "framework/core/dependency_manager.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"
#include "platform/tween/tween_system.h"
#include "tests/support/world_fixture.h"

namespace gametest {

class GameWorld : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        store = platform::PrefsStore::InMemory();
        previous = platform::SetPrefs(store.get());
        world->CreateObject("-DependencyManager")
            .AddComponent<Kestrel::DependencyManager>()
            .RegisterCreatedInstance();
        physics = std::make_unique<platform::PhysicsWorld>(*world);
        input =
            std::make_unique<platform::InputSystem>(std::make_unique<platform::ScriptedInput>());
        world->AddSystem(input.get(), -50);
        // Borrowed from the input system, which owns the scripted source.
        pointer = input->SourceAs<platform::ScriptedInput>();
        tweens = std::make_unique<platform::TweenSystem>(*world);
    }
    void TearDown() override {
        // Objects go first, while the systems they may use still exist. The store is freed only
        // after the previous one is current again.
        world->DestroyAllObjects();
        world->RemoveSystem(input.get());
        tweens.reset();
        physics.reset();
        WorldFixture::TearDown();
        platform::SetPrefs(previous);
        store.reset();
    }
    // A fixed step keeps timing the same on every machine.
    void Frame() { world->RunFrame(1.0 / 60.0); }

    std::unique_ptr<platform::PrefsStore> store;
    platform::PrefsStore* previous = nullptr;
    std::unique_ptr<platform::PhysicsWorld> physics;
    std::unique_ptr<platform::InputSystem> input;
    platform::ScriptedInput* pointer = nullptr;
    std::unique_ptr<platform::TweenSystem> tweens;
};

}  // namespace gametest
