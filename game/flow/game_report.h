#pragma once
// The run report's "game" object (the app writes it at exit when --report is given):
//   {"state": "InGame", "outcome": null, "levelIndex": 2, "level": "Level 3",
//    "throws": 5, "wallHits": 2, "fruitSpawned": 80, "fruitSliced": 12, "piecesBlended": 30,
//    "money": 57, "maxCombo": 3, "juiceSegments": 10,
//    "levels": [{"levelIndex": 0, "level": "Level 1", "fruitSpawned": 40, ...}, ...]}
// state, outcome and level describe the current play-through (outcome null until one is
// recorded; state "none" without a GameManager), levelIndex is the stored level index, and
// the counters cover the whole run, restarts included. money is the stored money now;
// maxCombo and juiceSegments belong to the current play-through (null without its combo
// counter or juice glass). "levels" holds the fruit counters of each play-through in the
// order played (a restart begins a new entry), so one level's figures can be read alone.
// To add a field: a counter in RunCounters, counted where it happens
// (++GameReport::Counters().myField), and one line in GameReport::Build().
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class GameReport {
public:
    struct RunCounters {
        int throws = 0;    // releases that threw the shuriken
        int wallHits = 0;  // shuriken collisions with walls
        int fruitSpawned = 0;   // fruit placed by a spawner
        int fruitSliced = 0;    // fruit cut (by any cutter)
        int piecesBlended = 0;  // pieces that reached the blender intake
    };
    // The fruit counters of one play-through.
    struct LevelCounters {
        int levelIndex = 0;  // stored level index when the play-through began
        std::string level;   // its level template's name
        int fruitSpawned = 0;
        int fruitSliced = 0;
        int piecesBlended = 0;
    };
    enum class FruitEvent { Spawned, Sliced, Blended };

    static RunCounters& Counters();
    // The play-throughs of this run, oldest first.
    static std::vector<LevelCounters>& Levels();
    // A new play-through's spawner started: later fruit events count for it.
    static void BeginLevel(int levelIndex, std::string level);
    // Counts a fruit event in the run and in the current play-through (if one began).
    static void Count(FruitEvent event);
    // Zeroes every counter (start of a run, tests).
    static void Reset();
    [[nodiscard]] static nlohmann::json Build();
};
