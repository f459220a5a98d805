/*
 * Keeps three things in step: the stored volume, the sound manager's global volume and the icons
 * of the registered buttons. SetSoundOn writes the store first, because ApplyStoredSound and
 * UpdateIconState both read it back instead of taking the new value. Buttons join the shared list
 * in onCreated and leave it in onDestroyed.
 */
#include "game/ui/audio_button_ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/audio/sound_manager.h"
#include "framework/persistence/internal_app_data.h"

namespace {
// The stored volume, 0..1; a value that is not a number counts as the default, on.
float StoredVolume() {
    const float v = InternalAppData::Sound();
    // The finite test comes first because clamp would pass NaN through; infinities of either sign
    // also give 1.
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f;
}
}  // namespace

std::vector<Ref<AudioButtonUI>>& AudioButtonUI::Buttons() {
    static std::vector<Ref<AudioButtonUI>> buttons;
    return buttons;
}

void AudioButtonUI::onCreated() {
    auto& all = Buttons();
    std::erase_if(all, [](const Ref<AudioButtonUI>& b) { return !b; });
    all.emplace_back(this);
}

void AudioButtonUI::onDestroyed() {
    std::erase_if(Buttons(), [this](const Ref<AudioButtonUI>& b) { return !b || b.get() == this; });
}

bool AudioButtonUI::IsSoundOn() { return StoredVolume() > 0.f; }

void AudioButtonUI::ApplyStoredSound() { SoundManager::GlobalVolume = StoredVolume(); }

void AudioButtonUI::SetSoundOn(bool on) {
    InternalAppData::Sound(on ? 1.f : 0.f);
    ApplyStoredSound();
    for (const Ref<AudioButtonUI>& b : Buttons())
        if (AudioButtonUI* button = b.get()) button->UpdateIconState();
}

void AudioButtonUI::onEnabled() { UpdateIconState(); }

void AudioButtonUI::onStarted() {
    ApplyStoredSound();
    UpdateIconState();
}

void AudioButtonUI::UpdateIconState() {
    const bool on = IsSoundOn();
    if (SceneObject* a = activeIcon.get()) a->SetActive(on);
    if (SceneObject* d = disabledIcon.get()) d->SetActive(!on);
}
