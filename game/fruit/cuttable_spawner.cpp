/*
 * Runs as two tasks in sequence beside a per-frame countdown. StartUp waits for play, fixes the
 * spawning time and spawn points, waits for the interface and then starts Spawning. onFrame lowers
 * `timer` and copies it to the slider, and Spawning reads the slider, not the timer, to decide
 * whether to go on. The slider is thus the link between the two, and without one no fruit appears
 * and the victory delay begins at once.
 */
#include "game/fruit/cuttable_spawner.h"

#include <algorithm>
#include <cmath>

#include "framework/core/log.h"
#include "framework/utilities/collection_extensions.h"
#include "framework/persistence/internal_app_data.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/ui/ui_manager.h"
#include "platform/ui/slider.h"

void CuttableSpawner::Reflect(TypeBuilder<CuttableSpawner>& t) {
    t.field("uiManager", &CuttableSpawner::uiManager).marker(DependencyAttribute{}).notStored().hidden();
    t.field("durationUpgrade", &CuttableSpawner::durationUpgrade);
    t.field("toSpawn", &CuttableSpawner::toSpawn);
    t.field("spawnInterval", &CuttableSpawner::spawnInterval);
}

bool CuttableSpawner::IsInGame() const {
    const GameManager* gm = gameManager.get();
    return gm && gm->CurrentGameState() == GameState::InGame;
}

// Answers 0 when the interface or its slider is missing, which Spawning takes as time having run
// out.
float CuttableSpawner::SliderValue() const {
    const UiManager* ui = uiManager.get();
    const platform::Slider* slider = ui ? ui->slider.get() : nullptr;
    return slider ? slider->value() : 0.f;
}

// Filters the templates into m_usable before any task starts, so SpawnOne can draw from it without
// repeating the layout check. StartUp is started even when nothing is usable, so the level can
// still reach its end.
void CuttableSpawner::onStarted() {
    // The content check: a template that cannot be cut is reported here, once, by name.
    m_usable.clear();
    for (std::size_t i = 0; i < toSpawn.size(); ++i) {
        const Cuttable* fruit = toSpawn[i].get();
        std::string why;
        if (!fruit)
            LogError("CuttableSpawner: toSpawn entry " + std::to_string(i) + " of '" + sceneObject().name() +
                         "' is not a fruit template; it is skipped",
                     &sceneObject());
        else if (!fruit->CheckLayout(why))
            LogError("CuttableSpawner: the fruit template '" + fruit->sceneObject().name() + "' cannot be cut (" +
                         why + "); it is never spawned",
                     &sceneObject());
        else
            m_usable.push_back(toSpawn[i]);
    }
    if (m_usable.empty())
        LogError("CuttableSpawner: '" + sceneObject().name() + "' has no fruit to spawn (toSpawn is empty or unusable); "
                 "the level runs its time without fruit",
                 &sceneObject());
    StartTask(StartUp());
}

FrameTask CuttableSpawner::StartUp() {
    co_await platform::WaitUntilTrue{[this] { return IsInGame(); }};
    // Opens the report's entry before Spawning starts, so this level's first fruit is already
    // counted under it.
    GameReport::BeginLevel(InternalAppData::CurrentLevelIndex(), gameManager ? gameManager->LevelName() : std::string());
    if (!durationUpgrade)
        LogError("CuttableSpawner: durationUpgrade of '" + sceneObject().name() + "' is not set; the spawning time is 0",
                 &sceneObject());
    float seconds = durationUpgrade ? durationUpgrade->value() : 0.f;
    // Written as a negated test so that NaN, for which every comparison is false, is caught along
    // with negative and infinite values. A missing upgrade gives 0 and passes, so durationUpgrade
    // is not null inside this block.
    if (!(seconds >= 0.f && std::isfinite(seconds))) {
        // A negative time would leave the countdown without a valid range.
        const UpgradeSO& u = *durationUpgrade;
        // CurrentLevel() refers to an element of `levels`, so subtracting the start of the array
        // gives its index: the third element yields 2.
        const auto index = &u.CurrentLevel() - u.levels.data();
        LogError("CuttableSpawner: the duration upgrade '" + u.name() + "' (" + (u.path().empty() ? u.name() : u.path()) +
                     ") gives levels[" + std::to_string(index) + "].value = " + std::to_string(seconds) +
                     " seconds of spawning time; it must be 0 or more; the spawning time is 0",
                 &sceneObject());
        seconds = 0.f;
    }
    spawnDuration = timer = seconds;
    spawnPositions.clear();
    // Collected once per play-through, so a SpawnPosition activated later is not used.
    for (SpawnPosition* p : sceneObject().GetComponentsInChildren<SpawnPosition>(false)) spawnPositions.emplace_back(p);
    if (spawnPositions.empty() && !m_usable.empty())
        LogError("CuttableSpawner: '" + sceneObject().name() + "' has no active SpawnPosition under it; no fruit is "
                 "spawned",
                 &sceneObject());
    // The interface is injected and may arrive after play has begun. Until uiManagerPresent is
    // set, onFrame counts down without touching the slider.
    co_await platform::WaitUntilTrue{[this] { return uiManager.get() != nullptr; }};
    uiManagerPresent = true;
    if (platform::Slider* slider = uiManager->slider.get()) {
        // The maximum goes first so that the full duration fits the slider's range when the value
        // is set.
        slider->SetMaxValue(spawnDuration);
        slider->SetValue(spawnDuration);
    }
    StartTask(Spawning());
}

void CuttableSpawner::onFrame() {
    if (!IsInGame()) return;
    // Time stands still outside InGame. The clamp stops the last step at exactly 0: with 0.01 s
    // left and a frame of 0.016 s the timer becomes 0, not -0.006. Before StartUp sets the
    // duration both bounds are 0.
    timer = std::clamp(timer - world().clock().deltaTime(), 0.f, spawnDuration);
    if (uiManagerPresent) {
        if (platform::Slider* slider = uiManager ? uiManager->slider.get() : nullptr) slider->SetValue(timer);
    }
}

void CuttableSpawner::SpawnOne() {
    // Drawing a random element needs a non-empty list. The references are tested again after the
    // draw because a template or spawn point may have gone since it was collected; that turn then
    // places and counts nothing.
    if (m_usable.empty() || spawnPositions.empty()) return;
    const Cuttable* fruit = ListExtensions::GetRandomElement(m_usable).get();
    const SpawnPosition* at = ListExtensions::GetRandomElement(spawnPositions).get();
    if (!fruit || !at) return;
    SceneObject& copy = world().Instantiate(fruit->sceneObject());
    copy.transform().SetPosition(at->GetPosition());
    ++m_spawned;
    GameReport::Count(GameReport::FruitEvent::Spawned);
}

FrameTask CuttableSpawner::Spawning() {
    // The first fruit comes at once and the slider is checked again after each wait. A spawning
    // time of 1 s with an interval of 0.25 s gives about four fruit, depending on frame timing.
    while (SliderValue() > 0.f) {
        SpawnOne();
        co_await platform::WaitSeconds{spawnInterval};
    }
    co_await platform::WaitSeconds{kVictoryDelay};
    if (GameManager* gm = gameManager.get()) gm->FinishGameWithOutcome(GameOutcome::Victory);
}
