#pragma once
// The states of one play-through and how it ended.
#include <cstdint>

#include "framework/core/engine.h"

enum class GameState : std::int32_t {
    Intro = 0,     // level loaded, waiting for the start request (time frozen)
    InGame = 1,    // play is running: the only state in which gameplay components act
    GameOver = 2,  // an outcome was recorded
    Pause = 3,     // declared; nothing enters it
};
inline void ReflectEnum(platform::EnumBuilder<GameState>& e) {
    e.name("GameState")
        .value("Intro", GameState::Intro)
        .value("InGame", GameState::InGame)
        .value("GameOver", GameState::GameOver)
        .value("Pause", GameState::Pause);
}

enum class GameOutcome : std::int32_t {
    Victory = 0,    // level won: the stored level index advances
    Defeat = 1,     // level lost
    Undefined = 2,  // declared; nothing produces it
};
inline void ReflectEnum(platform::EnumBuilder<GameOutcome>& e) {
    e.name("GameOutcome")
        .value("Victory", GameOutcome::Victory)
        .value("Defeat", GameOutcome::Defeat)
        .value("Undefined", GameOutcome::Undefined);
}
