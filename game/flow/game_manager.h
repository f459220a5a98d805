#pragma once
// GameManager: the service that runs one play-through of one level. It instantiates the
// level chosen by the stored level index (levels repeat after the last), owns the six effect
// pools gameplay objects draw from, holds the GameState, freezes time in Intro and releases
// it otherwise (when affectTimeScale), records the first outcome and moves the stored level
// index on. A restart replaces the gameplay scene, which brings a fresh GameManager.
#include <optional>
#include <string>
#include <vector>

#include "framework/utilities/object_factory.h"
#include "game/core/dependency_behaviour.h"
#include "game/flow/game_state.h"
#include "game/fruit/slice_pfx_controller.h"
#include "platform/particles/particle_system.h"

class GameManager : public ServiceDependencyBehaviour<GameManager> {
    KESTREL_CLASS(GameManager, ServiceDependencyBehaviour<GameManager>)
public:
    static void Reflect(TypeBuilder<GameManager>& t);

    [[nodiscard]] GameState CurrentGameState() const { return _currentGameState; }
    [[nodiscard]] bool GameIsActive() const { return _currentGameState == GameState::InGame; }

    // Invokes OnGameStarted (the state is still the previous one), then moves to InGame.
    // Accepted in any state.
    void StartGame();
    // Replaces the gameplay scene by a fresh copy, after completing every running tween.
    void RestartGame();
    // Advances the stored level index, then restarts.
    void ProgressToNextLevel();
    // Records `outcome` unless the game is already over; Victory advances the stored level
    // index at once.
    void FinishGameWithOutcome(GameOutcome outcome);
    void WinGame() { FinishGameWithOutcome(GameOutcome::Victory); }
    void LoseGame() { FinishGameWithOutcome(GameOutcome::Defeat); }

    // The outcome recorded by FinishGameWithOutcome; empty until then.
    [[nodiscard]] std::optional<GameOutcome> RecordedOutcome() const { return m_outcome; }
    // Name of the level template instantiated at start; empty when none was.
    [[nodiscard]] const std::string& LevelName() const { return m_levelName; }

    // Builds the pools, then instantiates the level of the stored level index.
    void onStarted() override;

    bool affectTimeScale = true;
    // Level templates; the stored level index picks one modulo their number.
    std::vector<Ref<SceneObject>> levels;
    ObjectFactory<SlicePfxController> SlicePfxFactory;       // slice flashes
    ObjectFactory<SlicePfxController> ShredSlicePfxFactory;  // shred bursts
    ObjectFactory<SlicePfxController> BlendDripPfxFactory;   // blender drips
    ObjectFactory<platform::ParticleSystem> smokePfx;        // wall-hit smoke puffs
    ObjectFactory<platform::ParticleSystem> teleportLinePfxFactory;
    ObjectFactory<platform::ParticleSystem> teleportStarPfxFactory;

    CallbackList<> OnGameStarted;
    CallbackList<GameState> OnGameStateChanged;
    CallbackList<GameOutcome> OnGameFinished;

protected:
    void SetCurrentGameState(GameState state) { _currentGameState = state; }
    // Sets the state, drives the time scale (when affectTimeScale), announces the state.
    void UpdateGameState(GameState newState);

private:
    // Stores the level index + 1 (it stays at the largest int once there).
    static void AdvanceLevelIndex();
    // Time scale 0 in Intro, 1 otherwise (when affectTimeScale). No caller.
    void SyncTimeScaleWithState();

    GameState _currentGameState = GameState::Intro;
    std::optional<GameOutcome> m_outcome;
    std::string m_levelName;
};
