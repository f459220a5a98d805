#pragma once
// Replay files: the input of a run as text, one event per line, by frame number.
//     # comment (also after an event)
//     <frame> down <x> <y>     primary pointer pressed
//     <frame> move <x> <y>     pointer moved
//     <frame> up <x> <y>       pointer released
//     <frame> key <name>       key went down ("space", "r", "escape", "f1", ...)
//     <frame> quit             window closed
// Frames count from 0 (the first frame the replay is active) and never decrease; events of
// one frame apply in file order. Coordinates are screen pixels, origin bottom left, any
// decimal number. A malformed file is rejected whole with one error naming file and line.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/scripted_input.h"

namespace platform {

struct ReplayParseResult {
    std::vector<TimedInputEvent> events;
    // Empty on success, else "input: <file>:<line>: <what>".
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Parses replay text; `fileName` only names it in the error.
[[nodiscard]] ReplayParseResult ParseReplay(std::string_view text, std::string_view fileName);

// Largest replay file read: 64 MiB, about twelve hours of a pointer dragged every frame
// at 60 frames a second (a recorded hour of that is about 5 MB).
inline constexpr std::size_t kMaxReplayBytes = std::size_t{64} << 20;

// Reads and parses a replay file: a regular file of at most kMaxReplayBytes (a directory,
// device, FIFO or socket is refused without reading or waiting). Logs nothing; the error is
// "input: <file>: <what>" or the parse error.
[[nodiscard]] ReplayParseResult ReadReplay(const std::string& path);

// ReadReplay as an input source. On failure logs the error once (LogErr) and returns null.
[[nodiscard]] std::unique_ptr<ScriptedInput> LoadReplay(const std::string& path);

// One event as a replay line without the newline, e.g. "12 down 360 640.5". Coordinates
// are written in the shortest form that reads back to the same float.
[[nodiscard]] std::string FormatReplayLine(const TimedInputEvent& e);

}  // namespace platform
