// One play-through of level 1 on the real content, from throw to win: the thrown shuriken cuts
// an apple placed in its path; the pieces fall into the kitchen, ride the shredder's rollers
// and reach the intake; each pays money from the apple's range, shakes the blender and fills
// the juice glass; the level is won five seconds after the time bar ran out and the stored
// level index moves on. Checks the order of events within and across frames as the game
// promises it (cut in the physics step, release in that step, detach at the end of the frame;
// payout before the glass fills; burst half a shred later, piece gone after a whole one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/input/user_input.h"
#include "framework/persistence/internal_app_data.h"
#include "game/blender/blender.h"
#include "game/blender/combo_manager.h"
#include "game/camera/camera_controller.h"
#include "game/constants.h"
#include "game/economy/currency_manager.h"
#include "game/events/eventer.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/cuttable_spawner.h"
#include "game/fruit/slice_pfx_controller.h"
#include "game/fruit/sliced_fruit.h"
#include "game/game_module.h"
#include "game/juice/fruit_juice_filler.h"
#include "game/player/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/slider.h"
#include "tests/support/game_session.h"

using namespace platform;
using testsupport::GameSession;

namespace {

// Listens to both fruit events. Its module is a dependency of the game's, so it hears each
// event before the game's listeners do: what it records is the state before they acted.
class SessionWatch {
    KESTREL_RECORD(SessionWatch)
public:
    static void Reflect(TypeBuilder<SessionWatch>& t) {
        t.method("OnFruitSliced", &SessionWatch::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
        t.method("OnSliceBlended", &SessionWatch::OnSliceBlended).methodMarker<OnLocalEventAttribute>();
    }
    struct Cut {
        Ref<Cuttable> fruit;
        bool isPlayer = false;
        std::int64_t frame = 0, step = 0;
        int comboBefore = 0;
        std::vector<Ref<SceneObject>> pieces;  // every piece of every cut group, still riding
        std::vector<std::uint64_t> pieceIds;   // their instance ids (they outlive the Refs)
        bool piecesKinematic = true;
        bool cameraShakeJustStarted = false;
    };
    struct Blend {
        Ref<SlicedFruit> piece;
        std::uint64_t pieceId = 0;  // the piece's SceneObject
        std::int64_t frame = 0;
        double time = 0;
        double moneyBefore = 0;
        int juiceBefore = 0;
        bool carried = false;  // kinematic under a "Shredder" trigger
        Color colour;
        int fill = 0;
        int burstIndex = 0;  // the shred pool's item the piece takes next
    };
    static inline std::vector<Cut> cuts;
    static inline std::vector<Blend> blends;
    static inline World* world = nullptr;
    static inline PhysicsWorld* physics = nullptr;

    static void OnFruitSliced(LocalEvents::FruitSliced& e) {
        Cut c;
        c.fruit = e.slicedFruit;
        c.isPlayer = e.isPlayer;
        c.frame = world->clock().frameCount();
        c.step = physics->stepCount();
        if (const ComboManager* combo = ComboManager::Acquire()) c.comboBefore = combo->GetCombo();
        if (const CameraController* camera = CameraController::Acquire())
            c.cameraShakeJustStarted = camera->ShakeTween().IsActive() && camera->ShakeTween().Elapsed() == 0.f;
        if (Cuttable* fruit = e.slicedFruit.get())
            for (int g = 0; g < fruit->subObjectsParent->childCount(); ++g) {
                Transform& group = fruit->subObjectsParent->GetChild(g);
                for (int i = 0; i < group.childCount(); ++i) {
                    SceneObject& piece = group.GetChild(i).sceneObject();
                    c.pieces.emplace_back(&piece);
                    c.pieceIds.push_back(piece.instanceId());
                    c.piecesKinematic = c.piecesKinematic && piece.GetComponent<RigidBody>()->isKinematic();
                }
            }
        cuts.push_back(std::move(c));
    }
    static void OnSliceBlended(LocalEvents::SliceBlended& e) {
        Blend b;
        b.piece = e.slicedFruit;
        b.frame = world->clock().frameCount();
        b.time = world->clock().time();
        b.moneyBefore = CurrencyManager::Instance()->GetCurrentMoney();
        if (const GameManager* gm = GameManager::Acquire()) b.burstIndex = gm->ShredSlicePfxFactory.currentIndex() + 1;
        const auto& glasses = FruitJuiceFiller::instances();
        b.juiceBefore = glasses.empty() || !glasses[0] ? -1 : glasses[0]->juiceIndex;
        if (SlicedFruit* p = e.slicedFruit.get()) {
            b.pieceId = p->sceneObject().instanceId();
            const Transform* parent = p->transform().parent();
            b.carried = p->rb->isKinematic() && parent && parent->CompareTag(Constants::Tags::Shredder);
            b.colour = p->sliceParticleColor.colorMax;
            b.fill = p->fillByAmount;
        }
        blends.push_back(b);
    }
};

// Looks at the frame in which `target` is cut, after every hook and before the end-of-frame
// actions.
class LateProbe : public GameComponent {
    KESTREL_CLASS(LateProbe, GameComponent)
public:
    static void Reflect(TypeBuilder<LateProbe>&) {}
    struct Seen {
        std::int64_t frame = 0;
        int released = 0;       // pieces with a SlicedFruit, dynamic, still under their group
        int zVelocityOff = 0;   // of those, the ones whose z velocity is not about -3
        bool fruitActive = false;
    };
    static inline std::vector<Seen> seen;
    static inline Ref<Cuttable> target;
    void onLateFrame() override {
        const auto it = std::find_if(SessionWatch::cuts.begin(), SessionWatch::cuts.end(), [](const SessionWatch::Cut& c) {
            return target && c.fruit.get() == target.get();
        });
        if (it == SessionWatch::cuts.end() || it->frame != world().clock().frameCount()) return;
        const SessionWatch::Cut& cut = *it;
        Seen s;
        s.frame = cut.frame;
        s.fruitActive = cut.fruit && cut.fruit->sceneObject().activeInHierarchy();
        for (const auto& p : cut.pieces) {
            if (!p || !p->GetComponent<SlicedFruit>()) continue;
            const RigidBody* body = p->GetComponent<RigidBody>();
            if (body->isKinematic() || !p->transform().parent()) continue;
            ++s.released;
            if (std::abs(body->velocity().z + 3.f) > 0.3f) ++s.zVelocityOff;
        }
        seen.push_back(s);
    }
};

constexpr const char* kWatchModule = "Tests.FruitSession";

class FruitSession : public ::testing::Test {
protected:
    FruitSession() {
        SessionWatch::cuts.clear();
        SessionWatch::blends.clear();
        LateProbe::seen.clear();
        LateProbe::target = Ref<Cuttable>();
        ModuleRegistry::ResetForTests();
        RegisterGameModules({kWatchModule});
        ModuleRegistry::Define(kWatchModule).Add<SessionWatch, LateProbe>();
        game = std::make_unique<GameSession>();
        SessionWatch::world = &game->world();
        SessionWatch::physics = &game->physics();
    }
    ~FruitSession() override {
        LateProbe::target = Ref<Cuttable>();
        if (CurrencyManager* money = CurrencyManager::Instance()) money->RemoveMoneyChangeListener(kPayKey);
        game.reset();
        ModuleRegistry::ResetForTests();
        RegisterGameModules();
    }

    // Presses, drags by `drag` pixels over `frames` frames and releases.
    void Throw(glm::vec2 drag, int frames) {
        const glm::vec2 at{360.f, 400.f};
        game->pointer().Press(at.x, at.y);
        for (int i = 1; i <= frames; ++i) {
            game->Frames(1);
            const glm::vec2 p = at + drag * (static_cast<float>(i) / static_cast<float>(frames));
            game->pointer().Move(p.x, p.y);
        }
        game->Frames(1);
        game->pointer().Release(at.x + drag.x, at.y + drag.y);
        game->Frames(1);
    }
    // The level's apple template (level 1 spawns apples).
    const SceneObject* AppleTemplate() {
        for (const CuttableSpawner* s : game->world().FindComponents<CuttableSpawner>())
            for (const auto& t : s->toSpawn)
                if (t && t->sceneObject().name().find("Apple") != std::string::npos) return &t->sceneObject();
        return nullptr;
    }
    double Now() { return game->world().clock().time(); }

    struct Payout {
        int previous, current;
        std::size_t blendsSeen;  // SessionWatch::blends.size() at the payout
        int juiceIndex;          // of the first glass at the payout
    };
    static constexpr CallbackKey kPayKey{&kWatchModule, 1};
    std::vector<Payout> payouts;
    std::unique_ptr<GameSession> game;
};

// The glass rows the band rule gives for these blends, in order: a new colour at every
// `every`-th segment, a full glass repainting its top row.
std::vector<Color> ExpectedRows(const std::vector<SessionWatch::Blend>& blends, int segments, int every, int& filled) {
    std::vector<Color> rows(static_cast<std::size_t>(segments));
    Color held{0, 0, 0, 0};
    filled = 0;
    for (const auto& b : blends)
        for (int k = 0; k < b.fill; ++k) {
            if (filled % every == 0) held = b.colour;
            rows[static_cast<std::size_t>(std::min(filled, segments - 1))] = held;
            if (filled < segments) ++filled;
        }
    return rows;
}

}  // namespace

TEST_F(FruitSession, AThrownShurikenCutsAnAppleWhosePiecesAreBlendedPaidAndPouredThenTheLevelIsWon) {
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->StartPlaying());
    game->Frames(1);
    GameManager* gm = game->gameManager();
    ASSERT_EQ(gm->CurrentGameState(), GameState::InGame);
    ASSERT_EQ(InternalAppData::CurrentLevelIndex(), 0);
    CurrencyManager* currency = CurrencyManager::Instance();
    ASSERT_NE(currency, nullptr);
    const double startMoney = currency->GetCurrentMoney();
    currency->AddMoneyChangeListener(kPayKey, [this](int previous, int current) {
        const auto& glasses = FruitJuiceFiller::instances();
        payouts.push_back({previous, current, SessionWatch::blends.size(),
                           glasses.empty() || !glasses[0] ? -1 : glasses[0]->juiceIndex});
    });
    payouts.clear();  // the announcement on adding
    game->world().CreateObject("Late Probe").AddComponent<LateProbe>();

    PlayerController* player = game->player();
    ASSERT_NE(player, nullptr);
    RigidBody* shuriken = player->GetShurikenRigid();
    ASSERT_TRUE(game->FramesUntil([&] { return glm::length(shuriken->velocity()) < 0.05f; }, 240))
        << "the shuriken comes to rest on its floor";
    const SceneObject* appleTemplate = AppleTemplate();
    ASSERT_NE(appleTemplate, nullptr);
    const Cuttable& appleSpec = *appleTemplate->GetComponent<Cuttable>();

    // A throw straight up at 12 units/s; the apple is put into its path at once.
    const float ppu = UserInput::Instance()->GetPPU();
    Throw({0.f, 12.f / player->speed * ppu}, 10);
    ASSERT_GT(shuriken->velocity().y, 10.f);
    SceneObject& apple = game->world().Instantiate(*appleTemplate);
    apple.transform().SetPosition(shuriken->position() + glm::vec3(0, 1.6f, 0));
    const Ref<Cuttable> appleRef(apple.GetComponent<Cuttable>());
    LateProbe::target = appleRef;

    // ---- the cut
    const auto appleCut = [&]() -> const SessionWatch::Cut* {
        for (const auto& c : SessionWatch::cuts)
            if (c.fruit.get() == appleRef.get()) return &c;
        return nullptr;
    };
    ASSERT_TRUE(game->FramesUntil([&] { return appleCut() != nullptr; }, 60)) << "the shuriken reached the apple";
    const SessionWatch::Cut cut = *appleCut();
    EXPECT_TRUE(cut.isPlayer);
    EXPECT_TRUE(cut.piecesKinematic) << "FruitSliced is raised before any piece is released";
    EXPECT_TRUE(cut.cameraShakeJustStarted) << "the camera shake starts right before FruitSliced";
    EXPECT_GT(cut.step, 0);
    int playerCutsBefore = 0;
    for (const auto& c : SessionWatch::cuts)
        if (&c != appleCut() && c.isPlayer && c.frame <= cut.frame) ++playerCutsBefore;
    EXPECT_EQ(cut.comboBefore, playerCutsBefore) << "the press started a new combo";
    EXPECT_EQ(ComboManager::Acquire()->GetCombo(), playerCutsBefore + 1);
    SlicePfxController* flash = gm->SlicePfxFactory.LastItem().get();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->mainPfx->isPlaying());
    ASSERT_FALSE(flash->colorPfxes.empty());
    EXPECT_EQ(flash->colorPfxes[0]->GetStartColor().colorMax, appleSpec.sliceParticleColor.colorMax);

    // Same step: the chosen group's pieces were released with the cut's velocities; at the
    // end of that frame they were detached and the fruit removed.
    ASSERT_EQ(LateProbe::seen.size(), 1u) << "the probe saw the frame of the apple's cut";
    EXPECT_GE(LateProbe::seen[0].released, 2) << "after every hook, the pieces are free bodies still in their group";
    EXPECT_EQ(LateProbe::seen[0].zVelocityOff, 0);
    EXPECT_TRUE(LateProbe::seen[0].fruitActive);
    std::vector<Ref<SlicedFruit>> pieces;
    for (const auto& p : cut.pieces)
        if (p)
            if (SlicedFruit* s = p->GetComponent<SlicedFruit>()) {
                pieces.emplace_back(s);
                EXPECT_EQ(s->transform().parent(), nullptr) << "detached at the end of the cut frame";
                EXPECT_FALSE(s->rb->isKinematic());
                EXPECT_EQ(s->monetaryValuePerSliceMinMax, appleSpec.monetaryValuePerSliceMinMax);
                EXPECT_EQ(s->fillByAmount, 1);  // the apple fills (1, 1) per piece
            }
    EXPECT_EQ(static_cast<int>(pieces.size()), LateProbe::seen[0].released);
    EXPECT_TRUE(!appleRef || !appleRef->sceneObject().activeSelf()) << "the fruit is gone after its cut frame";

    // ---- the pieces ride the rollers into the intake
    std::map<std::uint64_t, bool> rode;  // by the piece's instance id
    const auto piecesLeft = [&] {
        int left = 0;
        for (const auto& p : pieces)
            if (p) {
                ++left;
                const Transform* parent = p->transform().parent();
                if (p->rb->isKinematic() && parent && parent->CompareTag(Constants::Tags::Shredder))
                    rode[p->sceneObject().instanceId()] = true;
            }
        return left;
    };
    const auto blendOf = [&](const SlicedFruit* p) -> const SessionWatch::Blend* {
        for (const auto& b : SessionWatch::blends)
            if (b.piece.get() == p) return &b;
        return nullptr;
    };
    // The first apple piece to reach the intake is watched closely.
    ASSERT_TRUE(game->FramesUntil(
        [&] {
            piecesLeft();
            for (const auto& p : pieces)
                if (blendOf(p.get())) return true;
            return false;
        },
        60 * 8))
        << "an apple piece reached the intake";
    const SlicedFruit* first = nullptr;
    for (const auto& p : pieces)
        if (const auto* b = blendOf(p.get()); b && (!first || b->frame < blendOf(first)->frame)) first = p.get();
    const SessionWatch::Blend firstBlend = *blendOf(first);
    const Ref<SlicedFruit> firstRef(const_cast<SlicedFruit*>(first));
    // In the blend frame: the drip at the drip point in the apple's colour, the propeller
    // shaking, the burst placed at the piece but not yet playing.
    Blender* blender = Blender::Acquire();
    ASSERT_NE(blender, nullptr);
    SlicePfxController* drip = gm->BlendDripPfxFactory.LastItem().get();
    ASSERT_NE(drip, nullptr);
    EXPECT_TRUE(drip->mainPfx->isPlaying());
    EXPECT_LT(glm::distance(drip->transform().position(), blender->dripPfxPosTran->position()), 1e-3f);
    EXPECT_EQ(drip->mainPfx->GetStartColor().colorMax, appleSpec.sliceParticleColor.colorMax);
    EXPECT_TRUE(blender->currentShake().IsActive());
    // Its burst: the pool's next item at the raise (another piece may take one after it in
    // the same frame).
    const auto& bursts = *gm->ShredSlicePfxFactory.items();
    SlicePfxController* burst = bursts[static_cast<std::size_t>(firstBlend.burstIndex) % bursts.size()].get();
    ASSERT_NE(burst, nullptr);
    EXPECT_LT(glm::distance(burst->transform().position(), firstRef->transform().position()), 0.15f);
    EXPECT_FALSE(firstRef->col->enabled());
    // The pool's instance may still be playing an earlier burst: its restart is the new one.
    bool wasPlaying = burst->mainPfx->isPlaying();
    float lastTime = burst->mainPfx->time();
    ASSERT_TRUE(game->FramesUntil(
        [&] {
            const bool playing = burst->mainPfx->isPlaying();
            const float t = burst->mainPfx->time();
            const bool started = playing && (!wasPlaying || t < lastTime);
            wasPlaying = playing;
            lastTime = t;
            return started;
        },
        60));
    const double frameTime = 1.0 / 60.0 * game->world().clock().timeScale();
    EXPECT_NEAR(Now() - firstBlend.time, 0.2, 1.5 * frameTime) << "the burst plays half a shred later";
    EXPECT_EQ(burst->mainPfx->GetStartColor().colorMax, appleSpec.sliceParticleColor.colorMax);
    EXPECT_TRUE(firstRef);
    ASSERT_TRUE(game->FramesUntil([&] { return !firstRef; }, 60));
    EXPECT_NEAR(Now() - firstBlend.time, 0.4, 2.5 * frameTime) << "the piece is gone after a whole shred";

    const bool allArrived = game->FramesUntil([&] { return piecesLeft() == 0; }, 60 * 15);
    for (const auto& p : pieces)
        if (p) {
            const glm::vec3 at = p->transform().position(), v = p->rb->velocity();
            ADD_FAILURE() << "a piece never reached the intake: at (" << at.x << ", " << at.y << ", " << at.z
                          << "), velocity (" << v.x << ", " << v.y << ", " << v.z << "), kinematic "
                          << p->rb->isKinematic() << ", parent "
                          << (p->transform().parent() ? p->transform().parent()->sceneObject().name() : "none");
        }
    ASSERT_TRUE(allArrived);
    EXPECT_GE(static_cast<int>(rode.size()), 1) << "the rollers carried pieces";

    // Each apple piece was blended once and paid, inside its SliceBlended and before the
    // glass filled, the truncation of a draw from the apple's range.
    const glm::vec2 range = appleSpec.monetaryValuePerSliceMinMax;
    for (std::size_t i = 0; i < SessionWatch::blends.size(); ++i) {
        const SessionWatch::Blend& b = SessionWatch::blends[i];
        const bool isApple = std::count(cut.pieceIds.begin(), cut.pieceIds.end(), b.pieceId) > 0;
        const auto paid = std::find_if(payouts.begin(), payouts.end(), [&](const Payout& p) { return p.blendsSeen == i + 1; });
        ASSERT_NE(paid, payouts.end()) << "blend " << i << " paid";
        EXPECT_EQ(paid->juiceIndex, b.juiceBefore) << "paid before the glass filled";
        if (isApple) {
            const int amount = paid->current - paid->previous;
            EXPECT_GE(amount, static_cast<int>(range.x));
            EXPECT_LE(amount, static_cast<int>(range.y));
            EXPECT_EQ(b.colour, appleSpec.sliceParticleColor.colorMax);
            if (rode.count(b.pieceId)) {
                EXPECT_TRUE(b.carried)
                    << "a piece caught by the rollers rides them into the intake";
            }
        }
    }
    int applePieces = 0;
    for (const auto& b : SessionWatch::blends)
        applePieces += static_cast<int>(std::count(cut.pieceIds.begin(), cut.pieceIds.end(), b.pieceId));
    EXPECT_EQ(applePieces, static_cast<int>(pieces.size())) << "each piece was blended exactly once";
    int paidTotal = 0;
    for (const Payout& p : payouts) paidTotal += p.current - p.previous;
    EXPECT_EQ(currency->GetCurrentMoney(), startMoney + paidTotal);
    EXPECT_EQ(payouts.size(), SessionWatch::blends.size()) << "one payout per blended piece";

    // ---- the glass: rows by the band rule, the level towards 0.9 n / 10
    const auto& glasses = FruitJuiceFiller::instances();
    ASSERT_FALSE(glasses.empty());
    FruitJuiceFiller& glass = *glasses[0];
    ASSERT_TRUE(game->FramesUntil([&] { return !glass.fillTween.IsActive(); }, 120));
    int filled = 0;
    const std::vector<Color> rows =
        ExpectedRows(SessionWatch::blends, glass.fillSegments, glass.changeColorEveryAfter, filled);
    EXPECT_EQ(glass.juiceIndex, filled);
    EXPECT_GE(filled, static_cast<int>(pieces.size()));
    for (int y = 0; y < filled; ++y) {
        const glm::vec4 got = glass.fillMap->GetPixel(0, y).ToVec4(), want = rows[static_cast<std::size_t>(y)].ToVec4();
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got[ch], want[ch], 0.6f / 255.f) << "row " << y << " channel " << ch;
    }
    EXPECT_NEAR(glass.uniRend->GetPropertyValue<float>("_FillAmount"), 0.9f * static_cast<float>(filled) / 10.f, 1e-4f);

    // ---- the win: 5 s of game time after the time bar reached 0, the index advanced
    const Slider* bar = UiManager::Acquire()->slider.get();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->maxValue(), 8.f) << "level 0 of the duration upgrade";
    ASSERT_TRUE(game->FramesUntil([&] { return bar->value() <= 0.f; }, 60 * 12));
    const double ranOut = Now();
    EXPECT_FALSE(gm->RecordedOutcome().has_value());
    ASSERT_TRUE(game->FramesUntil([&] { return gm->RecordedOutcome().has_value(); }, 60 * 7));
    const double spawnInterval = game->world().FindComponents<CuttableSpawner>().front()->spawnInterval;
    EXPECT_GE(Now() - ranOut, 5.0 - 1.0 / 60);
    EXPECT_LE(Now() - ranOut, 5.0 + spawnInterval + 2.0 / 60) << "the grace period starts at the next spawn check";
    EXPECT_EQ(*gm->RecordedOutcome(), GameOutcome::Victory);
    EXPECT_EQ(gm->CurrentGameState(), GameState::GameOver);
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), 1);
    EXPECT_TRUE(blender->confettiShowObj->activeSelf());

    // ---- the report agrees
    const nlohmann::json report = GameReport::Build();
    EXPECT_EQ(report["outcome"], "Victory");
    EXPECT_EQ(report["levelIndex"], 1);
    ASSERT_EQ(report["levels"].size(), 1u);
    EXPECT_EQ(report["levels"][0]["levelIndex"], 0);
    EXPECT_EQ(report["fruitSliced"], static_cast<int>(SessionWatch::cuts.size()));
    EXPECT_EQ(report["piecesBlended"], static_cast<int>(SessionWatch::blends.size()));
    EXPECT_EQ(report["money"].get<double>(), currency->GetCurrentMoney());
    EXPECT_EQ(report["juiceSegments"], glass.juiceIndex);
    EXPECT_GE(report["maxCombo"].get<int>(), 1);
    EXPECT_GT(report["fruitSpawned"].get<int>(), 20) << "8 s of spawning at 0.3 s";
}
