#pragma once
// The run report's "game" object (the app writes it at exit when --report is given):
//   {"state": "InGame", "outcome": null, "levelIndex": 2, "level": "Level 3",
//    "throws": 5, "wallHits": 2}
// state, outcome and level describe the current play-through (outcome null until one is
// recorded; state "none" without a GameManager), levelIndex is the stored level index, and
// the counters cover the whole run, restarts included.
// To add a field: a counter in RunCounters, counted where it happens
// (++GameReport::Counters().myField), and one line in GameReport::Build().
#include <nlohmann/json.hpp>

class GameReport {
public:
    struct RunCounters {
        int throws = 0;    // releases that threw the shuriken
        int wallHits = 0;  // shuriken collisions with walls
    };

    static RunCounters& Counters();
    // Zeroes every counter (start of a run, tests).
    static void Reset();
    [[nodiscard]] static nlohmann::json Build();
};
