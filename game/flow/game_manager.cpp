/*
 * Drives a play-through from Intro to GameOver and hands over to the next one through the stored
 * level index. Finishing with a victory, or progressing, writes that index; the manager of the
 * reloaded scene reads it at start to pick its level. State changes made here share one path that
 * stores the state, sets the time scale and then calls the listeners, so a listener already sees
 * the new state and time scale.
 */
#include "game/flow/game_manager.h"

#include <limits>
#include <string>

#include "framework/persistence/internal_app_data.h"
#include "framework/scenes/scene_handler.h"
#include "platform/tween/tween_system.h"

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    t.field("affectTimeScale", &GameManager::affectTimeScale);
    t.field("levels", &GameManager::levels);
    t.field("SlicePfxFactory", &GameManager::SlicePfxFactory);
    t.field("ShredSlicePfxFactory", &GameManager::ShredSlicePfxFactory);
    t.field("BlendDripPfxFactory", &GameManager::BlendDripPfxFactory);
    t.field("smokePfx", &GameManager::smokePfx);
    t.field("teleportLinePfxFactory", &GameManager::teleportLinePfxFactory);
    t.field("teleportStarPfxFactory", &GameManager::teleportStarPfxFactory);
    t.method("StartGame", &GameManager::StartGame);
    t.method("RestartGame", &GameManager::RestartGame);
    t.method("ProgressToNextLevel", &GameManager::ProgressToNextLevel);
    t.method("WinGame", &GameManager::WinGame);
    t.method("LoseGame", &GameManager::LoseGame);
}

void GameManager::onStarted() {
    // Announced before the pools and the level exist, so a listener called here must not use
    // either. With affectTimeScale set, time is already frozen when the level appears.
    UpdateGameState(GameState::Intro);

    // The pools are built before the level so that its objects can draw effects as soon as they
    // are instantiated.
    Transform* parent = &transform();
    ShredSlicePfxFactory.Create(parent);
    SlicePfxFactory.Create(parent);
    BlendDripPfxFactory.Create(parent);
    smokePfx.Create(parent);
    teleportLinePfxFactory.Create(parent);
    teleportStarPfxFactory.Create(parent);

    // Also guards the modulo below against a division by zero.
    if (levels.empty()) {
        LogError("GameManager: the level list is empty; no level is instantiated", this);
        return;
    }
    const int index = InternalAppData::CurrentLevelIndex();
    // With 3 levels, a stored index of 7 picks entry 1.
    const SceneObject* level = levels[static_cast<std::size_t>(index) % levels.size()].get();
    if (!level) {
        LogError("GameManager: level template " + std::to_string(index % static_cast<int>(levels.size())) +
                     " is missing; no level is instantiated",
                 this);
        return;
    }
    const Transform& pose = level->transform();
    world().Instantiate(*level, pose.position(), pose.rotation());
    m_levelName = level->name();
}

// The new state is not compared with the old one, so setting the same state again announces it
// again.
void GameManager::UpdateGameState(GameState newState) {
    _currentGameState = newState;
    if (affectTimeScale) world().clock().SetTimeScale(newState == GameState::Intro ? 0.f : 1.f);
    OnGameStateChanged.Invoke(newState);
}

void GameManager::SyncTimeScaleWithState() {
    if (affectTimeScale) world().clock().SetTimeScale(_currentGameState == GameState::Intro ? 0.f : 1.f);
}

void GameManager::StartGame() {
    OnGameStarted.Invoke();
    UpdateGameState(GameState::InGame);
}

void GameManager::FinishGameWithOutcome(GameOutcome outcome) {
    // The first outcome wins; without this, a second victory call would move the stored level
    // index on twice.
    if (_currentGameState == GameState::GameOver) return;
    if (outcome == GameOutcome::Victory) AdvanceLevelIndex();
    // Recorded before the state is announced, so listeners of either callback can already read
    // RecordedOutcome.
    m_outcome = outcome;
    UpdateGameState(GameState::GameOver);
    OnGameFinished.Invoke(outcome);
}

void GameManager::RestartGame() {
    // Every tween jumps to its end state (and runs its completion) before the scene goes.
    platform::Tweens(world()).CompleteAll(true);
    SceneHandlerConfig* config = SceneHandler::Config();
    // Without a scene definition the current scene stays, though its tweens have already been
    // completed.
    if (!config || !config->definition) {
        LogError("GameManager: no scene definition is configured for the scene handler; cannot restart", this);
        return;
    }
    config->definition->RestartGame();
}

void GameManager::ProgressToNextLevel() {
    // Must come before the restart, since the new scene's manager reads the index when it starts.
    AdvanceLevelIndex();
    RestartGame();
}

void GameManager::AdvanceLevelIndex() {
    const int index = InternalAppData::CurrentLevelIndex();
    // At the largest int, adding 1 would be signed overflow, which is undefined behaviour.
    if (index < std::numeric_limits<int>::max()) InternalAppData::CurrentLevelIndex(index + 1);
}
