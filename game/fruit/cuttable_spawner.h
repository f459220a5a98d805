#pragma once
// CuttableSpawner: runs the level's spawning phase. When play starts it reads the spawning
// time from `durationUpgrade` (its value is the phase's length in seconds), shows the time
// left on the interface's slider, places a random fruit of `toSpawn` at a random spawn
// point (the active SpawnPositions under it) every `spawnInterval` seconds while the slider
// shows time left, and declares the game won five seconds after the time has run out.
// Templates that cannot be cut are reported once at start and never spawned; a negative or
// non-finite spawning time is reported (naming the upgrade and its level) and counts as 0.
#include <vector>

#include "game/core/dependency_behaviour.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/spawn_position.h"
#include "game/upgrades/upgrade_so.h"

class UiManager;

class CuttableSpawner : public DependencyBehaviour {
    KESTREL_CLASS(CuttableSpawner, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<CuttableSpawner>& t);

    // Grace period between the end of spawning and the victory, seconds of game time.
    static constexpr float kVictoryDelay = 5.f;

    void onStarted() override;
    void onFrame() override;

    Ref<UiManager> uiManager;           // injected: its slider shows the time left
    Ref<UpgradeSO> durationUpgrade;     // value = spawning time, seconds
    std::vector<Ref<Cuttable>> toSpawn; // fruit templates
    float spawnInterval = 0.25f;        // seconds of game time after each fruit
    std::vector<Ref<SpawnPosition>> spawnPositions;  // found when play starts
    float timer = 0.f;                  // spawning time left, seconds
    bool uiManagerPresent = false;
    float spawnDuration = 0.f;          // spawning time of this play-through, seconds

    // Fruit placed so far in this play-through.
    [[nodiscard]] int spawnedCount() const { return m_spawned; }

private:
    FrameTask StartUp();
    FrameTask Spawning();
    void SpawnOne();
    bool IsInGame() const;
    float SliderValue() const;

    std::vector<Ref<Cuttable>> m_usable;  // toSpawn without the templates that cannot be cut
    int m_spawned = 0;
};
