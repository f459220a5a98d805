#pragma once
// A headless world for the fruit pipeline: physics at 60 steps per second, tweens, scripted
// input, an in-memory settings store, the persistent singletons as the boot makes them,
// and the game's real content (fruit, effects, levels) to load templates from.
#include <memory>
#include <string>

#include "framework/core/persistent_behaviour.h"
#include "game/flow/game_manager.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/sliced_fruit.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs_store.h"
#include "platform/tween/tween_system.h"
#include "tests/support/world_fixture.h"

namespace fruittest {

using namespace platform;

// Records the fruit events it hears (registered as an extra module of the catalogue).
struct EventLog {
    static inline std::vector<std::string> lines;
};

// Every line of a log capture, for failure messages.
std::string LogText(const LogCapture& log);

class FruitWorld : public testsupport::WorldFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of a template of the game's content (e.g. "Fruit/Apple") at `position`.
    SceneObject& Spawn(const std::string& templatePath, const glm::vec3& position);
    // The root of a template of the game's content (detached).
    SceneObject& Template(const std::string& templatePath);
    // A GameManager with the game's three fruit effect pools and no level; left in Intro
    // unless `start`.
    GameManager& MakeGameManager(bool start = true);
    // A moving body tagged "Cutter": a small ball without gravity at `from` with `velocity`.
    RigidBody& MakeCutter(const glm::vec3& from, const glm::vec3& velocity, bool asChildCollider = false);
    // A static trigger box with `tag`.
    Collider& MakeTrigger(const std::string& name, const std::string& tag, const glm::vec3& center, const glm::vec3& size);
    // Runs frames of 1/60 s until `done` holds or `maxFrames` have run; answers whether it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);

    std::unique_ptr<PrefsStore> store;
    PrefsStore* previousPrefs = nullptr;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<TweenSystem> tweens;
    std::unique_ptr<InputSystem> input;
    std::unique_ptr<AudioSystem> audio;
    ScriptedInput* driver = nullptr;
    std::unique_ptr<AssetDatabase> game;  // the real content folder
};

}  // namespace fruittest
