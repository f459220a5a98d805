/*
 * Sends each message to one sink and then to the registered listeners, counting it by level on the
 * way. The sink, the listener list and the id counter share one mutex, while the counts are
 * atomics outside it. LogMessage copies what it needs under the lock and calls out after releasing
 * it. LogCapture works by swapping the sink for its own lifetime.
 */
#include "platform/log/log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/object/object.h"

namespace platform {
namespace {

// Statics inside functions are built on first use, so code running during static initialisation
// can already log.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

// The shared pointer keeps a listener alive for a LogMessage that has already copied it, even if
// it is removed meanwhile. Such a listener can still get that one line after its removal.
struct Listener {
    LogListenerId id;
    std::shared_ptr<const LogSink> fn;
};
std::vector<Listener>& Listeners() {
    static std::vector<Listener> listeners;
    return listeners;
}
LogListenerId g_nextListener = 0;
// Per thread, so a listener running on one thread does not hide lines logged by another.
thread_local bool t_inListener = false;

// Indexed by the numeric value of LogLevel; a new level needs a larger array.
std::array<std::atomic<std::size_t>, 3>& Counts() {
    static std::array<std::atomic<std::size_t>, 3> counts{};
    return counts;
}

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void StderrLogSink(const LogEntry& e) {
    if (e.context.empty()) {
        std::fprintf(stderr, "[%s] %s\n", ToString(e.level), e.message.c_str());
    } else {
        std::fprintf(stderr, "[%s] %s (%s)\n", ToString(e.level), e.message.c_str(), e.context.c_str());
    }
}

void LogMessage(LogLevel level, std::string_view message, const Object* context) {
    LogEntry entry{level, std::string(message), context ? context->DisplayName() : std::string()};
    Counts()[static_cast<int>(level)].fetch_add(1, std::memory_order_relaxed);
    LogSink sink;
    std::vector<std::shared_ptr<const LogSink>> listeners;
    {
        // The lock ends before any callback runs: the mutex is not recursive, so a sink or
        // listener that logs or changes the registration would otherwise deadlock.
        std::lock_guard lock(SinkMutex());
        sink = Sink();
        if (!t_inListener)
            for (const Listener& l : Listeners()) listeners.push_back(l.fn);
    }
    if (sink) {
        sink(entry);
    } else {
        StderrLogSink(entry);
    }
    if (listeners.empty()) return;
    t_inListener = true;
    // Without the reset on an exception, this thread would stop reaching listeners for good.
    try {
        for (const auto& l : listeners) (*l)(entry);
    } catch (...) {
        t_inListener = false;
        throw;
    }
    t_inListener = false;
}

LogListenerId AddLogListener(LogSink listener) {
    std::lock_guard lock(SinkMutex());
    const LogListenerId id = ++g_nextListener;
    Listeners().push_back({id, std::make_shared<const LogSink>(std::move(listener))});
    return id;
}

void RemoveLogListener(LogListenerId id) {
    std::lock_guard lock(SinkMutex());
    auto& ls = Listeners();
    for (auto it = ls.begin(); it != ls.end(); ++it)
        if (it->id == id) {
            ls.erase(it);
            return;
        }
}

std::size_t LogCount(LogLevel level) { return Counts()[static_cast<int>(level)].load(); }

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture(bool echo) : m_echo(echo) {
    // The sink holds this object's address, so the object must outlive its installation. Nested
    // captures must end in reverse order, since each one puts back the sink it found.
    m_previous = SetLogSink([this](const LogEntry& e) {
        m_entries.push_back(e);
        if (m_echo) StderrLogSink(e);
    });
}

LogCapture::~LogCapture() { SetLogSink(std::move(m_previous)); }

int LogCapture::Count(LogLevel level, std::string_view text) const {
    int n = 0;
    for (const auto& e : m_entries) {
        if (e.level == level && (text.empty() || e.message.find(text) != std::string::npos)) ++n;
    }
    return n;
}

int LogCapture::CountContaining(std::string_view text) const {
    int n = 0;
    for (const auto& e : m_entries) {
        if (e.message.find(text) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace platform
