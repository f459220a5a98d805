#pragma once
// UpgradeSO: an authored upgrade with an ordered list of priced levels, each carrying one
// effect value. The level the player reached is stored under "UpgradeLevel_<asset name>"
// (default 0, so assets of the same name share it), read afresh on every query and clamped
// by each reader to the list; a purchase raises it by one. Entry 0 is the starting level;
// an upgrade needs at least one level.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/engine.h"

// One priced level of an upgrade.
struct UpgradeLevel {
    KESTREL_RECORD(UpgradeLevel)
public:
    static void Reflect(TypeBuilder<UpgradeLevel>& t) {
        t.field("price", &UpgradeLevel::price);
        t.field("value", &UpgradeLevel::value);
        t.field("overrideDescription", &UpgradeLevel::overrideDescription);
        t.field("overrideIcon", &UpgradeLevel::overrideIcon);
    }

    // Refuses content the game cannot honour: a negative price (a purchase would pay the
    // player) or a value that is not a finite number. Throws std::invalid_argument, which the
    // content reader reports with the file and the level's place in it.
    void onAfterRestore() const;

    int price = 0;                    // money needed to reach this level
    float value = 0.0f;               // the effect value of this level
    std::string overrideDescription;  // when set, the description while this is the next level
    Ref<Object> overrideIcon;         // when set, the icon while this is the next level
};

class UpgradeSO : public DataAsset {
    KESTREL_CLASS(UpgradeSO, DataAsset)
public:
    static void Reflect(TypeBuilder<UpgradeSO>& t);

    static constexpr const char* levelPrefix = "UpgradeLevel_";

    // The level entry reached: levels[clamp(level, 0, count - 1)].
    [[nodiscard]] const UpgradeLevel& CurrentLevel() const;
    // The level entry to buy next: levels[clamp(level + 1, 0, count - 1)].
    [[nodiscard]] const UpgradeLevel& NextLevel() const;
    [[nodiscard]] float value() const { return CurrentLevel().value; }
    [[nodiscard]] float FloatValue() const { return value(); }
    // The current value rounded to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
    [[nodiscard]] int IntValue() const;
    // The stored level has reached the last entry (or passed it).
    [[nodiscard]] bool isMaxxed() const;
    // Not maxed and the money covers the next level's price (false without a currency service).
    [[nodiscard]] bool CanPurchase() const;
    // "MAX" when maxed, else "LVL <level + 1>".
    [[nodiscard]] std::string GetLevelText() const;
    [[nodiscard]] const std::string& GetName() const { return upgradeName; }
    // The next level's override icon when set, else the upgrade's icon (may be null).
    [[nodiscard]] Object* GetIcon() const;
    // Empty when `ignoreDescription`; else `formatter(next value - current value)`, or
    // without a formatter "<descriptionPrefix> <current>(+<delta>)" (the next level's override
    // description instead when set; empty when maxed).
    [[nodiscard]] std::string GetDescription(
        const std::function<std::string(float)>& formatter = {}) const;
    // Buys the next level when not maxed and the currency service takes its price: the money
    // changes first (its listeners still see the old level), then the level rises by one and
    // OnUpgrade runs. Otherwise does nothing.
    void TryUpgrade();

    // Subscribers are dropped when the asset is loaded.
    void onAfterRestore() override { OnUpgrade.Clear(); }

    std::string upgradeName;
    std::string descriptionPrefix;
    bool ignoreDescription = false;
    Ref<Object> upgradeIcon;
    std::vector<UpgradeLevel> levels;
    // Called after each purchase.
    CallbackList<> OnUpgrade;

private:
    [[nodiscard]] std::string levelID() const { return levelPrefix + name(); }
    [[nodiscard]] int level() const;
    void level(int newLevel);
    [[nodiscard]] const UpgradeLevel& LevelAt(int index) const;
};
