#pragma once
// ThrowScript: the pointer input of a scripted play-through as a timeline — the tap on
// "TAP TO START", throws (a press, a drag over six frames, the release two frames later) and
// optionally the win panel's CONTINUE tap. The same timeline becomes a replay file for the
// executable or is queued on a GameSession's pointer, so tests in and out of process play
// the same session.
//     testsupport::ThrowScript s;
//     s.throws = {{120, 0, 220}, {210, -60, 220}};
//     std::ofstream("input.txt") << testsupport::ReplayText(s.Events());
#include <string>
#include <utility>
#include <vector>

#include "platform/input/input_state.h"

namespace platform {
class ScriptedInput;
}

namespace testsupport {

struct ScriptedThrow {
    int frame;   // the press
    int dx, dy;  // drag in screen pixels from the press point (integer steps, as a finger moves)
};

struct ThrowScript {
    static constexpr int kDragFrames = 6;    // moves on the frames after the press
    static constexpr int kReleaseDelay = 8;  // release this many frames after the press

    // The start tap: down at `startFrame`, up two frames later.
    int startFrame = 40;
    float startX = 360, startY = 700;
    // Where every throw is pressed (screen pixels, origin bottom left).
    float pressX = 360, pressY = 400;
    std::vector<ScriptedThrow> throws;
    // The CONTINUE tap, down at `continueFrame` and up two frames later; none when negative.
    int continueFrame = -1;
    float continueX = 360, continueY = 465;

    // Every event in frame order (events of one frame in the order above).
    [[nodiscard]] std::vector<platform::TimedInputEvent> Events() const;
};

// One throw per drag (dx, dy), the first pressed at `firstFrame`, then one every `every` frames.
[[nodiscard]] std::vector<ScriptedThrow> EvenlySpaced(
    int firstFrame, int every, const std::vector<std::pair<int, int>>& drags);

// The events as a replay file's text, one line each.
[[nodiscard]] std::string ReplayText(const std::vector<platform::TimedInputEvent>& events);
// Queues the events on `pointer`, frame 0 being its next polled frame.
void Queue(platform::ScriptedInput& pointer, const std::vector<platform::TimedInputEvent>& events);

}  // namespace testsupport
