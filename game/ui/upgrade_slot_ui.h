#pragma once
// UpgradeSlotUI: the interface card of one upgrade: its icon, name, level, description and
// the price of its next level, and a UI3D_Button that buys that level. The button is
// interactable exactly when the level can be bought and follows every change of the money.
// The labels refresh when the slot is created and after each purchase through it. A slot
// without an upgrade stays inert.
#include "framework/core/engine.h"
#include "game/ui/ui3d_button.h"
#include "game/upgrades/upgrade_so.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

class UpgradeSlotUI : public GameComponent {
    KESTREL_CLASS(UpgradeSlotUI, GameComponent)
public:
    static void Reflect(TypeBuilder<UpgradeSlotUI>& t) {
        t.field("upgradeSo", &UpgradeSlotUI::upgradeSo);
        t.field("upgradeBtn", &UpgradeSlotUI::upgradeBtn);
        t.field("image", &UpgradeSlotUI::image);
        t.field("moneyIcon", &UpgradeSlotUI::moneyIcon);
        t.field("costTxt", &UpgradeSlotUI::costTxt);
        t.field("nameTxt", &UpgradeSlotUI::nameTxt);
        t.field("levelTxt", &UpgradeSlotUI::levelTxt);
        t.field("descriptionTxt", &UpgradeSlotUI::descriptionTxt);
        t.method("TryPerformUpgrade", &UpgradeSlotUI::TryPerformUpgrade);
    }

    Ref<UpgradeSO> upgradeSo;
    Ref<UI3D_Button> upgradeBtn;
    Ref<platform::Image> image;
    Ref<SceneObject> moneyIcon;
    Ref<platform::Label> costTxt;
    Ref<platform::Label> nameTxt;
    Ref<platform::Label> levelTxt;
    Ref<platform::Label> descriptionTxt;

    // Wires the button and the money listener, then fills the card.
    void onCreated() override;
    void onDestroyed() override;

    // Buys the next level if possible, then refreshes the card (also when nothing was bought).
    void TryPerformUpgrade();

private:
    void FetchUpgradeValues();
    // Money listener: the button is interactable exactly when the next level can be bought.
    void UpdateAvailable(int prev, int curr);

    bool m_wired = false;
};
