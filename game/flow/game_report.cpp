#include "game/flow/game_report.h"

#include <cmath>
#include <cstdint>

#include "framework/persistence/internal_app_data.h"
#include "game/economy/currency_manager.h"
#include "game/blender/combo_manager.h"
#include "game/flow/game_manager.h"
#include "game/juice/fruit_juice_filler.h"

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
// Whole amounts (the usual case) print as integers.
nlohmann::json MoneyJson(double money) {
    const double whole = std::floor(money);
    if (whole == money && std::fabs(money) < 9.0e15) return static_cast<std::int64_t>(money);
    return money;
}
}  // namespace

GameReport::RunCounters& GameReport::Counters() {
    static RunCounters counters;
    return counters;
}

std::vector<GameReport::LevelCounters>& GameReport::Levels() {
    static std::vector<LevelCounters> levels;
    return levels;
}

void GameReport::Reset() {
    Counters() = RunCounters{};
    Levels().clear();
}

void GameReport::BeginLevel(int levelIndex, std::string level) {
    LevelCounters entry;
    entry.levelIndex = levelIndex;
    entry.level = std::move(level);
    Levels().push_back(std::move(entry));
}

void GameReport::Count(FruitEvent event) {
    RunCounters& run = Counters();
    LevelCounters* level = Levels().empty() ? nullptr : &Levels().back();
    switch (event) {
        case FruitEvent::Spawned:
            ++run.fruitSpawned;
            if (level) ++level->fruitSpawned;
            break;
        case FruitEvent::Sliced:
            ++run.fruitSliced;
            if (level) ++level->fruitSliced;
            break;
        case FruitEvent::Blended:
            ++run.piecesBlended;
            if (level) ++level->piecesBlended;
            break;
    }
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
    r["fruitSpawned"] = c.fruitSpawned;
    r["fruitSliced"] = c.fruitSliced;
    r["piecesBlended"] = c.piecesBlended;
    const CurrencyManager* money = CurrencyManager::Instance();
    r["money"] = money ? MoneyJson(money->GetCurrentMoney()) : nlohmann::json();
    const ComboManager* combo = ComboManager::Acquire();
    r["maxCombo"] = combo ? nlohmann::json(combo->GetMaxCombo()) : nlohmann::json();
    const FruitJuiceFiller* glass = FruitJuiceFiller::instances().empty() ? nullptr : FruitJuiceFiller::instances().front().get();
    r["juiceSegments"] = glass ? nlohmann::json(glass->juiceIndex) : nlohmann::json();
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelCounters& l : Levels())
        levels.push_back({{"levelIndex", l.levelIndex},
                          {"level", l.level},
                          {"fruitSpawned", l.fruitSpawned},
                          {"fruitSliced", l.fruitSliced},
                          {"piecesBlended", l.piecesBlended}});
    r["levels"] = std::move(levels);
    return r;
}
