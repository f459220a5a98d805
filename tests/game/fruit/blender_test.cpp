// The blender and the combo counter: the listener table, the combo's timeout and reset,
// the payout, the drip and propeller shake, and the finish show.
#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>

#include "framework/audio/sound_manager.h"
#include "game/blender/blender.h"
#include "game/blender/combo_manager.h"
#include "game/economy/currency_manager.h"
#include "game/events/eventer.h"
#include "game/fruit/slice_pfx_controller.h"
#include "tests/game/fruit/fruit_world.h"

using namespace fruittest;

namespace {

// The blender and the combo counter sit on one object beside a started GameManager. The tests
// drive them by raising slice and blend events on the bus, by calling a listener directly, or by
// starting and finishing the game.
class BlenderAndCombo : public FruitWorld {
protected:
    void SetUp() override {
        FruitWorld::SetUp();
        // The manager comes first and is already started, because a blend takes its drip effect
        // from the manager's pool.
        gm = &MakeGameManager();
        SceneObject& o = world->CreateObject("Blender");
        propeller = &world->CreateObject("Propeller", &o.transform());
        propeller->transform().SetLocalPosition({0, 1, 0});
        drip = &world->CreateObject("Drip Point", &o.transform());
        drip->transform().SetLocalPosition({0.5f, 2, 0});
        confetti = &world->CreateObject("Confetti", &o.transform());
        confetti->SetActive(false);
        // The object stays inactive while its components are added and their fields filled in, so
        // they come alive with the propeller, drip point and sounds already set. The frame after
        // activation lets them start.
        o.SetActive(false);
        blender = &o.AddComponent<Blender>();
        blender->blenderPropeller = &propeller->transform();
        blender->dripPfxPosTran = &drip->transform();
        blender->confettiShowObj = confetti;
        blender->shakeStrengthMinMax = {0.1f, 0.2f};
        blender->shakeDurMinMax = {0.3f, 0.5f};
        blender->shakeVibratoMinMax = {8, 12};
        blender->sliceSound = game->Load<SoundAsset>("Sounds/SliceSound.asset.json");
        blender->winSound = game->Load<SoundAsset>("Sounds/WinSound.asset.json");
        combo = &o.AddComponent<ComboManager>();
        o.SetActive(true);
        RunFrames(1);
    }
    // Sets only the player flag and names no fruit, which is enough for the buzz, the sound and
    // the count.
    void Slice(bool isPlayer) {
        Eventer::Raise<LocalEvents::FruitSliced>([&](LocalEvents::FruitSliced& e) { e.isPlayer = isPlayer; });
    }
    // Makes a loose piece without gravity, so it stays where it is while frames run. `money` holds
    // the lowest and highest payout.
    SlicedFruit& Piece(glm::vec2 money, Color juice = Color(1, 0.5f, 0, 1)) {
        SceneObject& o = world->CreateObject("Piece");
        o.AddComponent<RigidBody>().SetUseGravity(false);
        o.AddComponent<SphereCollider>();
        SlicedFruit& p = o.AddComponent<SlicedFruit>();
        p.monetaryValuePerSliceMinMax = money;
        p.sliceParticleColor = ParticleColor(juice);
        return p;
    }
    void Blend(SlicedFruit& p) {
        Eventer::Raise<LocalEvents::SliceBlended>([&](LocalEvents::SliceBlended& e) { e.slicedFruit = &p; });
    }
    // Counts the current handles whose source holds this asset's clip, and skips null handles or
    // sources. Callers compare with a count taken just before, since earlier sounds may still be
    // in the list.
    int SoundsOf(const SoundAsset* asset) {
        int n = 0;
        for (const auto& h : SoundManager::Instance()->GetCurrentHandles())
            n += h && h->GetSource() && h->GetSource()->currentClip == asset->soundData().audioClip();
        return n;
    }
    // Rounds to whole frames at 60 per second: 1.9 s gives 114 frames and 2.1 s gives 126.
    void RunSeconds(double s) { RunFrames(static_cast<int>(std::lround(s * 60))); }

    GameManager* gm = nullptr;
    Blender* blender = nullptr;
    ComboManager* combo = nullptr;
    SceneObject *propeller = nullptr, *drip = nullptr, *confetti = nullptr;
};

std::vector<std::string> ListenerClasses(const char* event) {
    std::vector<std::string> names;
    for (const MethodInfo* m : Eventer::ListenersOf(event)) names.push_back(m->declaringType->name());
    return names;
}

}  // namespace

TEST_F(BlenderAndCombo, TheFruitEventListenersRunInTheOrderOfTheTable) {
    // The fixture creates no UiManager and no FruitJuiceFiller, yet both are listed: the table
    // holds listener methods by class, not live components.
    EXPECT_EQ(ListenerClasses("FruitSliced"), (std::vector<std::string>{"Blender", "ComboManager", "UiManager"}));
    EXPECT_EQ(ListenerClasses("SliceBlended"), (std::vector<std::string>{"Blender", "ComboManager", "FruitJuiceFiller"}));
}

TEST_F(BlenderAndCombo, TheComboTimesOutAfterTwoSecondsOfGameTimeAndAtEveryPress) {
    struct Case {
        const char* name;
        double gap;  // seconds between two player slices
        bool pressBetween;
        int comboAfterSecond;
    };
    // The first two gaps lie just either side of the two seconds. The third is far below them, so
    // there only the press can explain a combo that starts again at 1.
    const Case cases[] = {
        {"1.9 s apart", 1.9, false, 2},
        {"2.1 s apart", 2.1, false, 1},
        {"a press between", 0.5, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeconds(2.5);  // any earlier combo has timed out
        ASSERT_EQ(combo->GetCombo(), 0);
        Slice(true);
        EXPECT_EQ(combo->GetCombo(), 1);
        if (c.pressBetween) {
            driver->Press(100, 100);
            driver->Release(100, 100, 1);
        }
        RunSeconds(c.gap);
        Slice(true);
        EXPECT_EQ(combo->GetCombo(), c.comboAfterSecond);
    }
    // The maximum outlives timeouts and presses: the first case reached 2 and the later resets did
    // not lower it.
    EXPECT_EQ(combo->GetMaxCombo(), 2);
}

// Both kinds of slice add one sound, but the count moves from 0 to 1 only at the player's.
TEST_F(BlenderAndCombo, ASliceNotByThePlayerBuzzesAndSoundsButDoesNotCount) {
    const int before = SoundsOf(blender->sliceSound.get());
    Slice(false);
    EXPECT_EQ(combo->GetCombo(), 0);
    EXPECT_EQ(SoundsOf(blender->sliceSound.get()), before + 1);
    Slice(true);
    EXPECT_EQ(combo->GetCombo(), 1);
    EXPECT_EQ(SoundsOf(blender->sliceSound.get()), before + 2);
}

TEST_F(BlenderAndCombo, APayoutIsTheTruncatedDrawFromThePiecesRange) {
    CurrencyManager& money = *CurrencyManager::Instance();
    SlicedFruit& piece = Piece({1, 3});
    std::set<double> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // The same seed is set twice, first to work out the expected payout and then for the
        // listener to repeat the draw. A draw of 2.7 pays 2.
        Random::Seed(seed);
        const int expected = static_cast<int>(Random::Range(1.f, 3.f));
        Random::Seed(seed);
        double before = money.GetCurrentMoney();
        LocalEvents::SliceBlended e;
        e.slicedFruit = &piece;
        // Calling the listener directly makes its draw the first after seeding. Through the bus
        // the blender's listener would run in between and could use up random numbers.
        ComboManager::OnSliceBlended(e);
        EXPECT_EQ(money.GetCurrentMoney() - before, expected);
        // Through the bus (the blender's listener runs first), every payout is 1 or 2.
        before = money.GetCurrentMoney();
        Blend(piece);
        seen.insert(money.GetCurrentMoney() - before);
    }
    // Comparing the whole set also demands that both payouts turn up within the forty seeds, not
    // just that none falls outside.
    EXPECT_EQ(seen, (std::set<double>{1, 2}));
    // A range of (0, 0) pays nothing, and the money listeners still hear of it.
    int told = 0;
    money.AddMoneyChangeListener(CallbackKey{this, 1}, [&](int, int) { ++told; });
    // Cleared after registering, so a call made during registration would not be counted with the
    // blend's.
    told = 0;
    const double before = money.GetCurrentMoney();
    Blend(Piece({0, 0}));
    EXPECT_EQ(money.GetCurrentMoney(), before);
    EXPECT_EQ(told, 1);
}

TEST_F(BlenderAndCombo, ABlendDripsInThePiecesColourAndANewBlendRestartsTheShake) {
    const Color juice(0.2f, 0.8f, 0.1f, 1.f);
    SlicedFruit& piece = Piece({0, 0}, juice);
    Blend(piece);
    // The last item is the effect the blend has just taken from the pool.
    SlicePfxController* fx = gm->BlendDripPfxFactory.LastItem().get();
    ASSERT_NE(fx, nullptr);
    EXPECT_LT(glm::distance(fx->transform().position(), drip->transform().position()), 1e-4f);
    EXPECT_TRUE(fx->mainPfx->isPlaying());
    for (const auto& c : fx->colorPfxes) EXPECT_EQ(c->GetStartColor().colorMax, juice);

    const glm::vec3 rest = propeller->transform().localPosition();
    // Five frames are about 0.08 s, well inside the shortest shake of 0.3 s.
    RunFrames(5);
    EXPECT_GT(glm::distance(propeller->transform().localPosition(), rest), 1e-4f);  // shaking
    // Keeps the first shake's handle, to tell its end apart from the start of the second.
    const platform::TweenHandle first = blender->currentShake();
    Blend(piece);
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(blender->currentShake().IsActive());
    // Checked before another frame runs. If the second shake began from a displaced propeller, it
    // would also end there, and repeated blends would make the propeller drift.
    EXPECT_LT(glm::distance(propeller->transform().localPosition(), rest), 1e-4f);  // back at rest first
    // One second outlasts the longest shake of 0.5 s.
    RunFrames(60);
    EXPECT_LT(glm::distance(propeller->transform().localPosition(), rest), 1e-4f);  // a shake ends where it began
}

TEST_F(BlenderAndCombo, EveryFinishShowsTheConfettiAndPlaysTheWinSound) {
    for (GameOutcome outcome : {GameOutcome::Defeat, GameOutcome::Victory}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        // Hidden again for each outcome, as the round before leaves the confetti showing and would
        // make the check pass by itself.
        confetti->SetActive(false);
        gm->StartGame();
        const int before = SoundsOf(blender->winSound.get());
        gm->FinishGameWithOutcome(outcome);
        EXPECT_TRUE(confetti->activeSelf());
        EXPECT_EQ(SoundsOf(blender->winSound.get()), before + 1);
        gm->FinishGameWithOutcome(outcome);  // announced once only
        EXPECT_EQ(SoundsOf(blender->winSound.get()), before + 1);
    }
}
