#include "game/flow/game_report.h"

#include "framework/persistence/internal_app_data.h"
#include "game/flow/game_manager.h"

namespace {
const char* StateName(GameState s) {
    switch (s) {
        case GameState::Intro:
            return "Intro";
        case GameState::InGame:
            return "InGame";
        case GameState::GameOver:
            return "GameOver";
        case GameState::Pause:
            return "Pause";
    }
    return "unknown";
}
const char* OutcomeName(GameOutcome o) {
    switch (o) {
        case GameOutcome::Victory:
            return "Victory";
        case GameOutcome::Defeat:
            return "Defeat";
        case GameOutcome::Undefined:
            return "Undefined";
    }
    return "unknown";
}
}  // namespace

GameReport::RunCounters& GameReport::Counters() {
    static RunCounters counters;
    return counters;
}

void GameReport::Reset() {
    Counters() = RunCounters{};
}

nlohmann::json GameReport::Build() {
    nlohmann::json r;
    const GameManager* gm = GameManager::Acquire();
    r["state"] = gm ? StateName(gm->CurrentGameState()) : "none";
    r["outcome"] = gm && gm->RecordedOutcome() ? nlohmann::json(OutcomeName(*gm->RecordedOutcome()))
                                               : nlohmann::json();
    r["levelIndex"] = InternalAppData::CurrentLevelIndex();
    r["level"] = gm ? nlohmann::json(gm->LevelName()) : nlohmann::json();
    const RunCounters& c = Counters();
    r["throws"] = c.throws;
    r["wallHits"] = c.wallHits;
    return r;
}
