// The interface scene as the game runs it: its content loads cleanly, the upgrade slots
// show the upgrade assets, and a tap on a slot's buy button with enough money buys the
// level (the money falls by the price, the stored level rises, the slot shows the next
// price) without also starting the level.
#include <gtest/gtest.h>

#include "game/economy/currency_manager.h"
#include "game/ui/upgrade_slot_ui.h"
#include "tests/game/ui/game_run_support.h"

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

}  // namespace
