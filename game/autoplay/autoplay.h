#pragma once
// Autoplay: a bot that plays through the pointer, as a finger would. It queues presses,
// drags and releases on the run's scripted pointer (BotInput under --autoplay, or any
// ScriptedInput source in tests), so a --record-input file of its run replays without it.
// What it does, read from the game each frame:
//   Intro:    buys the cheapest affordable upgrade once, then taps the start control;
//   InGame:   presses away from every button, drags towards the throw velocity that sends
//             the shuriken through the fruit it can reach soonest, releases, waits for the
//             flight, repeats;
//   GameOver: taps the panel's button (CONTINUE after a win, TRY AGAIN after a loss).
// It never draws from the game's random source and changes nothing but the input, so its
// run is exactly the run its recorded input gives.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "framework/core/engine.h"
#include "game/flow/game_state.h"

namespace platform {
class Button;
class ScriptedInput;
}  // namespace platform
class Cuttable;

class Autoplay : public GameComponent {
    KESTREL_CLASS(Autoplay, GameComponent)
public:
    static void Reflect(TypeBuilder<Autoplay>& t);

    // Start-up hook: adds the bot (a kept-alive object "-Autoplay") when the running
    // application was given --autoplay; --autoplay-levels N sets stopAfterLevels.
    static void StartIfAsked();
    // Adds the bot to `world` (a kept-alive object); answers it.
    static Autoplay& Start(World& world);

    // One level the bot played: from its start (InGame) to its end (GameOver), or so far.
    struct LevelRecord {
        std::string level;    // the level template's name
        std::string outcome;  // "Victory", "Defeat", "Restarted" (left without one), "" in play
        int throws = 0;       // releases the bot made
        std::int64_t residentKb = 0;  // resident memory when the level started (0: unknown)
        // Graphics objects the renderer held when the level started (0 without GL).
        std::int64_t gpuMeshes = 0, gpuTextures = 0, gpuPrograms = 0;
    };
    // What the bots did in this process, restarts included.
    struct Stats {
        int levelsWon = 0;
        int levelsLost = 0;
        int throws = 0;
        int upgradesBought = 0;           // taps on an affordable upgrade
        std::vector<LevelRecord> levels;  // in play order
    };
    static const Stats& RunStats();
    static void ResetStats();
    // The report's "autoplay" object: the totals, and per level {level, outcome, throws,
    // residentKb, gpuObjects: {meshes, textures, programs}}; outcome is null while the level
    // is in play. The fruit each level spawned and the bot sliced are in the report's
    // game.levels (same order).
    [[nodiscard]] static nlohmann::json Report();
    // Resident memory of this process in kB, 0 where it cannot be read.
    [[nodiscard]] static std::int64_t ResidentKb();

    void onLateFrame() override;

    int holdFrames = 6;           // frames between press and release (slow motion eases in)
    int panelWaitFrames = 45;     // frames a result panel stays before the bot taps it
    float aimSpeedShare = 0.95f;  // share of the largest throw speed the bot aims with
    // Ends the run (quit hooks and report as usual) once this many levels have finished
    // (won, lost or restarted) since the process started; 0 plays on.
    int stopAfterLevels = 0;

private:
    enum class Phase { Idle, Holding };

    platform::ScriptedInput* Driver();
    void Intro();
    void Play();
    void GameOver();
    // Taps `button` at a point of its rect that reaches it; false when none does.
    bool Tap(platform::Button& button);
    // The interactable button whose press list calls `method`, or null.
    platform::Button* ButtonCalling(const char* method) const;
    // The fruit reachable soonest, its intercept time (scaled seconds) and the velocity.
    Cuttable* ChooseTarget(glm::vec3& velocity, float& seconds) const;
    bool Aim(const Cuttable& fruit, glm::vec3& velocity, float& seconds) const;
    // Screen point of the drag that gives `velocity`, from the press point.
    glm::vec2 DragPoint(glm::vec3 velocity) const;
    void ReleaseIfHeld();

    GameState m_lastState = GameState::Intro;
    std::uint64_t m_lastManager = 0;  // instance id of the GameManager seen last frame (restarts)
    bool m_introDone = false;         // bought (or found nothing) on this Intro
    int m_wait = 0;                   // frames to do nothing (a tap in progress)
    int m_stateFrames = 0;            // frames since the state last changed
    Phase m_phase = Phase::Idle;
    int m_held = 0;
    float m_cooldown = 0.f;  // scaled seconds before the next press
    glm::vec2 m_pressPoint{0.f};
    glm::vec2 m_dragPoint{0.f};
    Ref<Cuttable> m_target;
    bool m_reportedNoDriver = false;
};
