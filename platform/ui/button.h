#pragma once
// Button: the pointer-pressable widget. The UI pointer pass (ui_system.h) sends the
// handlers: OnPointerDown when the primary pointer goes down over the button (its topmost
// graphic, or its own rect), OnPointerUp when that press ends wherever it ends, and
// OnPointerClick when it ends over the same button. A click of an interactable, enabled
// button invokes `onClick`, the press list (stored calls in order, then callbacks added
// from code). Subclasses override the handlers and call the base first.
#include "platform/scene/editor_call_list.h"
#include "platform/scene/game_component.h"

namespace platform {

class Button : public GameComponent {
    KESTREL_CLASS(Button, GameComponent)
public:
    static void Reflect(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::m_interactable);
        t.field("onClick", &Button::onClick);
        t.method("Press", &Button::Press);
    }

    EditorCallList onClick;

    [[nodiscard]] bool interactable() const { return m_interactable; }
    virtual void SetInteractable(bool interactable);
    // Interactable, enabled and in an active hierarchy.
    [[nodiscard]] bool IsInteractable() const { return m_interactable && isActiveAndEnabled(); }
    // Held down by the pointer (set by the base pointer-down handler when interactable).
    [[nodiscard]] bool isPressed() const { return m_pressed; }

    void onCreated() override {}
    void onStarted() override {}
    void onDisabled() override { m_pressed = false; }

    virtual void OnPointerDown();
    virtual void OnPointerUp();
    virtual void OnPointerClick();
    // Runs the press list when the button is interactable.
    void Press();

private:
    bool m_interactable = true;
    bool m_pressed = false;
};

}  // namespace platform
