/*
 * Merges two sources into one frame's events: key presses and quit from the live source first,
 * then the queued scripted events.
 */
#include "game/autoplay/bot_input.h"

void BotInput::Poll(std::int64_t frame, std::vector<platform::InputEvent>& out) {
    if (m_live) {
        m_liveEvents.clear();
        m_live->Poll(frame, m_liveEvents);
        for (const platform::InputEvent& e : m_liveEvents)
            if (e.type == platform::InputEventType::KeyDown ||
                e.type == platform::InputEventType::Quit)
                out.push_back(e);
    }
    ScriptedInput::Poll(frame, out);
}
