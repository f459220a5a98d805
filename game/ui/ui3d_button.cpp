/*
 * Turns button state into a look: OnPointerDown, OnPointerUp and UpdateInteractable call Down or
 * Up, which choose the body's height and the sound, and ShowLook applies them. Up does nothing
 * while the button is not interactable, so a release cannot lift a disabled one.
 */
#include "game/ui/ui3d_button.h"

#include "framework/audio/sound_manager.h"
#include "game/core/required_references.h"

void UI3D_Button::onCreated() {
    Button::onCreated();
    SetBaseColor();
}

void UI3D_Button::onStarted() {
    // Set before UpdateInteractable, whose Up raises the body by currentDepth; at the initial 0 it
    // would lie flat.
    currentDepth = ButtonData.buttonDepth;
    onClick.runtime().Add(this, &UI3D_Button::OnButtonClick);
    UpdateInteractable(interactable());
    Button::onStarted();
}

void UI3D_Button::OnPointerDown() {
    Button::OnPointerDown();
    if (interactable()) Down(true);
}

void UI3D_Button::OnPointerUp() {
    Button::OnPointerUp();
    Up(true);
}

void UI3D_Button::UpdateInteractable(bool isInteractable) {
    // The flag goes first, because Up returns early while the button is not interactable.
    SetInteractable(isInteractable);
    if (isInteractable)
        Up(false);
    else
        Down(false);
}

void UI3D_Button::Validate() {
    currentDepth = ButtonData.buttonDepth;
    // While the button is not interactable this leaves the look alone, and only the depth is
    // retaken.
    Up(false);
}

bool UI3D_Button::HasLook() {
    if (ButtonData.bodyImage && ButtonData.imageShadow) return true;
    // Reports the missing references once per instance; later calls just return false.
    if (!m_reported) {
        m_reported = true;
        CheckRequiredReferences(*this,
                                {{"ButtonData.bodyImage", bool(ButtonData.bodyImage)},
                                 {"ButtonData.imageShadow", bool(ButtonData.imageShadow)}},
                                "the button keeps its authored look");
    }
    return false;
}

void UI3D_Button::SetBaseColor() {
    float h = 0.f, s = 0.f, v = 0.f;
    Color::RGBToHSV(ButtonData.baseColor, h, s, v);
    // For a base of saturation 0.8 and value 0.5 the side gets 1 and 0.4, the face 0.6 and 0.5.
    const Color shadow = Color::HSVToRGB(h, 1.f, v * 0.8f, 1.f);
    const Color face = Color::HSVToRGB(h, s * 0.75f, v, 1.f);
    if (!HasLook()) return;
    ButtonData.bodyImage->SetColor(ButtonData.baseColor);
    if (auto* center = ButtonData.centerImage.get()) center->SetColor(face);
    ButtonData.imageShadow->SetEffectColor(shadow);
}

void UI3D_Button::Down(bool isPointer) {
    if (ButtonData.ignoreDown) return;
    // With both depths at 10 the body goes to 0, its resting place.
    ShowLook(ButtonData.buttonDepth - currentDepth, false, isPointer ? ButtonData.pointerDownSound.get() : nullptr);
}

void UI3D_Button::Up(bool isPointer) {
    if (!interactable()) return;
    ShowLook(currentDepth, true, isPointer ? ButtonData.pointerUpSound.get() : nullptr);
}

void UI3D_Button::ShowLook(float bodyOffset, bool dependentsOn, const SoundAsset* sound) {
    // The body `bodyOffset` above the resting place; the shadow reaches back down to it.
    if (HasLook()) {
        if (auto* body = ButtonData.bodyImage->sceneObject().GetComponent<platform::RectLayout>())
            body->SetAnchoredPosition({0.f, bodyOffset});
        ButtonData.imageShadow->SetEffectDistance({0.f, -bodyOffset});
    }
    // Runs, like the sound below, even when the look's references are missing.
    for (const auto& d : ButtonData.activeDependents)
        if (GameComponent* c = d.get()) c->SetEnabled(dependentsOn);
    if (sound) SoundManager::PlayOnce(sound);
}
