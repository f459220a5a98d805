#pragma once
// Helpers for the settings-store tests: scratch directories and running a scenario in a
// child process (for kills, resource limits and permission changes that must not touch the
// test process).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/log/log.h"

namespace prefstest {

namespace fs = std::filesystem;

// A fresh directory, removed (permissions restored first) when the object dies.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::path(testing::TempDir()) / "prefs-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        ::chmod(m_path.c_str(), 0755);
        for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            ::chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
        }
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const fs::path& path() const { return m_path; }
    [[nodiscard]] fs::path file() const { return m_path / "prefs.sqlite"; }

    // Files whose name starts with `prefix`, sorted.
    [[nodiscard]] std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(m_path)) {
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path m_path;
};

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` in a forked child and returns the plain struct it produced. The child never
// returns into the test framework. `ok` is false when the child died without reporting.
template <class Report, class Body>
Report RunInChild(Body body, bool& ok) {
    static_assert(std::is_trivially_copyable_v<Report>);
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Report r = body();
        const char* p = reinterpret_cast<const char*>(&r);
        std::size_t left = sizeof r;
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    Report r{};
    char* p = reinterpret_cast<char*>(&r);
    std::size_t got = 0;
    while (got < sizeof r) {
        const ssize_t n = ::read(fds[0], p + got, sizeof r - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = got == sizeof r && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Copies up to the buffer's size of `text` into a fixed buffer (for child reports).
template <std::size_t N>
void CopyText(char (&buffer)[N], const std::string& text) {
    std::strncpy(buffer, text.c_str(), N - 1);
    buffer[N - 1] = '\0';
}

// The first error `log` captured, copied into a fixed buffer (empty when none).
template <std::size_t N>
void CopyFirstError(char (&buffer)[N], const platform::LogCapture& log) {
    buffer[0] = '\0';
    for (const auto& e : log.entries()) {
        if (e.level == platform::LogLevel::Error) {
            CopyText(buffer, e.message);
            return;
        }
    }
}

// A full disk for this process (run it in a child): files may not grow past `bytes`, and a
// write past that fails with EFBIG instead of raising SIGXFSZ. Lift() frees the space.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        m_hard = m_limit.rlim_max;
        m_limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
    }
    void Lift() {
        m_limit.rlim_cur = m_hard;
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
    }

private:
    rlimit m_limit{};
    rlim_t m_hard = 0;
};

// Test names for a disk-full scenario run with the space freed later (true) or never.
inline std::string RecoveryName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "SpaceFreedLater" : "NeverFreed";
}

}  // namespace prefstest
