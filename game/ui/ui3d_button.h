#pragma once
// UI3D_Button: a push button that looks like a raised key. Its body image sits `buttonDepth`
// layout units above its resting place, with the body's shadow filling the gap below as the
// key's side. A press sinks the body onto its resting place and hides the side, at once; a
// release lifts it again. It plays a sound on press and on release, switches its dependent
// components off while held, and looks pressed while it is not interactable. Colours derive
// from one base colour: the face is paler, the side darker and fully saturated.
#include <vector>

#include "framework/audio/sound_asset.h"
#include "framework/core/engine.h"
#include "platform/render/texture_asset.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"

// The look and sounds of one UI3D_Button, stored with it.
struct UI3D_ButtonData {
    KESTREL_RECORD(UI3D_ButtonData)
public:
    static void Reflect(TypeBuilder<UI3D_ButtonData>& t) {
        t.field("ignoreDown", &UI3D_ButtonData::ignoreDown);
        t.field("buttonDepth", &UI3D_ButtonData::buttonDepth);
        t.field("pixelPerUnit", &UI3D_ButtonData::pixelPerUnit);
        t.field("baseColor", &UI3D_ButtonData::baseColor);
        t.field("buttonImage", &UI3D_ButtonData::buttonImage);
        t.field("pointerDownSound", &UI3D_ButtonData::pointerDownSound);
        t.field("pointerUpSound", &UI3D_ButtonData::pointerUpSound);
        t.field("contentRect", &UI3D_ButtonData::contentRect);
        t.field("bodyImage", &UI3D_ButtonData::bodyImage);
        t.field("centerImage", &UI3D_ButtonData::centerImage);
        t.field("imageShadow", &UI3D_ButtonData::imageShadow);
        t.field("activeDependents", &UI3D_ButtonData::activeDependents);
        t.field("generalImages", &UI3D_ButtonData::generalImages);
    }

    // A press neither sinks the button, nor plays the press sound, nor switches dependents off.
    bool ignoreDown = false;
    // Height of the raised body above its resting place, layout units.
    float buttonDepth = 10.f;
    float pixelPerUnit = 2.f;  // not read
    // Colour of the body; the face and side colours derive from it.
    Color baseColor{0.f, 0.f, 0.f, 0.f};
    Ref<platform::TextureAsset> buttonImage;  // not read
    Ref<SoundAsset> pointerDownSound;         // optional
    Ref<SoundAsset> pointerUpSound;           // optional
    Ref<platform::RectLayout> contentRect;    // not read
    // The body that moves (required), its paler face (optional), the shadow that draws its
    // side (required).
    Ref<platform::Image> bodyImage;
    Ref<platform::Image> centerImage;
    Ref<platform::Shadow> imageShadow;
    // Switched off while pressed, on while released, in list order.
    std::vector<Ref<GameComponent>> activeDependents;
    std::vector<Ref<platform::Image>> generalImages;  // not read
};

class UI3D_Button : public platform::Button {
    KESTREL_CLASS(UI3D_Button, platform::Button)
public:
    static void Reflect(TypeBuilder<UI3D_Button>& t) {
        t.field("ButtonData", &UI3D_Button::ButtonData);
        t.field("currentDepth", &UI3D_Button::currentDepth).notStored();
        t.method("UpdateInteractable", &UI3D_Button::UpdateInteractable);
        t.method("Validate", &UI3D_Button::Validate);
    }

    UI3D_ButtonData ButtonData;
    // The raised height in use: `buttonDepth` from onStarted on.
    float currentDepth = 0.f;

    // Sets the colours.
    void onCreated() override;
    // Takes the depth, adds its own (empty) click handler and shows the state it is in.
    void onStarted() override;
    // A press of an interactable button sinks it (with the press sound).
    void OnPointerDown() override;
    // A release lifts an interactable button (with the release sound).
    void OnPointerUp() override;

    // Sets the interactable flag and shows it at once, without a sound: raised when
    // interactable, sunk when not.
    void UpdateInteractable(bool isInteractable);
    // Retakes the depth and shows the raised look.
    void Validate();

private:
    void SetBaseColor();
    void Down(bool isPointer);
    void Up(bool isPointer);
    // Places the body and its shadow, switches the dependents and plays `sound` (if any).
    void ShowLook(float bodyOffset, bool dependentsOn, const SoundAsset* sound);
    void OnButtonClick() {}
    bool HasLook();

    bool m_reported = false;
};
