#pragma once
// What the browser build adds around the run: the settings store copied to IndexedDB after
// every write, and the hooks the page (and its test) call. Everything here does nothing
// in the desktop build.
//
// Page hooks (exported to JavaScript as Module._sc_web_*, see web/pre.js):
//   sc_web_report()            the run report (Application::ReportText) as JSON text
//   sc_web_pref_int(key, def)  an integer of the settings store (money, level index...)
//   sc_web_set_pref_int(k, v)  stores an integer (for the browser test)
//   sc_web_visibility(hidden)  the page was hidden or shown: pauses at once / resumes
#include "platform/prefs/prefs_store.h"

namespace platform {

// Copies the page's file system to IndexedDB after each write that reaches `store`'s file
// (the copies are asynchronous and coalesced; see web/pre.js).
void InstallBrowserStorage(PrefsStore& store);

}  // namespace platform
