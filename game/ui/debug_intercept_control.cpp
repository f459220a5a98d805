/*
 * Gathers log lines into logEntries and shows them in a label. One listener, shared by all
 * instances through TheCollector, adds main-thread lines at once and parks formatted lines from
 * other threads in `pending`, which onFrame drains. logEntries has no lock, so AddEntry and
 * DrainPending belong on the main thread; the mutex guards `pending` and the settings the listener
 * reads. The newest instance created becomes the owner, and its limits replace the earlier ones.
 */
#include "game/ui/debug_intercept_control.h"

#include <mutex>
#include <thread>

namespace {

struct Collector {
    std::mutex mutex;
    std::vector<std::string> pending;  // lines from other threads
    platform::LogListenerId listener = 0;
    Ref<DebugInterceptControl> owner;  // whose limits apply
    std::thread::id mainThread;
    int entryLimit = 50;
    int characterLimit = 200;
    bool collectInfo = false;
};

Collector& TheCollector() {
    static Collector c;
    return c;
}

// UTF-8 bytes of the form 10xxxxxx continue a code point, so counting the other bytes counts code
// points.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::vector<std::string> DebugInterceptControl::logEntries;

std::string DebugInterceptControl::FormatEntry(const platform::LogEntry& entry) {
    std::string text = "[" + std::string(platform::ToString(entry.level)) + "] " + entry.message;
    if (!entry.context.empty()) text += " (" + entry.context + ")";
    return text;
}

std::string DebugInterceptControl::Truncate(std::string text, int limit) {
    if (limit <= 0) return {};
    int points = 0;
    std::size_t cut = std::string::npos;  // byte where code point number `limit` begins
    // With limit 3, "abcd" sets cut to 2 at 'c'; 'd' is the fourth point, so the text becomes
    // "ab…". "abc" does not pass the limit and returns whole.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        if (points == limit - 1) cut = i;
        if (++points > limit) {
            text.resize(cut);
            text += "\u2026";
            return text;
        }
    }
    return text;
}

void DebugInterceptControl::AddEntry(std::string entry) {
    Collector& c = TheCollector();
    if (c.entryLimit <= 0) {
        logEntries.clear();
        return;
    }
    logEntries.push_back(Truncate(std::move(entry), c.characterLimit));
    if (logEntries.size() > static_cast<std::size_t>(c.entryLimit))
        logEntries.erase(logEntries.begin(),
                         logEntries.end() - static_cast<std::ptrdiff_t>(c.entryLimit));
}

void DebugInterceptControl::DrainPending() {
    Collector& c = TheCollector();
    std::vector<std::string> lines;
    {
        // Only the swap happens under the lock, so logging threads do not wait while entries are
        // cut and added.
        std::lock_guard lock(c.mutex);
        lines.swap(c.pending);
    }
    for (auto& l : lines) AddEntry(std::move(l));
}

void DebugInterceptControl::onCreated() {
    if (SceneObject* console = IngameDebugConsole.get()) console->SetActive(false);
    logEntries.clear();
    Collector& c = TheCollector();
    {
        std::lock_guard lock(c.mutex);
        c.pending.clear();
        // The limits are copied, so changing this instance's fields later does not alter the
        // collecting.
        c.entryLimit = logEntryLimit;
        c.characterLimit = characterLimitPerEntry;
        c.collectInfo = collectInfo;
        c.mainThread = std::this_thread::get_id();
    }
    c.owner = this;
    if (c.listener == 0)
        c.listener = platform::AddLogListener([](const platform::LogEntry& e) {
            // The listener captures nothing and goes through TheCollector, so it holds no pointer
            // to an instance that may be destroyed.
            Collector& col = TheCollector();
            std::unique_lock lock(col.mutex);
            if (e.level == platform::LogLevel::Info && !col.collectInfo) return;
            if (std::this_thread::get_id() != col.mainThread) {
                col.pending.push_back(FormatEntry(e));
                return;
            }
            lock.unlock();
            AddEntry(FormatEntry(e));
        });
}

void DebugInterceptControl::onDestroyed() {
    Collector& c = TheCollector();
    // An instance that a newer one has replaced leaves the listener running; an empty owner lets
    // whichever instance is destroyed clean up.
    if (c.owner.get() != this && c.owner) return;
    if (c.listener != 0) platform::RemoveLogListener(c.listener);
    c.listener = 0;
    c.owner = nullptr;
}

void DebugInterceptControl::onFrame() {
    // Runs while the console is hidden too, so `pending` does not pile up.
    DrainPending();
    const SceneObject* console = IngameDebugConsole.get();
    if (console && console->activeInHierarchy()) UpdateConsoleUI();
}

void DebugInterceptControl::UpdateConsoleUI() {
    platform::Label* label = IngameDebugConsoleTxt.get();
    if (!label) return;
    std::string text;
    for (std::size_t i = 0; i < logEntries.size(); ++i) {
        if (i) text += "\n\n";
        text += logEntries[i];
    }
    if (text != label->text()) label->SetText(std::move(text));
}

void DebugInterceptControl::ToggleConsoleUI() {
    if (SceneObject* console = IngameDebugConsole.get()) console->SetActive(!console->activeSelf());
}

void DebugInterceptControl::CloseConsoleUI() {
    if (SceneObject* console = IngameDebugConsole.get()) console->SetActive(false);
}
