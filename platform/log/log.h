#pragma once
// The platform log: every message of the engine, the framework and the game goes through
// here, with a level and an optional context object. The default sink writes to stderr;
// tests install a capture sink.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Object;

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

[[nodiscard]] const char* ToString(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
    std::string context;  // name of the context object, empty when none
};

// Receives every log line. Called on the thread that logged (the main thread, except for
// platform workers that report their own errors).
using LogSink = std::function<void(const LogEntry&)>;

// Writes one line to the installed sink. `context` may be null; its name is recorded.
void LogMessage(LogLevel level, std::string_view message, const Object* context = nullptr);

inline void LogInfo(std::string_view m, const Object* c = nullptr) { LogMessage(LogLevel::Info, m, c); }
inline void LogWarn(std::string_view m, const Object* c = nullptr) { LogMessage(LogLevel::Warning, m, c); }
inline void LogErr(std::string_view m, const Object* c = nullptr) { LogMessage(LogLevel::Error, m, c); }

// Lines logged per level since program start (for the run report).
[[nodiscard]] std::size_t LogCount(LogLevel level);

// Replaces the sink; returns the previous one. An empty sink restores stderr output.
LogSink SetLogSink(LogSink sink);

// Listeners see every line as well, after the sink, whichever sink is installed (an in-game
// console, for one). Lines logged from inside a listener are not passed to listeners again.
// Called on the thread that logged. Answers the id that removes the listener.
using LogListenerId = std::uint64_t;
LogListenerId AddLogListener(LogSink listener);
void RemoveLogListener(LogListenerId id);

// Writes to stderr as "[level] message (context)". The default sink.
void StderrLogSink(const LogEntry& entry);

// Collects log lines for the lifetime of the object (and optionally still echoes them).
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<LogEntry>& entries() const { return m_entries; }
    // Number of lines of `level` whose message contains `text`.
    [[nodiscard]] int Count(LogLevel level, std::string_view text = {}) const;
    [[nodiscard]] int CountContaining(std::string_view text) const;
    void Clear() { m_entries.clear(); }

private:
    std::vector<LogEntry> m_entries;
    LogSink m_previous;
    bool m_echo;
};

}  // namespace platform
