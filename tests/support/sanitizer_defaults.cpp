// Sanitizer builds of the test programs and the game only.
//
// Libraries opened at run time are never unloaded. A leak inside a library that was unloaded
// before the process exits (Mesa's software GL driver, opened and closed by EGL) is reported
// without a module name, so no suppression can match it; kept loaded, its frames name the
// library and the suppressions below match it, while every other leak is still reported.
//
// The sanitizers' options and the leak suppressions (tests/lsan.supp, compiled in as
// SC_LSAN_SUPPRESSIONS) are built into the programs, so every run checks the same way with
// no environment: CTest's, the test listing at build time, a test program or the game run
// by hand. ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still add to them.
#if defined(__SANITIZE_ADDRESS__)
#define SC_SANITIZER_DEFAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SC_SANITIZER_DEFAULTS 1
#endif
#endif

#ifdef SC_SANITIZER_DEFAULTS
#ifndef SC_LSAN_SUPPRESSIONS
#define SC_LSAN_SUPPRESSIONS ""
#endif

extern "C" {
int dlclose(void*) { return 0; }

const char* __asan_default_options() { return "detect_leaks=1"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __lsan_default_suppressions() { return SC_LSAN_SUPPRESSIONS; }
}
#endif
