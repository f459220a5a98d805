#pragma once
// AudioButtonUI: the icons of the sound button, and the game's sound switch. Sound is on or
// off, stored under "Sound" (1.0 on, 0.0 off; an absent key is on); the sound manager's
// global volume follows it, so every sound started afterwards plays at that volume (sounds
// already playing finish as they are). Each AudioButtonUI shows `activeIcon` while sound
// is on and `disabledIcon` while it is off.
#include <vector>

#include "framework/core/engine.h"

class AudioButtonUI : public GameComponent {
    KESTREL_CLASS(AudioButtonUI, GameComponent)
public:
    static void Reflect(TypeBuilder<AudioButtonUI>& t) {
        t.field("activeIcon", &AudioButtonUI::activeIcon);
        t.field("disabledIcon", &AudioButtonUI::disabledIcon);
        t.method("UpdateIconState", &AudioButtonUI::UpdateIconState);
        t.method("ToggleSound", &AudioButtonUI::ToggleSound);
    }

    Ref<SceneObject> activeIcon;
    Ref<SceneObject> disabledIcon;

    void onCreated() override;
    void onDestroyed() override;
    // Shows the icon of the stored setting (it may have changed while hidden).
    void onEnabled() override;
    // Applies the stored setting and shows the matching icon.
    void onStarted() override;
    // Shows the icon of the stored setting.
    void UpdateIconState();

    // The stored setting: true unless "Sound" holds 0 (or less).
    [[nodiscard]] static bool IsSoundOn();
    // Stores the setting, sets the global volume and updates every AudioButtonUI.
    static void SetSoundOn(bool on);
    static void ToggleSound() { SetSoundOn(!IsSoundOn()); }
    // Sets the global volume from the stored setting (at start).
    static void ApplyStoredSound();

private:
    // The live sound buttons, to update when the setting changes.
    static std::vector<Ref<AudioButtonUI>>& Buttons();
};
