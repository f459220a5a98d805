#pragma once
// Helpers shared by the input tests: temporary files and running an input system frame by
// frame while keeping every frame's state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input/input_system.h"

namespace platform::inputtest {

// A file path in the test temp dir, removed with the object. The process id keeps two test
// runs at once (two build folders) from sharing a file.
class TempFile {
public:
    explicit TempFile(const std::string& name, const std::string& text = {}) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path =
            (std::filesystem::temp_directory_path() /
             (std::string("sc_input_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
              info->name() + "_" + name))
                .string();
        if (!text.empty()) std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] std::string Read() const {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string m_path;
};

// Polls `frames` frames and returns the state after each.
inline std::vector<InputState> RunFrames(InputSystem& input, int frames) {
    std::vector<InputState> out;
    for (int i = 0; i < frames; ++i) {
        input.OnPollInput();
        out.push_back(input.state());
    }
    return out;
}

}  // namespace platform::inputtest
