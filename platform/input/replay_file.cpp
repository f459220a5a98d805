/*
 * Turns replay text into timed input events and back. LoadReplay calls ReadReplay, which checks
 * the file, reads it whole and hands the text to ParseReplay; the result carries either the events
 * or one error text, which LoadReplay logs. FormatReplayLine goes the other way, one event at a
 * time, and has to keep to the syntax that ParseReplay accepts, so a change to the event names or
 * field order in one needs the same change in the other. Nothing is kept between calls.
 */
#include "platform/input/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/compat/charconv.h"
#include "platform/log/log.h"

namespace platform {
namespace {

// Splits a line (comment already removed) into whitespace-separated fields.
std::vector<std::string_view> Fields(std::string_view line) {
    // The fields are views into the text of `line`, not copies, so they are valid only as long as
    // that text is.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The number has to fill the whole field: for "12x" parsing stops before the x, p differs from end
// and the field is refused.
template <class T>
bool ParseNumber(std::string_view s, T& value) {
    const char* end = s.data() + s.size();
    auto [p, ec] = platform::FromChars(s.data(), end, value);
    return ec == std::errc{} && p == end;
}

const char* TypeName(InputEventType t) {
    switch (t) {
        case InputEventType::PointerDown:
            return "down";
        case InputEventType::PointerMove:
            return "move";
        case InputEventType::PointerUp:
            return "up";
        case InputEventType::KeyDown:
            return "key";
        case InputEventType::Quit:
            return "quit";
    }
    return "?";
}

void AppendFloat(std::string& out, float v) {
    char buf[32];
    auto [p, ec] = platform::ToChars(buf, buf + sizeof buf, v);
    out.append(buf, p);
}

}  // namespace

ReplayParseResult ParseReplay(std::string_view text, std::string_view fileName) {
    ReplayParseResult result;
    int lineNo = 0;
    std::int64_t previousFrame = 0;
    // Drops the events read so far, so a failed parse never gives half a replay; lineNo is
    // captured by reference, so the message names the line being read.
    auto fail = [&](const std::string& what) {
        result.events.clear();
        result.error =
            "input: " + std::string(fileName) + ":" + std::to_string(lineNo) + ": " + what;
        return result;
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        // For a last line without a newline this is one past the end of the text, which ends the
        // loop.
        pos = eol + 1;
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        // A line ending in CRLF keeps its '\r' after the split at '\n'; if the line had a comment,
        // the '\r' was cut off with it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto f = Fields(line);
        if (f.empty()) continue;

        TimedInputEvent e;
        if (!ParseNumber(f[0], e.frame) || e.frame < 0)
            return fail("frame number expected, found '" + std::string(f[0]) + "'");
        // Equal frames are accepted, since one frame can hold several events; only a step back is
        // refused.
        if (e.frame < previousFrame)
            return fail("frame " + std::to_string(e.frame) + " comes after frame " +
                        std::to_string(previousFrame));
        if (f.size() < 2) return fail("event kind expected after the frame number");

        const std::string_view kind = f[1];
        std::size_t needed = 2;
        if (kind == "down" || kind == "move" || kind == "up") {
            e.event.type = kind == "down"   ? InputEventType::PointerDown
                           : kind == "move" ? InputEventType::PointerMove
                                            : InputEventType::PointerUp;
            needed = 4;
            if (f.size() < needed) return fail("'" + std::string(kind) + "' needs <x> <y>");
            for (int i = 0; i < 2; ++i) {
                float v = 0.f;
                // Infinity and NaN are refused even if they parse, so positions are finite.
                if (!ParseNumber(f[2 + i], v) || !std::isfinite(v))
                    return fail(std::string(i == 0 ? "x" : "y") + " is not a number: '" +
                                std::string(f[2 + i]) + "'");
                e.event.position[i] = v;
            }
        } else if (kind == "key") {
            e.event.type = InputEventType::KeyDown;
            needed = 3;
            if (f.size() < needed) return fail("'key' needs a key name");
            const auto key = KeyFromName(f[2]);
            if (!key) return fail("unknown key '" + std::string(f[2]) + "'");
            e.event.key = *key;
        } else if (kind == "quit") {
            e.event.type = InputEventType::Quit;
        } else {
            return fail("unknown event '" + std::string(kind) + "' (down, move, up, key or quit)");
        }
        // `needed` is the number of fields the kind takes and so also the index of the first extra
        // one: for "5 quit now" it is 2 and the message names "now".
        if (f.size() > needed)
            return fail("unexpected '" + std::string(f[needed]) + "' after the event");

        previousFrame = e.frame;
        result.events.push_back(e);
    }
    return result;
}

ReplayParseResult ReadReplay(const std::string& path) {
    auto fail = [&](const std::string& what) {
        ReplayParseResult r;
        r.error = "input: " + path + ": " + what;
        return r;
    };
    // Non-blocking, so that a FIFO without a writer is refused instead of waited on; the
    // flag does not change how a regular file reads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::string("cannot open the replay file (") + std::strerror(errno) + ")");
    // Closes the descriptor on every return below, errors included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks about the open descriptor, not the path, so the checks apply to the very file that is
    // read.
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot read the replay file (") + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) return fail("is a directory, not a replay file");
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file (a device, pipe or socket), not a replay file");
    auto tooLarge = [&] {
        return fail("the replay file is larger than " + std::to_string(kMaxReplayBytes >> 20) + " MiB");
    };
    // Checked before the buffer is made, so a file already too large is refused without allocating
    // for it.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReplayBytes) return tooLarge();

    // One byte of room past the size seen, so the end is found without growing; a file that
    // grows meanwhile is read up to one byte past the limit.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        // A full buffer means the file grew: one seen with 100 bytes gets a buffer of 101, and
        // filling that doubles it to 202, capped at one byte past the limit.
        if (used == text.size()) {
            if (text.size() > kMaxReplayBytes) return tooLarge();
            text.resize(std::min(kMaxReplayBytes + 1, text.size() * 2));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        // A signal interrupted the read before it got any data, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("cannot read the replay file (") + std::strerror(errno) + ")");
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // Cuts off the unused zero bytes, which the parser would otherwise take for text.
    text.resize(used);
    if (text.size() > kMaxReplayBytes) return tooLarge();
    return ParseReplay(text, path);
}

std::unique_ptr<ScriptedInput> LoadReplay(const std::string& path) {
    auto read = ReadReplay(path);
    if (!read.ok()) {
        LogErr(read.error);
        return nullptr;
    }
    return std::make_unique<ScriptedInput>(std::move(read.events));
}

// Gives the line without a newline, which the caller adds; a press of Key::Space in frame 12
// becomes "12 key space".
std::string FormatReplayLine(const TimedInputEvent& e) {
    std::string out = std::to_string(e.frame);
    out += ' ';
    out += TypeName(e.event.type);
    switch (e.event.type) {
        case InputEventType::PointerDown:
        case InputEventType::PointerMove:
        case InputEventType::PointerUp:
            out += ' ';
            AppendFloat(out, e.event.position.x);
            out += ' ';
            AppendFloat(out, e.event.position.y);
            break;
        case InputEventType::KeyDown:
            out += ' ';
            out += KeyName(e.event.key);
            break;
        case InputEventType::Quit:
            break;
    }
    return out;
}

}  // namespace platform
