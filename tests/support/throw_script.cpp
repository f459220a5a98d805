/*
 * Turns a scripted play-through into timed pointer events and hands them on in two forms. Events
 * expands the taps and throws into presses, moves and releases and sorts them by frame. ReplayText
 * writes such a list as text, and Queue feeds it to a live scripted pointer; both keep the order
 * they are given.
 */
#include "tests/support/throw_script.h"

#include <algorithm>

#include "platform/input/replay_file.h"
#include "platform/input/scripted_input.h"

namespace testsupport {

using platform::InputEvent;
using platform::TimedInputEvent;

std::vector<TimedInputEvent> ThrowScript::Events() const {
    std::vector<TimedInputEvent> events;
    auto tap = [&](int frame, float x, float y) {
        events.push_back({frame, InputEvent::Down({x, y})});
        events.push_back({frame + 2, InputEvent::Up({x, y})});
    };
    tap(startFrame, startX, startY);
    for (const ScriptedThrow& t : throws) {
        // Multiplying before dividing makes the last move land on the full drag: a dy of 220 gives
        // 36, 73, 110, 146, 183, 220.
        events.push_back({t.frame, InputEvent::Down({pressX, pressY})});
        // Integer steps: the drag moves by whole pixels, truncated towards the press point.
        for (int i = 1; i <= kDragFrames; ++i)
            events.push_back(
                {t.frame + i,
                 InputEvent::Move({pressX + static_cast<float>(t.dx * i / kDragFrames),
                                   pressY + static_cast<float>(t.dy * i / kDragFrames)})});
        // A throw pressed at frame 120 moves on 121 to 126, rests on 127 and releases on 128,
        // where the last move ended.
        events.push_back({t.frame + kReleaseDelay, InputEvent::Up({pressX + t.dx, pressY + t.dy})});
    }
    if (continueFrame >= 0) tap(continueFrame, continueX, continueY);
    // Throws may overlap or be listed out of order. The sort must be stable so that events sharing
    // a frame keep the order they were added in.
    std::stable_sort(
        events.begin(), events.end(),
        [](const TimedInputEvent& a, const TimedInputEvent& b) { return a.frame < b.frame; });
    return events;
}

// With `every` below kReleaseDelay, a throw is pressed before the previous one is released.
std::vector<ScriptedThrow> EvenlySpaced(int firstFrame, int every,
                                        const std::vector<std::pair<int, int>>& drags) {
    std::vector<ScriptedThrow> throws;
    int frame = firstFrame;
    for (const auto& [dx, dy] : drags) {
        throws.push_back({frame, dx, dy});
        frame += every;
    }
    return throws;
}

std::string ReplayText(const std::vector<TimedInputEvent>& events) {
    std::string text;
    for (const TimedInputEvent& e : events) text += platform::FormatReplayLine(e) + "\n";
    return text;
}

void Queue(platform::ScriptedInput& pointer, const std::vector<TimedInputEvent>& events) {
    for (const TimedInputEvent& e : events) pointer.Queue(e.event, static_cast<int>(e.frame));
}

}  // namespace testsupport
