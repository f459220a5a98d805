// Upgrade slots: the card's texts and button from the upgrade and the money, the maxed
// look, the button following the money without a sound, a purchase through the button.
#include <gtest/gtest.h>

#include "game/ui/upgrade_slot_ui.h"
#include "tests/game/ui/ui_test_support.h"

using namespace platform;

namespace {

// Money and any stored level go in first, then MakeSlot builds the card, activates it and runs one
// frame, so a test can read finished labels right after it returns. Later steps change the money
// or press the button, and the checks read the same labels, coin and button through the returned
// Slot.
class UpgradeSlot : public uitest::UiWorld {
protected:
    // An upgrade of three levels: values 5, 6, 7 at prices 0, 100, 250.
    UpgradeSO& MakeUpgrade(const std::string& name = "Duration") {
        // The object name forms the asset path and the stored key that Stored reads, while
        // upgradeName is the text on the card. They differ, so the "Time" label and the
        // "UpgradeLevel_Duration" key can't be swapped unnoticed.
        auto u = std::make_unique<UpgradeSO>();
        u->SetName(name);
        u->upgradeName = "Time";
        u->descriptionPrefix = "Duration";
        // At index 0 the card shows value 5, a gain of 6 - 5 = 1 and the next price, 100. Index 2
        // is the last, so a stored 2 means maxed.
        u->levels = {{0, 5.f, "", {}}, {100, 6.f, "", {}}, {250, 7.f, "", {}}};
        return *static_cast<UpgradeSO*>(assets->AddAsset("Upgrades/" + name, std::move(u)));
    }

    struct Slot {
        UpgradeSlotUI* slot;
        ButtonParts button;
        Label *cost, *name, *level, *description;
        SceneObject* moneyIcon;
    };
    Slot MakeSlot(UpgradeSO* upgrade) {
        Slot s{};
        s.button = MakeButton({0.2f, 0.7f, 0.3f, 1.f});
        SceneObject& card = *s.button.holder;
        s.slot = &card.AddComponent<UpgradeSlotUI>();
        // The text "authored" marks a label the slot hasn't written to.
        s.cost = &LabelOn(UiObject("Cost", &card), "authored");
        s.name = &LabelOn(UiObject("Name", &card));
        s.level = &LabelOn(UiObject("Level", &card));
        s.description = &LabelOn(UiObject("Description", &card));
        s.moneyIcon = &UiObject("Coin", &card);
        auto& icon = UiObject("Icon", &card).AddComponent<Image>();
        // The references are filled in before Activate below, so the slot already has its upgrade
        // and labels when the card comes up.
        s.slot->upgradeSo = upgrade;
        s.slot->upgradeBtn = s.button.button;
        s.slot->image = &icon;
        s.slot->moneyIcon = s.moneyIcon;
        s.slot->costTxt = s.cost;
        s.slot->nameTxt = s.name;
        s.slot->levelTxt = s.level;
        s.slot->descriptionTxt = s.description;
        s.button.Activate();
        RunFrames(1);
        return s;
    }
    static bool Sunk(const Slot& s) {
        // The comparison is exact, so a body anywhere between its two positions counts as not
        // sunk.
        return s.button.body->sceneObject().GetComponent<RectLayout>()->anchoredPosition().y == 0.f;
    }
    // The default -1 tells a level that was not stored from a stored level 0.
    int Stored(const std::string& name = "Duration") { return store->GetInt("UpgradeLevel_" + name, -1); }
};

TEST_F(UpgradeSlot, ShowsTheUpgradeAndTheNextPrice) {
    CreateCurrency(150);
    Slot s = MakeSlot(&MakeUpgrade());
    EXPECT_EQ(s.name->text(), "Time");
    EXPECT_EQ(s.level->text(), "LVL 1");
    EXPECT_EQ(s.description->text(), "Duration 5(+1)");
    EXPECT_EQ(s.cost->text(), "<b>100.0</b>");
    EXPECT_TRUE(s.moneyIcon->activeSelf());
    EXPECT_TRUE(s.button.button->interactable());
    EXPECT_FALSE(Sunk(s));
}

TEST_F(UpgradeSlot, AMaxedUpgradeShowsMaxNoPriceAndASunkButton) {
    // The money exceeds every price, so the sunk button must come from the maxed level and not
    // from a shortage.
    CreateCurrency(10000);
    store->SetInt("UpgradeLevel_Duration", 2);
    Slot s = MakeSlot(&MakeUpgrade());
    EXPECT_EQ(s.level->text(), "MAX");
    EXPECT_EQ(s.cost->text(), "");
    EXPECT_EQ(s.description->text(), "");
    EXPECT_FALSE(s.moneyIcon->activeSelf());
    EXPECT_FALSE(s.button.button->interactable());
    EXPECT_TRUE(Sunk(s));
}

TEST_F(UpgradeSlot, TheButtonFollowsTheMoneyWithoutASound) {
    CreateSoundManager();
    CurrencyManager& money = CreateCurrency(99);
    UpgradeSO& u = MakeUpgrade();
    Slot s = MakeSlot(&u);
    s.button.button->ButtonData.pointerUpSound = Sound(Clip(2.0));
    s.button.button->ButtonData.pointerDownSound = Sound(Clip(2.0));
    EXPECT_TRUE(Sunk(s)) << "one coin short";
    // No frame runs between this call and the checks, so the button has to react inside the money
    // change itself.
    money.AddMoney(1);
    EXPECT_FALSE(Sunk(s)) << "raised at once";
    EXPECT_TRUE(s.button.button->interactable());
    EXPECT_TRUE(SoundManager::Instance()->GetCurrentHandles().empty());
}

TEST_F(UpgradeSlot, APressBuysTheLevelAndTheLastLevelTurnsTheSlotMaxed) {
    // 400 covers both steps: 400 - 100 = 300, then 300 - 250 = 50.
    CurrencyManager& money = CreateCurrency(400);
    Slot s = MakeSlot(&MakeUpgrade());
    s.button.button->OnPointerDown();
    s.button.button->OnPointerUp();
    s.button.button->OnPointerClick();
    EXPECT_EQ(money.GetCurrentMoney(), 300.0);
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(s.level->text(), "LVL 2");
    EXPECT_EQ(s.cost->text(), "<b>250.0</b>");
    EXPECT_EQ(s.description->text(), "Duration 6(+1)");

    // The click alone is enough to buy; the down and up calls of the first press aren't repeated.
    s.button.button->OnPointerClick();
    EXPECT_EQ(money.GetCurrentMoney(), 50.0);
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(s.level->text(), "MAX") << "maxed in the same press";
    EXPECT_EQ(s.cost->text(), "");
    EXPECT_FALSE(s.moneyIcon->activeSelf());
    EXPECT_TRUE(Sunk(s));
}

TEST_F(UpgradeSlot, TryingWithTooLittleMoneyChangesNothingButRefreshes) {
    CurrencyManager& money = CreateCurrency(50);
    Slot s = MakeSlot(&MakeUpgrade());
    // A hand-written text shows whether the slot rewrites the label: it survives the blocked click
    // and is replaced by the direct call.
    s.level->SetText("stale");
    s.button.button->OnPointerClick();  // not interactable: the press list does not run
    EXPECT_EQ(s.level->text(), "stale");
    s.slot->TryPerformUpgrade();
    EXPECT_EQ(money.GetCurrentMoney(), 50.0);
    EXPECT_EQ(Stored(), -1) << "nothing stored";
    EXPECT_EQ(s.level->text(), "LVL 1");
}

TEST_F(UpgradeSlot, ASlotWithoutAnUpgradeStaysInert) {
    // There is plenty of money, so the untouched label comes from the null upgrade, which is also
    // not logged as an error.
    CreateCurrency(1000);
    Slot s = MakeSlot(nullptr);
    EXPECT_EQ(s.cost->text(), "authored");
    s.button.button->OnPointerClick();
    s.slot->TryPerformUpgrade();
    EXPECT_EQ(s.cost->text(), "authored");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
