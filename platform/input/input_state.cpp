/*
 * Folds a frame's events, in order, into flags that last one frame and values that persist until
 * changed, so BeginFrame has to run before the frame's first Apply.
 */
#include "platform/input/input_state.h"

namespace platform {

void InputState::BeginFrame() {
    m_down = false;
    m_up = false;
    m_keys.reset();
}

void InputState::Apply(const InputEvent& e) {
    switch (e.type) {
        case InputEventType::PointerDown:
            m_position = e.position;
            if (!m_pressed) {
                m_pressed = true;
                // Set only on a change from released to pressed; down, up, down in one frame
                // leaves both flags set and the pointer held.
                m_down = true;
            }
            break;
        case InputEventType::PointerMove:
            m_position = e.position;
            break;
        case InputEventType::PointerUp:
            m_position = e.position;
            if (m_pressed) {
                m_pressed = false;
                m_up = true;
            }
            break;
        case InputEventType::KeyDown:
            m_keys.set(static_cast<std::size_t>(e.key));
            break;
        case InputEventType::Quit:
            m_quit = true;
            break;
    }
}

void InputState::Reset() {
    BeginFrame();
    m_pressed = false;
    m_quit = false;
}

}  // namespace platform
