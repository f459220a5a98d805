/*
 * Keeps an upgrade's progress in the preferences store and derives price, texts and availability
 * from it. No level is cached in the asset: each query reads the stored number and LevelAt turns
 * it into a valid entry, so a number outside the list still finds one. TryUpgrade is the path that
 * raises the level, paying through the currency manager first and telling subscribers last.
 */
#include "game/upgrades/upgrade_so.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "framework/core/log.h"
#include "game/economy/currency_manager.h"
#include "platform/prefs/prefs_store.h"

namespace {
// The general text of a single-precision number: at most 7 significant digits, no
// trailing zeros (5, 0.5, 1.25).
std::string GeneralText(float v) {
    char buf[32];
    // Very large or small values switch to exponent form, whose letter is then made a capital:
    // 10000000 becomes 1E+07.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    std::string s = buf;
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}
}  // namespace

void UpgradeSO::Reflect(TypeBuilder<UpgradeSO>& t) {
    t.field("upgradeName", &UpgradeSO::upgradeName);
    t.field("descriptionPrefix", &UpgradeSO::descriptionPrefix);
    t.field("ignoreDescription", &UpgradeSO::ignoreDescription);
    t.field("upgradeIcon", &UpgradeSO::upgradeIcon);
    t.field("levels", &UpgradeSO::levels);
    t.method("TryUpgrade", &UpgradeSO::TryUpgrade);
}

void UpgradeLevel::onAfterRestore() const {
    if (price < 0)
        throw std::invalid_argument("price is " + std::to_string(price) + "; a level's price must be 0 or more");
    if (!std::isfinite(value)) throw std::invalid_argument("value is not a finite number");
}

int UpgradeSO::level() const {
    return platform::Prefs().GetInt(levelID(), 0);
}
void UpgradeSO::level(int newLevel) {
    platform::Prefs().SetInt(levelID(), newLevel);
}

const UpgradeLevel& UpgradeSO::LevelAt(int index) const {
    // Must come before the clamp, whose upper bound would be -1, below its lower bound, for an
    // empty list.
    if (levels.empty()) throw std::out_of_range("UpgradeSO " + name() + " has no levels");
    return levels[static_cast<std::size_t>(
        std::clamp(index, 0, static_cast<int>(levels.size()) - 1))];
}

const UpgradeLevel& UpgradeSO::CurrentLevel() const {
    return LevelAt(level());
}

const UpgradeLevel& UpgradeSO::NextLevel() const {
    const int l = level();
    // A stored level at the top of the int range stays on the last entry.
    return LevelAt(l == std::numeric_limits<int>::max() ? l : l + 1);
}

int UpgradeSO::IntValue() const {
    return static_cast<int>(std::nearbyint(CurrentLevel().value));
}

bool UpgradeSO::isMaxxed() const {
    // The size is made signed before 1 is taken off, so an empty list gives -1 and counts as maxed
    // instead of wrapping to a huge number.
    return level() >= static_cast<int>(levels.size()) - 1;
}

bool UpgradeSO::CanPurchase() const {
    if (isMaxxed()) return false;
    const CurrencyManager* currency = CurrencyManager::Instance();
    return currency && currency->GetCurrentMoney() >= NextLevel().price;
}

std::string UpgradeSO::GetLevelText() const {
    if (isMaxxed()) return "MAX";
    return "LVL " + std::to_string(static_cast<long long>(level()) + 1);
}

Object* UpgradeSO::GetIcon() const {
    if (Object* o = NextLevel().overrideIcon.get()) return o;
    return upgradeIcon.get();
}

std::string UpgradeSO::GetDescription(const std::function<std::string(float)>& formatter) const {
    if (ignoreDescription) return {};
    const float current = CurrentLevel().value;
    // At the last level both entries are the same, so the difference is 0 and a formatter receives
    // 0. Without one, values 5 and 7.5 with the prefix Power give "Power 5(+2.5)".
    const float delta = NextLevel().value - current;
    if (formatter) return formatter(delta);
    std::string text =
        descriptionPrefix + " " + GeneralText(current) + "(+" + GeneralText(delta) + ")";
    if (!NextLevel().overrideDescription.empty()) text = NextLevel().overrideDescription;
    if (isMaxxed()) return {};
    return text;
}

void UpgradeSO::TryUpgrade() {
    if (isMaxxed()) return;
    CurrencyManager* currency = CurrencyManager::Instance();
    if (!currency) {
        LogError("UpgradeSO: " + name() + ": no CurrencyManager exists; the purchase is skipped");
        return;
    }
    {
        // The price and the level bought with it reach the file in one commit: a kill
        // between them must not take the money without the level.
        platform::PrefsStore::Batch purchase(platform::Prefs());
        // The price is read while the old level is still stored; after the level rises, NextLevel
        // would name the following entry. A refused payment leaves here with the level unchanged
        // and no subscriber called.
        if (!currency->TryUseMoney(NextLevel().price)) return;
        level(level() + 1);
        level(std::clamp(level(), 0, static_cast<int>(levels.size())));
    }
    // Runs after the batch's scope has closed, so subscribers that query the upgrade find the new
    // level.
    OnUpgrade.Invoke();
}
