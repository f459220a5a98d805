#pragma once
// InputSource: where the input of a run comes from. Three kinds implement it: SdlInput
// (live SDL events), ScriptedInput (a replay file or the programmatic driver of tests and
// the bot), and InputRecorder (wraps another source and writes what it delivered as a
// replay file). InputSystem polls the active source once per frame.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/input_state.h"

namespace platform {

class InputSource {
public:
    virtual ~InputSource() = default;
    // Appends the events of `frame` (0 for the first poll after the source became active,
    // then 1, 2, ...) to `out`, in the order they happened.
    virtual void Poll(std::int64_t frame, std::vector<InputEvent>& out) = 0;
    // The screen size in pixels, for sources that convert coordinates (live touch and the
    // y flip when the event's window is unknown).
    virtual void SetScreenSize(glm::ivec2 size) {}
    // True when the source will deliver nothing more (a replay past its last event).
    [[nodiscard]] virtual bool finished() const { return false; }
    // The source this one wraps and passes on (a recorder's inner source), or null.
    [[nodiscard]] virtual InputSource* wrappedSource() const { return nullptr; }
};

}  // namespace platform
