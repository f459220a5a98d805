/*
 * Tracks the held state and sends clicks through one guarded press.
 */
#include "platform/ui/button.h"

namespace platform {

void Button::SetInteractable(bool interactable) {
    m_interactable = interactable;
    // A held press ends here, and re-enabling does not restore it.
    if (!interactable) m_pressed = false;
}

void Button::OnPointerDown() {
    if (IsInteractable()) m_pressed = true;
}

void Button::OnPointerUp() {
    m_pressed = false;
}

void Button::OnPointerClick() {
    Press();
}

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace platform
