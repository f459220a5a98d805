#pragma once
// Shared by the fuzz programs: a quiet log, a scratch file for readers that take a path,
// and a way to fail loudly on a broken property (libFuzzer keeps the input).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log/log.h"

namespace fuzzsupport {

// Logging every rejected input would dominate the run; SC_FUZZ_LOG=1 keeps the log (to see
// why one input is rejected: `SC_FUZZ_LOG=1 build-sanitize/fuzz/fuzz_png file.png`).
inline void QuietLog() {
    if (!std::getenv("SC_FUZZ_LOG")) platform::SetLogSink([](const platform::LogEntry&) {});
}

// A file of this process, rewritten for each input (for readers that take a path).
// Where scratch files go: memory (/dev/shm) when there is one, so that rewriting a file per
// input (thousands a second) does not wait for a disk.
inline std::filesystem::path ScratchRoot() {
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Removed at a normal exit.
struct ScratchDir {
    std::filesystem::path path = ScratchRoot() / ("sc-fuzz-" + std::to_string(::getpid()));
    ScratchDir() { std::filesystem::create_directories(path); }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline const std::string& ScratchFile(const std::string& extension) {
    static const ScratchDir dir;
    static const std::string path = (dir.path / ("input" + extension)).string();
    return path;
}

inline const std::string& WriteScratch(const std::string& extension, const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchFile(extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path;
}

// A property of the code under test that must always hold.
[[noreturn]] inline void Broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: property broken: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzzsupport
