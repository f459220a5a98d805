/*
 * Plays a frame-sorted list of events through a cursor: entries before it are delivered, entries
 * from it on are pending. Poll hands out what is due and sets the frame that Queue counts from.
 * The press, move, release, key and quit helpers go through Queue and so share its ordering.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>

namespace platform {

ScriptedInput::ScriptedInput(std::vector<TimedInputEvent> timeline)
    : m_timeline(std::move(timeline)) {
    // Poll stops at the first later frame and Queue bisects the list, so both need this order. A
    // stable sort keeps a down ahead of its up within one frame.
    std::stable_sort(
        m_timeline.begin(), m_timeline.end(),
        [](const TimedInputEvent& a, const TimedInputEvent& b) { return a.frame < b.frame; });
}

void ScriptedInput::Poll(std::int64_t frame, std::vector<InputEvent>& out) {
    // The test is <= so that events of a skipped frame come out late instead of blocking the
    // cursor.
    while (m_cursor < m_timeline.size() && m_timeline[m_cursor].frame <= frame)
        out.push_back(m_timeline[m_cursor++].event);
    // Once everything is delivered the buffer is reused, so a long-running driver keeps
    // no history and does not allocate in steady state.
    if (m_cursor == m_timeline.size()) {
        m_timeline.clear();
        m_cursor = 0;
    }
    m_nextFrame = frame + 1;
}

void ScriptedInput::Queue(const InputEvent& e, int framesAhead) {
    // After Poll(4), a framesAhead of 2 gives frame 7; negative values count as 0.
    const TimedInputEvent t{m_nextFrame + std::max(framesAhead, 0), e};
    // Searching from the cursor keeps new events out of the delivered part.
    auto it = std::upper_bound(
        m_timeline.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_timeline.end(), t.frame,
        [](std::int64_t f, const TimedInputEvent& x) { return f < x.frame; });
    m_timeline.insert(it, t);
}

void ScriptedInput::Press(float x, float y, int framesAhead) {
    Queue(InputEvent::Down({x, y}), framesAhead);
}
void ScriptedInput::Move(float x, float y, int framesAhead) {
    Queue(InputEvent::Move({x, y}), framesAhead);
}
void ScriptedInput::Release(float x, float y, int framesAhead) {
    Queue(InputEvent::Up({x, y}), framesAhead);
}
void ScriptedInput::Key(platform::Key key, int framesAhead) {
    Queue(InputEvent::KeyPress(key), framesAhead);
}
void ScriptedInput::Quit(int framesAhead) {
    Queue(InputEvent::QuitRequest(), framesAhead);
}

bool ScriptedInput::Key(std::string_view name, int framesAhead) {
    const auto key = KeyFromName(name);
    if (!key) return false;
    Key(*key, framesAhead);
    return true;
}

std::int64_t ScriptedInput::lastFrame() const {
    return m_cursor < m_timeline.size() ? m_timeline.back().frame : -1;
}

std::vector<TimedInputEvent> ScriptedInput::pending() const {
    return {m_timeline.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_timeline.end()};
}

}  // namespace platform
