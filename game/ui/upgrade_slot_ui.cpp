/*
 * Shows one upgrade as a card and sells its next level. Creation checks everything the card needs
 * before it wires anything; from then on a click runs the purchase and rewrites the whole card,
 * while a money change updates just the button.
 */
#include "game/ui/upgrade_slot_ui.h"

#include "framework/core/log.h"
#include "game/economy/currency_manager.h"
#include "game/extensions.h"
#include "game/core/required_references.h"
#include "platform/render/texture_asset.h"

void UpgradeSlotUI::onCreated() {
    if (!upgradeSo) return;
    if (!CheckRequiredReferences(*this,
                                 {{"upgradeBtn", bool(upgradeBtn)},
                                  {"image", bool(image)},
                                  {"moneyIcon", bool(moneyIcon)},
                                  {"costTxt", bool(costTxt)},
                                  {"nameTxt", bool(nameTxt)},
                                  {"levelTxt", bool(levelTxt)},
                                  {"descriptionTxt", bool(descriptionTxt)}},
                                 "the slot stays inert"))
        return;
    // NextLevel throws on an empty list, so this must be ruled out before the card is first
    // filled.
    if (upgradeSo->levels.empty()) {
        LogError(ContentMessage(*this, "the upgrade \"" + upgradeSo->name() + "\" has no levels; the slot stays inert"),
                 this);
        return;
    }
    CurrencyManager* currency = CurrencyManager::Instance();
    if (!currency) {
        LogError(ContentMessage(*this, "no CurrencyManager; the slot stays inert"), this);
        return;
    }
    // Set after the last check, so a wired slot has had its references, levels and currency
    // service confirmed.
    m_wired = true;
    upgradeBtn->onClick.runtime().Add(this, &UpgradeSlotUI::TryPerformUpgrade);
    currency->AddMoneyChangeListener(this, &UpgradeSlotUI::UpdateAvailable);
    FetchUpgradeValues();
}

void UpgradeSlotUI::onDestroyed() {
    if (!m_wired) return;
    if (CurrencyManager* currency = CurrencyManager::Instance())
        currency->RemoveMoneyChangeListener(this, &UpgradeSlotUI::UpdateAvailable);
}

void UpgradeSlotUI::TryPerformUpgrade() {
    if (!m_wired) return;
    upgradeSo->TryUpgrade();
    FetchUpgradeValues();
}

void UpgradeSlotUI::FetchUpgradeValues() {
    const UpgradeSO& upgrade = *upgradeSo;
    const UpgradeLevel& next = upgrade.NextLevel();
    const auto* icon = dynamic_cast<const platform::TextureAsset*>(upgrade.GetIcon());
    image->SetOverrideSprite(icon ? icon->texture() : nullptr);
    nameTxt->SetText(upgrade.upgradeName);
    levelTxt->SetText(upgrade.GetLevelText());
    descriptionTxt->SetText(upgrade.GetDescription());
    const bool maxed = upgrade.isMaxxed();
    costTxt->SetText(maxed ? std::string() : Extensions::ToShorthandMoney(next.price));
    moneyIcon->SetActive(!maxed);
    // Needed after a purchase because the money listeners ran while the old level was still
    // stored. With prices 0, 10 and 50 and 30 money, buying the second level leaves 20: the
    // listener compares that with 10 and enables the button, and this call compares it with 50 and
    // disables it.
    UpdateAvailable(0, 0);
}

void UpgradeSlotUI::UpdateAvailable(int, int) {
    if (upgradeBtn) upgradeBtn->UpdateInteractable(upgradeSo && upgradeSo->CanPurchase());
}
