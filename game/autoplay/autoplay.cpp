/*
 * Plays the game through the pointer and keeps a record of how it went. StartIfAsked creates the
 * component; after that onLateFrame opens and closes level records when the GameManager or its
 * state changes, then hands the frame to Intro, Play or GameOver. Play picks a fruit with
 * ChooseTarget and Aim, turns the throw velocity into a finger position with DragPoint, and queues
 * the gesture on the scripted driver. Menus go through ButtonCalling and Tap, which then holds the
 * bot still with m_wait. Totals live in g_stats, outside the component, so the static report
 * functions need no bot.
 */
#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "framework/input/user_input.h"
#include "game/economy/currency_manager.h"
#include "game/flow/game_manager.h"
#include "game/fruit/cuttable.h"
#include "game/player/player_controller.h"
#include "game/ui/upgrade_slot_ui.h"
#include "game/upgrades/upgrade_so.h"
#include "platform/app/application.h"
#include "platform/app/resident_memory.h"
#include "platform/app/startup.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_system.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_system.h"

namespace {

Autoplay::Stats g_stats;

// The play area the bot aims into (world units): inside the walls, under the ceiling.
constexpr float kWallX = 4.2f;
constexpr float kCeilingY = 14.0f;
constexpr float kLowestTargetY = -0.5f;  // below this a fruit is in the shredder's mouth

// Position and velocity of a falling fruit after `t` seconds: gravity against the body's
// linear drag, integrated the way the physics module damps (v' = g - drag·v).
glm::vec3 FruitAt(glm::vec3 p, glm::vec3 v, glm::vec3 g, float drag, float t) {
    // Dividing by a drag near zero would break the formula below, so such a body gets the plain
    // parabola: from rest under 9.81 it falls 4.905 in one second.
    if (drag <= 1e-3f) return p + v * t + 0.5f * g * t * t;
    // Velocity at which drag cancels gravity. With g.y -9.81 and drag 0.5 it is -19.62, decay
    // after one second is about 0.787, and a fruit starting at rest has fallen about 4.18 instead
    // of 4.905.
    const glm::vec3 terminal = g / drag;
    const float decay = (1.f - std::exp(-drag * t)) / drag;
    return p + terminal * t + (v - terminal) * decay;
}

}  // namespace

void Autoplay::Reflect(TypeBuilder<Autoplay>& t) {
    // After every other late hook: the bot reads where things ended up this frame.
    t.executionOrder(10000);
    t.field("holdFrames", &Autoplay::holdFrames);
    t.field("panelWaitFrames", &Autoplay::panelWaitFrames);
    t.field("aimSpeedShare", &Autoplay::aimSpeedShare);
    t.method("StartIfAsked", &Autoplay::StartIfAsked, false)
        .methodMarker(platform::RunAtStartup(platform::StartupPhase::BeforeSceneLoad));
}

void Autoplay::StartIfAsked() {
    platform::Application* app = platform::Application::Current();
    if (!app || !app->options().Flag("--autoplay")) return;
    Autoplay& bot = Start(app->world());
    // main has checked the value: a whole number, 0 or more.
    if (const std::string* levels = app->options().Value("--autoplay-levels"))
        std::from_chars(levels->data(), levels->data() + levels->size(), bot.stopAfterLevels);
}

Autoplay& Autoplay::Start(World& world) {
    SceneObject& holder = world.CreateObject("-Autoplay");
    world.KeepAlive(holder);
    return holder.AddComponent<Autoplay>();
}

const Autoplay::Stats& Autoplay::RunStats() {
    return g_stats;
}
void Autoplay::ResetStats() {
    g_stats = Stats{};
}

nlohmann::json Autoplay::Report() {
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelRecord& l : g_stats.levels)
        levels.push_back(
            {{"level", l.level},
             // null while in play, as the game object's outcome
             {"outcome", l.outcome.empty() ? nlohmann::json() : nlohmann::json(l.outcome)},
             {"throws", l.throws},
             {"residentKb", l.residentKb},
             {"gpuObjects",
              {{"meshes", l.gpuMeshes}, {"textures", l.gpuTextures}, {"programs", l.gpuPrograms}}}});
    // levelsStarted is the number of records, so it can exceed won plus lost: records ending in
    // Victory, Restarted and one still in play give 3 started, 1 won, 0 lost.
    return {{"levelsStarted", g_stats.levels.size()},   {"levelsWon", g_stats.levelsWon},
            {"levelsLost", g_stats.levelsLost},         {"throws", g_stats.throws},
            {"upgradesBought", g_stats.upgradesBought}, {"levels", levels}};
}

std::int64_t Autoplay::ResidentKb() {
    return platform::ResidentMemoryKb();
}

platform::ScriptedInput* Autoplay::Driver() {
    auto* input = world().FindSystem<platform::InputSystem>();
    platform::ScriptedInput* driver = input ? input->SourceAs<platform::ScriptedInput>() : nullptr;
    if (!driver && !m_reportedNoDriver) {
        m_reportedNoDriver = true;
        LogError(
            "Autoplay: the run's input is not scripted (start with --autoplay); the bot does "
            "nothing",
            this);
    }
    return driver;
}

void Autoplay::onLateFrame() {
    if (!Driver()) return;
    GameManager* gm = GameManager::Acquire();
    if (!gm || gm->LevelName().empty()) return;  // between scenes, or not started yet

    const std::uint64_t manager = gm->instanceId();
    const GameState state = gm->CurrentGameState();
    // The instance id is compared as well as the state, because a fresh GameManager can report the
    // same state as the one it replaced.
    if (manager != m_lastManager || state != m_lastState) {
        // Points at the last record only while its outcome is empty. A record is added only when
        // this is null, so the vector never grows under a pointer still in use.
        LevelRecord* playing = !g_stats.levels.empty() && g_stats.levels.back().outcome.empty()
                                   ? &g_stats.levels.back()
                                   : nullptr;
        if (state == GameState::InGame && !playing) {
            LevelRecord& level = g_stats.levels.emplace_back();
            level.level = gm->LevelName();
            level.residentKb = ResidentKb();
            if (const auto* render = world().FindSystem<platform::RenderSystem>()) {
                const platform::GpuObjectCounts gpu = render->device().LiveObjects();
                level.gpuMeshes = gpu.meshes;
                level.gpuTextures = gpu.textures;
                level.gpuPrograms = gpu.programs;
            }
            Log("Autoplay: level " + std::to_string(g_stats.levels.size()) + " (" + level.level +
                    ") started, resident " + std::to_string(level.residentKb) + " kB",
                this);
        }
        if (state != GameState::InGame && playing) {
            // Ended: by its outcome, or left for a fresh copy (a restart) without one.
            const auto outcome = gm->RecordedOutcome();
            // A new manager's outcome says nothing about the level the old one ran, so a win
            // counts only if the manager is unchanged.
            const bool won = manager == m_lastManager && outcome == GameOutcome::Victory;
            playing->outcome =
                won ? "Victory" : (manager == m_lastManager && outcome ? "Defeat" : "Restarted");
            if (won)
                ++g_stats.levelsWon;
            else if (playing->outcome == "Defeat")
                ++g_stats.levelsLost;
            // No record is opened while another is open, so once this one is closed the vector's
            // size equals the levels finished; with stopAfterLevels 2 the second ending requests
            // the quit.
            if (stopAfterLevels > 0 && static_cast<int>(g_stats.levels.size()) >= stopAfterLevels)
                if (platform::Application* app = platform::Application::Current())
                    app->RequestQuit();
        }
        if (state == GameState::Intro) m_introDone = false;
        m_lastManager = manager;
        m_lastState = state;
        m_stateFrames = 0;
        m_phase = Phase::Idle;
        m_cooldown = 0.f;
        m_target = nullptr;
    }
    ++m_stateFrames;
    // After a tap sets m_wait to 6, the next six frames end here and the seventh acts again. A
    // state change does not clear it.
    if (m_wait > 0) {
        --m_wait;
        return;
    }
    switch (state) {
        case GameState::Intro:
            Intro();
            break;
        case GameState::InGame:
            Play();
            break;
        case GameState::GameOver:
            GameOver();
            break;
        case GameState::Pause:
            ReleaseIfHeld();
            break;
    }
}

void Autoplay::Intro() {
    ReleaseIfHeld();
    if (m_stateFrames < 10) return;  // let the interface settle, as a player would look first
    if (!m_introDone) {
        // Marked done before the search, so a visit with nothing affordable or no reachable button
        // moves on to the start button instead of searching again.
        m_introDone = true;
        // The cheapest upgrade the money covers, one per visit of the Intro.
        UpgradeSlotUI* best = nullptr;
        for (UpgradeSlotUI* slot : world().Live<UpgradeSlotUI>()) {
            if (!slot->upgradeSo || !slot->upgradeBtn || !slot->upgradeSo->CanPurchase()) continue;
            if (!best || slot->upgradeSo->NextLevel().price < best->upgradeSo->NextLevel().price)
                best = slot;
        }
        if (best && Tap(*best->upgradeBtn)) {
            ++g_stats.upgradesBought;
            return;
        }
    }
    if (platform::Button* start = ButtonCalling("RequestGameStart")) Tap(*start);
}

void Autoplay::GameOver() {
    ReleaseIfHeld();
    if (m_stateFrames < panelWaitFrames) return;
    // The next-level button is looked for only when no interactable button calls for a restart. A
    // tap that fails is tried again on the next frame.
    platform::Button* next = ButtonCalling("RequestGameRestart");
    if (!next) next = ButtonCalling("RequestProgressToNextLevel");
    if (next) Tap(*next);
}

void Autoplay::Play() {
    PlayerController* player = PlayerController::Acquire();
    platform::ScriptedInput* driver = Driver();
    if (!player || !player->GetShurikenRigid()) return;
    const float dt = world().clock().deltaTime();

    if (m_phase == Phase::Idle) {
        // The cooldown runs in game time, while the hold below is counted in frames. At zero or
        // less the bot looks for a target each frame until one is reachable.
        m_cooldown -= dt;
        if (m_cooldown > 0.f) return;
        glm::vec3 velocity;
        float seconds = 0.f;
        Cuttable* target = ChooseTarget(velocity, seconds);
        if (!target) return;
        // Not null here: onLateFrame got past Driver(), which found this same system.
        const auto* input = world().FindSystem<platform::InputSystem>();
        const glm::vec2 screen = input->screenSize();
        // Press in the middle of the screen, clear of the buttons at its edges.
        m_pressPoint = {screen.x * 0.5f, screen.y * 0.45f};
        if (platform::UiButtonAt(world(), screen, m_pressPoint)) return;
        m_target = target;
        m_dragPoint = m_pressPoint;
        driver->Press(m_pressPoint.x, m_pressPoint.y);
        m_phase = Phase::Holding;
        m_held = 0;
        return;
    }

    // Holding: drag towards the aim, which follows the fruit; release after holdFrames.
    ++m_held;
    glm::vec3 velocity(0.f);
    float seconds = 0.f;
    Cuttable* target = m_target.get();
    // The fruit keeps moving during the hold, so the throw is worked out afresh each frame; a
    // fruit that is gone, cut or out of reach is swapped for the soonest reachable one.
    if (!target || target->isCut || !Aim(*target, velocity, seconds)) {
        target = ChooseTarget(velocity, seconds);
        m_target = target;
    }
    // With no target the finger goes back to the press point, so the release has no drag.
    const glm::vec2 aim = target ? DragPoint(velocity) : m_pressPoint;
    if (m_held < holdFrames) {
        // The finger travels to the aim over the hold, so the arrow grows as a player's would.
        const float share = static_cast<float>(m_held) / static_cast<float>(holdFrames);
        m_dragPoint = m_pressPoint + (aim - m_pressPoint) * share;
        driver->Move(m_dragPoint.x, m_dragPoint.y);
        return;
    }
    m_dragPoint = aim;
    driver->Release(aim.x, aim.y);
    m_phase = Phase::Idle;
    if (target) {
        ++g_stats.throws;
        if (!g_stats.levels.empty()) ++g_stats.levels.back().throws;
        // Wait for the flight to reach the fruit (a little past it), at most a second.
        m_cooldown = std::min(seconds + 0.08f, 1.f);
    } else {
        m_cooldown = 0.1f;
    }
}

void Autoplay::ReleaseIfHeld() {
    if (m_phase != Phase::Holding) return;
    if (platform::ScriptedInput* driver = Driver()) driver->Release(m_dragPoint.x, m_dragPoint.y);
    m_phase = Phase::Idle;
}

Cuttable* Autoplay::ChooseTarget(glm::vec3& velocity, float& seconds) const {
    Cuttable* best = nullptr;
    float bestSeconds = 0.f;
    glm::vec3 bestVelocity(0.f);
    for (Cuttable* fruit : world().Live<Cuttable>()) {
        glm::vec3 v;
        float t = 0.f;
        if (!Aim(*fruit, v, t)) continue;
        if (!best || t < bestSeconds) {
            best = fruit;
            bestSeconds = t;
            bestVelocity = v;
        }
    }
    velocity = bestVelocity;
    seconds = bestSeconds;
    return best;
}

// Steps through meeting times from 0.05 seconds and takes the first that works, so the result is
// the earliest within one 0.025 second step. velocity and seconds are written only on success.
bool Autoplay::Aim(const Cuttable& fruit, glm::vec3& velocity, float& seconds) const {
    if (fruit.isCut) return false;
    const PlayerController* player = PlayerController::Acquire();
    const platform::RigidBody* shuriken = player ? player->GetShurikenRigid() : nullptr;
    const auto* fruitBody = fruit.GetComponent<platform::RigidBody>();
    if (!shuriken || !fruitBody) return false;
    const glm::vec3 f0 = fruitBody->position();
    if (std::abs(f0.x) > kWallX || f0.y < kLowestTargetY || f0.y > kCeilingY) return false;
    const auto* physics = world().FindSystem<platform::PhysicsWorld>();
    const glm::vec3 g = physics ? physics->gravity() : glm::vec3(0.f, -9.81f, 0.f);
    const glm::vec3 fv = fruitBody->isKinematic() ? glm::vec3(0.f) : fruitBody->velocity();
    const glm::vec3 s = shuriken->position();
    const float vmax = player->maxMagnitude * aimSpeedShare;
    // The earliest meeting time whose throw speed is within reach and whose arc stays in the
    // room (a flight into the ceiling or a wall would bounce off before reaching the fruit).
    for (float t = 0.05f; t <= 1.2f; t += 0.025f) {
        glm::vec3 f = FruitAt(f0, fv, g, fruitBody->drag(), t);
        // Under downward gravity a fruit that has sunk below the limit stays below it, so later
        // times need no test.
        if (f.y < kLowestTargetY) return false;
        f.z = s.z;
        // Solves f = s + v*t + g*t*t/2 for v. A fruit 6 above the shuriken met after 0.5 seconds
        // needs v.y = 12 + 2.4525 = 14.4525 under gravity of -9.81.
        const glm::vec3 v = (f - s) / t - 0.5f * g * t;
        // A later meeting may need less speed, so the search goes on: gravity aside, 6 units take
        // 120 per second at 0.05 seconds but 12 at 0.5.
        if (glm::dot(v, v) > vmax * vmax) continue;
        if (v.y > 0.f && g.y < 0.f) {
            // The peak matters only when it comes before the meeting. With v.y 9.81 and g.y -9.81
            // it comes after 1 second, 4.905 above the shuriken.
            const float apexTime = v.y / -g.y;
            if (apexTime < t && s.y + v.y * apexTime * 0.5f > kCeilingY) continue;
        }
        velocity = glm::vec3(v.x, v.y, 0.f);
        seconds = t;
        return true;
    }
    return false;
}

// With speed 5 and 100 pixels per unit, a velocity of 10 along x needs a 200 pixel drag. An
// unusable player, scale or speed gives the press point, which is no drag.
glm::vec2 Autoplay::DragPoint(glm::vec3 velocity) const {
    const PlayerController* player = PlayerController::Acquire();
    const UserInput* input = UserInput::Instance();
    const float ppu = input ? input->GetPPU() : 0.f;
    if (!player || !(ppu > 0.f) || !(player->speed > 0.f)) return m_pressPoint;
    // A release gives velocity = drag (world units) x speed; the drag is pixels / ppu.
    const glm::vec2 drag = glm::vec2(velocity.x, velocity.y) / player->speed * ppu;
    const auto* system = world().FindSystem<platform::InputSystem>();
    const glm::vec2 screen = system ? glm::vec2(system->screenSize()) : glm::vec2(720.f, 1280.f);
    return glm::clamp(m_pressPoint + drag, glm::vec2(1.f), screen - 1.f);
}

platform::Button* Autoplay::ButtonCalling(const char* method) const {
    for (platform::Button* button : world().Live<platform::Button>()) {
        if (!button->IsInteractable()) continue;
        // Only the method's name is compared, not the object it is called on, and the first
        // matching button wins.
        for (const platform::EditorCall& call : button->onClick.calls())
            if (call.method == method) return button;
    }
    return nullptr;
}

bool Autoplay::Tap(platform::Button& button) {
    const auto* input = world().FindSystem<platform::InputSystem>();
    const auto* rect = button.GetComponent<platform::RectLayout>();
    platform::ScriptedInput* driver = Driver();
    if (!input || !rect || !driver) return false;
    const glm::ivec2 screen = input->screenSize();
    platform::LayoutUi(world(), screen);
    // The middle of the rect first, then a grid over it: the first point whose press reaches
    // this button (a label or another widget may lie over part of it).
    const glm::mat4 toScreen = button.transform().localToWorldMatrix();
    const glm::vec2 min = rect->localMin(), size = rect->size();
    // Point 0 is the centre and 1 to 25 fill a five by five grid: i = 8 gives column 2, row 1, so
    // the share (0.5, 0.3).
    for (int i = 0; i < 26; ++i) {
        const glm::vec2 share =
            i == 0 ? glm::vec2(0.5f)
                   : glm::vec2(0.1f + 0.2f * ((i - 1) % 5), 0.1f + 0.2f * ((i - 1) / 5));
        const glm::vec2 p = glm::vec2(toScreen * glm::vec4(min + size * share, 0.f, 1.f));
        if (p.x < 0.f || p.y < 0.f || p.x >= screen.x || p.y >= screen.y) continue;
        if (platform::UiButtonAt(world(), screen, p) != &button) continue;
        driver->Press(p.x, p.y);
        driver->Release(p.x, p.y, 2);
        m_wait = 6;
        return true;
    }
    // Nothing has been queued and m_wait is unchanged, so the caller may go on to another button
    // in this frame.
    return false;
}
