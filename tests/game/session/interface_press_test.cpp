// Presses in the whole game: a press that goes down on an interface button belongs to the
// interface from press to release; it never aims, slows time or throws, even when the
// pointer is dragged off the button before the release. The same drag on the open room
// aims (the aim arrow shows) and throws. On the Intro, a press on an upgrade slot's button
// buys without starting the level.
#include <gtest/gtest.h>

#include <ostream>

#include "game/economy/currency_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/player/player_controller.h"
#include "game/ui/audio_button_ui.h"
#include "platform/prefs/prefs_store.h"
#include "tests/support/game_session.h"
#include "tests/support/ui_query.h"

using testsupport::GameSession;

namespace {

struct PressCase {
    const char* name;
    const char* button;  // interface object pressed; null: an empty spot of the room
};
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class PressInPlay : public ::testing::TestWithParam<PressCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.ok());
        ASSERT_TRUE(game.StartPlaying());
        ASSERT_TRUE(game.FramesUntil([this] { return Find("Canvas/In Game") && Find("Canvas/In Game")->activeSelf(); }, 60));
        game.Frames(2);
        ASSERT_EQ(game.gameManager()->CurrentGameState(), GameState::InGame);
    }
    platform::SceneObject* Find(const char* path) { return testsupport::FindInScene(game.world(), "Interface", path); }

    GameSession game;
};

TEST_P(PressInPlay, APressOnAButtonNeitherAimsNorThrowsOneOnTheRoomDoes) {
    const PressCase& c = GetParam();
    PlayerController* player = game.player();
    ASSERT_NE(player, nullptr);
    platform::SceneObject* arrow = Find("Canvas/In Game/Aim/Arrow Holder/Arrow");
    ASSERT_NE(arrow, nullptr);
    glm::vec2 at{360.f, 500.f};
    if (c.button) {
        platform::SceneObject* button = Find(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        at = testsupport::ScreenCentre(game.world(), *button);
    }
    const bool soundBefore = AudioButtonUI::IsSoundOn();
    const int throwsBefore = GameReport::Counters().throws;

    // Press, hold, drag 250 pixels down (off any button), release.
    game.pointer().Press(at.x, at.y);
    for (int i = 1; i <= 10; ++i) {
        game.Frames(1);
        game.pointer().Move(at.x, at.y - 25.f * static_cast<float>(i));
    }
    game.Frames(1);
    const bool aimed = player->isAiming();
    const bool arrowShown = arrow->activeInHierarchy();
    const float timeScale = game.world().clock().timeScale();
    game.pointer().Release(at.x, at.y - 250.f);
    game.Frames(2);

    const bool onButton = c.button != nullptr;
    EXPECT_EQ(aimed, !onButton);
    EXPECT_EQ(arrowShown, !onButton) << "the aim arrow shows only while aiming";
    if (onButton) {
        EXPECT_NEAR(timeScale, 1.f, 1e-3f) << "no slow motion";
    } else {
        EXPECT_LT(timeScale, 0.9f) << "slow motion while aiming";
    }
    EXPECT_EQ(GameReport::Counters().throws - throwsBefore, onButton ? 0 : 1);
    EXPECT_FALSE(player->isAiming());
    EXPECT_FALSE(arrow->activeInHierarchy());
    // The sound key switches only on a release over it; this drag ended elsewhere.
    EXPECT_EQ(AudioButtonUI::IsSoundOn(), soundBefore);
}

INSTANTIATE_TEST_SUITE_P(Presses, PressInPlay,
                         ::testing::Values(PressCase{"SoundKey", "Canvas/Top Bar/Sound Button"},
                                           PressCase{"OpenRoom", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PressOnTheIntro, ATapOnASlotButtonBuysAndNeitherStartsNorThrows) {
    GameSession game;
    ASSERT_TRUE(game.ok());
    ASSERT_TRUE(game.FramesUntil(
        [&] { return testsupport::FindInScene(game.world(), "Interface", "Canvas/Intro/Upgrades") != nullptr; }, 120));
    game.Frames(3);
    ASSERT_NE(CurrencyManager::Instance(), nullptr);
    CurrencyManager::Instance()->AddMoney(100);
    game.Frames(1);
    platform::SceneObject* button =
        testsupport::FindInScene(game.world(), "Interface", "Canvas/Intro/Upgrades/Duration Slot/Buy Button");
    ASSERT_NE(button, nullptr);
    const glm::vec2 at = testsupport::ScreenCentre(game.world(), *button);
    game.pointer().Press(at.x, at.y);
    game.pointer().Release(at.x, at.y, 2);
    game.Frames(6);
    EXPECT_EQ(game.prefs().GetInt("UpgradeLevel_DurationUpgrade", -1), 1) << "the tap bought the level";
    ASSERT_NE(game.gameManager(), nullptr);
    EXPECT_EQ(game.gameManager()->CurrentGameState(), GameState::Intro) << "and did not start the level";
    EXPECT_EQ(GameReport::Counters().throws, 0);
    EXPECT_FALSE(game.player()->isAiming());
}

}  // namespace
