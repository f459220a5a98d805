#pragma once
// DebugInterceptControl: the in-game console. It collects the platform's log lines (warnings
// and errors, and information lines when `collectInfo` is set) into one class-wide list of
// at most `logEntryLimit` entries, newest last, each cut to `characterLimitPerEntry`
// characters, and shows them while the console panel is visible, an empty line between
// entries. Lines logged on other threads join the list at the next frame.
#include <string>
#include <vector>

#include "framework/core/engine.h"
#include "platform/log/log.h"
#include "platform/ui/label.h"

class DebugInterceptControl : public GameComponent {
    KESTREL_CLASS(DebugInterceptControl, GameComponent)
public:
    static void Reflect(TypeBuilder<DebugInterceptControl>& t) {
        t.field("logEntryLimit", &DebugInterceptControl::logEntryLimit);
        t.field("characterLimitPerEntry", &DebugInterceptControl::characterLimitPerEntry);
        t.field("collectInfo", &DebugInterceptControl::collectInfo);
        t.field("IngameDebugConsole", &DebugInterceptControl::IngameDebugConsole);
        t.field("IngameDebugConsoleTxt", &DebugInterceptControl::IngameDebugConsoleTxt);
        t.method("ToggleConsoleUI", &DebugInterceptControl::ToggleConsoleUI);
        t.method("CloseConsoleUI", &DebugInterceptControl::CloseConsoleUI);
    }

    // The console's lines, shared by every instance; emptied when an instance is created.
    static std::vector<std::string> logEntries;

    // Most entries kept (the oldest go first); 0 or less keeps none.
    int logEntryLimit = 50;
    // Most characters (UTF-8 code points) of one entry; longer ones end in "…".
    int characterLimitPerEntry = 200;
    // Also collect information lines.
    bool collectInfo = false;
    Ref<SceneObject> IngameDebugConsole;
    Ref<platform::Label> IngameDebugConsoleTxt;

    // Hides the console, empties the list and starts collecting.
    void onCreated() override;
    void onDestroyed() override;
    // Rebuilds the console's text while the console is visible.
    void onFrame() override;

    void ToggleConsoleUI();
    void CloseConsoleUI();

    // Adds one line as collected lines are added (limits of the collecting instance).
    static void AddEntry(std::string entry);
    // The text of one log line as the console shows it: "[warning] message (context)".
    [[nodiscard]] static std::string FormatEntry(const platform::LogEntry& entry);
    // `text` cut to at most `limit` code points, the last being "…" when cut.
    [[nodiscard]] static std::string Truncate(std::string text, int limit);

private:
    void UpdateConsoleUI();
    static void DrainPending();
};
