/*
 * Hands an inner source's events on to the caller and writes a replay line for each to an open
 * file. Poll and Finish share the file handle and the failure flag: once the handle is null or the
 * flag is set, events still pass through but nothing more is written.
 */
#include "platform/input/input_recorder.h"

#include "platform/input/replay_file.h"
#include "platform/log/log.h"

namespace platform {

std::unique_ptr<InputSource> InputRecorder::Wrap(std::unique_ptr<InputSource> inner,
                                                 const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        LogErr("input: " + path + ": cannot create the record file");
        return inner;
    }
    std::fputs("# input replay: <frame> down|move|up <x> <y> | <frame> key <name> | <frame> quit\n",
               f);
    std::fflush(f);
    return std::unique_ptr<InputSource>(new InputRecorder(std::move(inner), path, f));
}

InputRecorder::InputRecorder(std::unique_ptr<InputSource> inner, std::string path, std::FILE* file)
    : m_inner(std::move(inner)), m_path(std::move(path)), m_file(file) {}

InputRecorder::~InputRecorder() {
    (void)Finish();
}

void InputRecorder::Fail() {
    if (!m_failed) LogErr("input: " + m_path + ": cannot write the record file");
    m_failed = true;
}

bool InputRecorder::Finish() {
    if (m_file) {
        // The header's write is checked here too: a run without events never flushed again.
        if (std::ferror(m_file)) Fail();
        // fclose writes out what is still buffered, so it can fail even after ferror found
        // nothing.
        if (std::fclose(m_file) != 0) Fail();
        // A null handle lets the destructor call Finish again after an explicit call without
        // closing the file twice.
        m_file = nullptr;
    }
    return !m_failed;
}

void InputRecorder::Poll(std::int64_t frame, std::vector<InputEvent>& out) {
    const std::size_t first = out.size();
    m_inner->Poll(frame, out);
    // `out` may already hold events of the caller; only those from `first` on came from this poll.
    if (m_failed || !m_file || out.size() == first) return;
    for (std::size_t i = first; i < out.size(); ++i) {
        const std::string line = FormatReplayLine({frame, out[i]});
        std::fputs(line.c_str(), m_file);
        std::fputc('\n', m_file);
    }
    if (std::fflush(m_file) != 0 || std::ferror(m_file)) Fail();
}

}  // namespace platform
