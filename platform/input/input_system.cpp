/*
 * Each poll clears the one-frame flags, fetches the source's events for the current frame number
 * and applies them in order to the state that the getters read.
 */
#include "platform/input/input_system.h"

namespace platform {

InputSystem::InputSystem(std::unique_ptr<InputSource> source) {
    m_events.reserve(64);
    SetSource(std::move(source));
}

void InputSystem::SetSource(std::unique_ptr<InputSource> source) {
    m_source = std::move(source);
    if (m_source) m_source->SetScreenSize(m_screenSize);
    // Reset also clears the quit request, so it is saved here and applied again below; changing
    // the source must not lose it.
    const bool quit = m_state.quitRequested();
    m_state.Reset();
    if (quit) m_state.Apply(InputEvent::QuitRequest());
    m_frame = 0;
}

void InputSystem::SetScreenSize(glm::ivec2 size) {
    m_screenSize = size;
    if (m_source) m_source->SetScreenSize(size);
}

void InputSystem::OnPollInput() {
    m_state.BeginFrame();
    if (!m_source) return;
    m_events.clear();
    m_source->Poll(m_frame++, m_events);
    for (const InputEvent& e : m_events) m_state.Apply(e);
    // Counts frames, not events: two presses within one frame add 1.
    m_presses += m_state.pointerDown() ? 1 : 0;
    m_releases += m_state.pointerUp() ? 1 : 0;
}

bool InputSystem::KeyDown(std::string_view name) const {
    const auto key = KeyFromName(name);
    return key && m_state.keyDown(*key);
}

}  // namespace platform
