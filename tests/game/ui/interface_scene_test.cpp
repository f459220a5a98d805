// The interface scene as the game runs it: its content loads cleanly, the upgrade slots
// show the upgrade assets, and a tap on a slot's buy button with enough money buys the
// level (the money falls by the price, the stored level rises, the slot shows the next
// price) without also starting the level.
#include <gtest/gtest.h>

#include "game/economy/currency_manager.h"
#include "game/ui/upgrade_slot_ui.h"
#include "tests/game/ui/game_run_support.h"
#include "tests/support/ui_query.h"

using namespace platform;

namespace {

class InterfaceScene : public uitest::GameRun {
protected:
    Label* LabelAt(const std::string& path) {
        SceneObject* o = Find(path);
        return o ? o->GetComponent<Label>() : nullptr;
    }
};

TEST_F(InterfaceScene, LoadsCleanlyWithASlotPerUpgrade) {
    Boot();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    const Scene* ui = world->FindScene("Interface");
    ASSERT_NE(ui, nullptr);
    std::vector<std::string> shown;
    for (UpgradeSlotUI* slot : ui->FindRoot("Canvas")->GetComponentsInChildren<UpgradeSlotUI>(true)) {
        ASSERT_TRUE(slot->upgradeSo);
        shown.push_back(slot->upgradeSo->name());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"KnifeUpgrade", "DurationUpgrade"}));
    ASSERT_NE(LabelAt("Canvas/Intro/Upgrades/Duration Slot/Name"), nullptr);
    EXPECT_EQ(LabelAt("Canvas/Intro/Upgrades/Duration Slot/Name")->text(), "Duration");
    EXPECT_EQ(LabelAt("Canvas/Intro/Upgrades/Duration Slot/Level")->text(), "LVL 1");
    EXPECT_EQ(LabelAt("Canvas/Top Bar/Money/Amount")->text(), "<b>0.0</b>");
    EXPECT_EQ(Find("Canvas/Developer"), nullptr) << "the developer panel removed itself";
    EXPECT_EQ(Find("Canvas/FPS"), nullptr);
}

TEST_F(InterfaceScene, ATapOnABuyButtonWithEnoughMoneyBuysTheLevel) {
    store->SetInt("CurrentMoney", 100);
    Boot();
    SceneObject* button = Find("Canvas/Intro/Upgrades/Duration Slot/Buy Button");
    ASSERT_NE(button, nullptr);
    Label* price = LabelAt("Canvas/Intro/Upgrades/Duration Slot/Buy Button/Body/Price");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), "<b>25.0</b>");
    EXPECT_EQ(LabelAt("Canvas/Top Bar/Money/Amount")->text(), "<b>100.0</b>");

    Tap(ScreenCentre(*button));
    EXPECT_EQ(store->GetInt("CurrentMoney", -1), 75);
    EXPECT_EQ(CurrencyManager::Instance()->GetCurrentMoney(), 75.0);
    EXPECT_EQ(store->GetInt("UpgradeLevel_DurationUpgrade", -1), 1);
    EXPECT_EQ(price->text(), "<b>60.0</b>") << "the next price";
    EXPECT_EQ(LabelAt("Canvas/Intro/Upgrades/Duration Slot/Level")->text(), "LVL 2");
    EXPECT_EQ(LabelAt("Canvas/Top Bar/Money/Amount")->text(), "<b>75.0</b>");
    EXPECT_TRUE(Find("Canvas/Intro")->activeSelf()) << "the tap did not start the level";

    // The next level costs 60: one more tap buys it; then 15 is not enough for 120.
    Tap(ScreenCentre(*button));
    EXPECT_EQ(store->GetInt("CurrentMoney", -1), 15);
    EXPECT_EQ(store->GetInt("UpgradeLevel_DurationUpgrade", -1), 2);
    Tap(ScreenCentre(*button));
    EXPECT_EQ(store->GetInt("CurrentMoney", -1), 15);
    EXPECT_EQ(store->GetInt("UpgradeLevel_DurationUpgrade", -1), 2);
    EXPECT_EQ(price->text(), "<b>120.0</b>");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The money counter's widest texts (seven characters) stay inside its box, right of the coin,
// and the counter stays clear of the time bar beside it.
TEST_F(InterfaceScene, TheWidestMoneyAmountsFitTheCounterClearOfTheCoinAndTheTimeBar) {
    Boot();
    Label* amount = LabelAt("Canvas/Top Bar/Money/Amount");
    SceneObject* coin = Find("Canvas/Top Bar/Money/Coin");
    SceneObject* timeBar = Find("Canvas/In Game/Time Bar");
    SceneObject* clock = Find("Canvas/In Game/Time Bar/Clock");
    SceneObject* sound = Find("Canvas/Top Bar/Sound Button");
    ASSERT_TRUE(amount && coin && timeBar && clock && sound);
    timeBar->parent()->SetActive(true);  // laid out as in play
    const auto rect = [&](const SceneObject& o) { return testsupport::ScreenRect(*world, o, kScreen); };
    EXPECT_GE(rect(*clock).min.x, rect(*sound).max.x) << "the time bar's clock overlaps the sound key";
    EXPECT_GE(std::min(rect(*coin->parent()).min.x, rect(*coin).min.x), rect(*timeBar).max.x)
        << "the counter overlaps the time bar";

    const struct {
        int money;
        const char* shown;
    } cases[] = {{999, "<b>999.0</b>"}, {999999, "<b>1000.0k</b>"}, {2147483647, "<b>2147.5m</b>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CurrencyManager::Instance()->AddMoney(c.money - static_cast<int>(CurrencyManager::Instance()->GetCurrentMoney()));
        EXPECT_EQ(amount->text(), c.shown);
        const testsupport::ScreenBox box = rect(amount->sceneObject());
        EXPECT_LE(amount->PreferredSize().x, box.width()) << "the text overflows its box";
        EXPECT_GE(box.min.x, rect(*coin).max.x - 4.f) << "the text runs over the coin";
    }
}

}  // namespace
