#pragma once
// The run report's "game" object (the app writes it at exit when --report is given):
//   {"state": "InGame", "outcome": null, "levelIndex": 2, "level": "Level 3",
//    "throws": 5, "wallHits": 2, "fruitSpawned": 80, "fruitSliced": 12, "piecesBlended": 30,
//    "money": 57, "maxCombo": 3, "juiceSegments": 10,
//    "levels": [{"levelIndex": 0, "level": "Level 1", "fruitSpawned": 40, ...}, ...],
//    "checksum": {"value": "9c0f...", "frames": 900, "perFrame": ["1a2b3c4d", ...]}}
// state, outcome and level describe the current play-through (outcome null until one is
// recorded; state "none" without a GameManager), levelIndex is the stored level index, and
// the counters cover the whole run, restarts included. money is the stored money now;
// maxCombo and juiceSegments belong to the current play-through (null without its combo
// counter or juice glass). "levels" holds the fruit counters of each play-through in the
// order played (a restart begins a new entry), so one level's figures can be read alone.
// checksum is there when the run has a GameChecksum system (below).
// To add a field: a counter in RunCounters, counted where it happens
// (++GameReport::Counters().myField), and one line in GameReport::Build().
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/world.h"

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

// GameChecksum: a hash of the game's state taken at the end of every frame and folded into
// a running value, so two runs with the same seed, frame time and input can be compared
// frame for frame. The state is the clock's time scale, fixed step and scaled time, the game
// state and outcome, the shuriken's pose and velocities, the chef's root pose, the pose of
// every fruit and every cut piece (hierarchy order), the money and the combo. Floats enter
// by their bits: the same program on the same input must give the same bits.
// In the report: "value" (the running hash after the last frame, 16 hex digits), "frames"
// (frames folded) and "perFrame" (each frame's own state hash, 8 hex digits, for the first
// kKeptFrames frames), so a comparison names the first frame at which two runs differ.
class GameChecksum : public platform::WorldSystem {
public:
    // Frames whose own hashes are kept (ten minutes at 60 frames per second); the memory is
    // reserved up front, so a long run does not grow.
    static constexpr std::size_t kKeptFrames = 36000;

    // Adds itself to `world` (last in its phase); it leaves the world when destroyed.
    explicit GameChecksum(platform::World& world);
    GameChecksum(const GameChecksum&) = delete;
    GameChecksum& operator=(const GameChecksum&) = delete;

    // The hash of the game's state in `world` now.
    [[nodiscard]] static std::uint64_t HashState(platform::World& world);
    // A frame's entry of "perFrame": the state hash folded to 32 bits, 8 hex digits.
    [[nodiscard]] static std::string FrameText(std::uint64_t state);

    [[nodiscard]] std::uint64_t value() const { return m_value; }
    [[nodiscard]] std::int64_t frames() const { return m_frames; }
    [[nodiscard]] const std::vector<std::uint32_t>& perFrame() const { return m_perFrame; }  // folded hashes
    [[nodiscard]] nlohmann::json ToJson() const;

    // End of the frame: after hooks, tweens, drawing and deferred destroys.
    void OnSceneActivations() override;

private:
    platform::World& m_world;
    std::uint64_t m_value;
    std::int64_t m_frames = 0;
    std::vector<std::uint32_t> m_perFrame;
};
