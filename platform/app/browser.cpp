#include "platform/app/browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <climits>
#include <string>

#include "platform/app/application.h"
#include "platform/app/lifecycle_system.h"

// Asks the page to copy the persistent folders to IndexedDB (Module.scSyncStorage).
EM_JS(void, sc_web_sync_storage, (), { Module.scSyncStorage(); });

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* sc_web_report() {
    static std::string text;
    platform::Application* app = platform::Application::Current();
    text = app ? app->ReportText() : std::string("null");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int sc_web_pref_int(const char* key, int defaultValue) {
    return platform::Prefs().GetInt(key ? key : "", defaultValue);
}

// Stores an integer as the game would (committed, then copied to IndexedDB); the browser
// test uses it to check the store's way to IndexedDB and back.
EMSCRIPTEN_KEEPALIVE void sc_web_set_pref_int(const char* key, int value) {
    if (key && *key) platform::Prefs().SetInt(key, value);
}

// The page was hidden (1) or shown again (0). A hidden page gets no frames, so the pause
// (the game saves on it) is delivered at once; the resume waits for the next frame.
EMSCRIPTEN_KEEPALIVE void sc_web_visibility(int hidden) {
    platform::Application* app = platform::Application::Current();
    if (!app) return;
    if (auto* lifecycle = app->world().FindSystem<platform::LifecycleSystem>()) {
        lifecycle->NotePaused(hidden != 0);
        if (hidden) lifecycle->DeliverNow();
    }
}

}  // extern "C"
#endif

namespace platform {

void InstallBrowserStorage(PrefsStore& store) {
#ifdef __EMSCRIPTEN__
    store.SetCommitObserver([] { sc_web_sync_storage(); });
#else
    (void)store;
#endif
}

}  // namespace platform
