/*
 * Gathers play statistics and live game state into a JSON report, and keeps a checksum of the
 * simulation frame by frame. Event counts go into static storage, both as run totals and into the
 * newest level entry, and the report reads them next to whatever services exist at that moment.
 * The checksum is a world system: at each scene activation step it hashes the state, folds that
 * hash into a running value and keeps a short form for the early frames. The report includes it
 * when the default world has one.
 */
#include "game/flow/game_report.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/persistence/internal_app_data.h"
#include "game/blender/combo_manager.h"
#include "game/character/character_visuals.h"
#include "game/economy/currency_manager.h"
#include "game/flow/game_manager.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/sliced_fruit.h"
#include "game/juice/fruit_juice_filler.h"
#include "game/player/player_controller.h"
#include "platform/compat/bit_cast.h"

namespace {
const char* StateName(GameState s) {
    // There is no default case, so a compiler can warn when an enumerator is added but not named
    // here; a value outside the enum falls through to "unknown".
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
    // The limit lies just under 2^53, up to which a double holds every integer exactly, so the
    // cast loses nothing: 1250.0 prints as 1250. NaN and infinity fail the test and stay doubles.
    if (whole == money && std::fabs(money) < 9.0e15) return static_cast<std::int64_t>(money);
    return money;
}
}  // namespace

GameReport::RunCounters& GameReport::Counters() {
    // Built on first use, so counting works whatever the order of static initialisation.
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

// Opens the entry that receives all counts until the next call. Playing the same level again adds
// another entry instead of continuing the old one.
void GameReport::BeginLevel(int levelIndex, std::string level) {
    LevelCounters entry;
    entry.levelIndex = levelIndex;
    entry.level = std::move(level);
    Levels().push_back(std::move(entry));
}

void GameReport::Count(FruitEvent event) {
    RunCounters& run = Counters();
    // Null before the first BeginLevel or after a Reset; such events count in the run totals only,
    // so the level entries may add up to less than the totals.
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
    // Null both when there is no manager and when no outcome is recorded yet; "state" tells the
    // two apart.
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
    // Only the first filler is reported, even when several exist.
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
    // Without a world or a checksum system the key is left out, unlike the values above, which
    // become null.
    if (platform::World* world = platform::World::Default())
        if (const GameChecksum* checksum = world->FindSystem<GameChecksum>()) r["checksum"] = checksum->ToJson();
    return r;
}

namespace {

// FNV-1a over 64-bit words: cheap, and every bit of every word reaches the result.
class StateHash {
public:
    void Word(std::uint64_t w) {
        // Takes the low byte first by shifting, so the result does not depend on the machine's
        // byte order. The xor must precede the multiplication, as FNV-1a defines it.
        for (int i = 0; i < 8; ++i, w >>= 8) {
            m_h ^= w & 0xffu;
            m_h *= 0x100000001b3ull;
        }
    }
    // Hashes the bit pattern, not the numeric value: 0.0 and -0.0 compare equal but hash
    // differently, so matching checksums ask for bit-exact state.
    void Float(float f) { Word(platform::BitCast<std::uint32_t>(f)); }
    void Double(double d) { Word(platform::BitCast<std::uint64_t>(d)); }
    void Vec(const glm::vec3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Quat(const glm::quat& q) {
        Float(q.w);
        Float(q.x);
        Float(q.y);
        Float(q.z);
    }
    void Pose(const platform::Transform& t) {
        Vec(t.position());
        Quat(t.rotation());
    }
    [[nodiscard]] std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 0xcbf29ce484222325ull;
};

constexpr std::uint64_t kAbsent = 0x9e3779b97f4a7c15ull;  // marks a missing object

// A frame's own hash as kept in "perFrame": both halves of the 64-bit state hash folded.
std::uint32_t FoldFrameHash(std::uint64_t state) {
    // For example, 0x1111111122222222 gives 0x33333333; the cast drops the upper half.
    return static_cast<std::uint32_t>(state ^ (state >> 32));
}

std::string Hex(std::uint64_t v, int digits) {
    // Room for the 16 hex digits of a 64-bit value and the terminator. The width pads with zeros,
    // so 0x2a with 8 digits becomes "0000002a".
    char buf[17];
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

// The running value starts as the hash of no words. Reserving up front spares the recorded frames
// a reallocation.
GameChecksum::GameChecksum(platform::World& world) : m_world(world), m_value(StateHash{}.value()) {
    m_perFrame.reserve(kKeptFrames);
    // Last in the phase: after the scene loader has activated what finished loading.
    world.AddSystem(this, 1'000'000);
}

// The order of the words is part of the result: adding, removing or moving one changes every
// checksum, so values from before and after such a change cannot be compared.
std::uint64_t GameChecksum::HashState(platform::World& world) {
    StateHash h;
    const platform::FrameClock& clock = world.clock();
    h.Float(clock.timeScale());
    h.Float(clock.fixedDeltaTime());
    h.Double(clock.time());

    if (const GameManager* gm = GameManager::Acquire()) {
        h.Word(static_cast<std::uint64_t>(gm->CurrentGameState()));
        // The shift by 1 keeps 0 free for "no outcome", so an enumerator with value 0 still hashes
        // differently from none.
        h.Word(gm->RecordedOutcome() ? static_cast<std::uint64_t>(*gm->RecordedOutcome()) + 1 : 0);
    } else {
        h.Word(kAbsent);
    }
    h.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(InternalAppData::CurrentLevelIndex())));

    const PlayerController* player = PlayerController::Acquire();
    // A missing player and a player without a shuriken body take the same branch and hash alike.
    if (const platform::RigidBody* shuriken = player ? player->GetShurikenRigid() : nullptr) {
        h.Pose(shuriken->transform());
        h.Vec(shuriken->velocity());
        h.Vec(shuriken->angularVelocity());
    } else {
        h.Word(kAbsent);
    }
    const CharacterVisuals* chef = player ? player->visuals.get() : nullptr;
    if (const platform::RigidBody* root = chef ? chef->rootRagdollRigid.get() : nullptr)
        h.Pose(root->transform());
    else
        h.Word(kAbsent);

    std::uint64_t fruit = 0;
    // Poses are hashed in the order Live yields them, so the same fruit in another order gives
    // another hash.
    for (Cuttable* c : world.Live<Cuttable>()) {
        h.Pose(c->transform());
        ++fruit;
    }
    // The count closes the group. Without it, two fruit and one piece would hash like one fruit
    // and two pieces with the same poses in sequence.
    h.Word(fruit);
    std::uint64_t pieces = 0;
    for (SlicedFruit* p : world.Live<SlicedFruit>()) {
        h.Pose(p->transform());
        ++pieces;
    }
    h.Word(pieces);

    const CurrencyManager* currency = CurrencyManager::Instance();
    // The -1.0 keeps a missing manager distinct from a balance of 0.
    h.Double(currency ? currency->GetCurrentMoney() : -1.0);
    const ComboManager* combo = ComboManager::Acquire();
    h.Word(combo ? static_cast<std::uint64_t>(combo->GetCombo()) : kAbsent);
    return h.value();
}

void GameChecksum::OnSceneActivations() {
    const std::uint64_t state = HashState(m_world);
    // The running value folds each frame's hash in order, so equal values mean equal frames.
    StateHash fold;
    // The old value goes in before the new state, so the same frames in a different order end in a
    // different value.
    fold.Word(m_value);
    fold.Word(state);
    m_value = fold.value();
    ++m_frames;
    // Later frames still enter the running value and the frame count, so a difference after the
    // kept frames shows only in "value".
    if (m_perFrame.size() < kKeptFrames) m_perFrame.push_back(FoldFrameHash(state));
}

// Uses the same fold and width as "perFrame", so the text can be compared directly with an entry
// there.
std::string GameChecksum::FrameText(std::uint64_t state) {
    return Hex(FoldFrameHash(state), 8);
}

nlohmann::json GameChecksum::ToJson() const {
    nlohmann::json perFrame = nlohmann::json::array();
    for (std::uint32_t h : m_perFrame) perFrame.push_back(Hex(h, 8));
    // The hashes are written as hex text because many JSON readers hold numbers as doubles, which
    // cannot carry all 64 bits. "frames" may exceed the length of "perFrame".
    return {{"value", Hex(m_value, 16)}, {"frames", m_frames}, {"perFrame", std::move(perFrame)}};
}
