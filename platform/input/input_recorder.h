#pragma once
// InputRecorder: wraps a source (normally the live one) and writes every event it delivers,
// with its frame number, to a replay file. Playing that file back gives the same per-frame
// input state. Each frame with events is flushed, so a crash loses nothing before it.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/input/input_source.h"

namespace platform {

class InputRecorder : public InputSource {
public:
    // Records `inner` into `path`. When the file cannot be created, logs
    // "input: <path>: cannot create the record file" and returns `inner` unwrapped.
    [[nodiscard]] static std::unique_ptr<InputSource> Wrap(std::unique_ptr<InputSource> inner,
                                                           const std::string& path);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    void Poll(std::int64_t frame, std::vector<InputEvent>& out) override;
    void SetScreenSize(glm::ivec2 size) override { m_inner->SetScreenSize(size); }
    [[nodiscard]] bool finished() const override { return m_inner->finished(); }
    [[nodiscard]] InputSource* wrappedSource() const override { return m_inner.get(); }

    // Writes out and closes the record file (later events are not recorded); answers whether
    // every event reached the file. A write error is logged once, when it happens.
    [[nodiscard]] bool Finish();
    // A write to the record file failed (the recording is incomplete).
    [[nodiscard]] bool failed() const { return m_failed; }

    [[nodiscard]] InputSource& inner() { return *m_inner; }
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    InputRecorder(std::unique_ptr<InputSource> inner, std::string path, std::FILE* file);

    std::unique_ptr<InputSource> m_inner;
    std::string m_path;
    std::FILE* m_file;
    bool m_failed = false;  // a write error was reported; stop writing
    void Fail();
};

}  // namespace platform
