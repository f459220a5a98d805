// Sanitizer builds of the test programs and the game only: libraries opened at run time
// are never unloaded. A leak inside a library that was unloaded before the process exits
// (Mesa's software GL driver, opened and closed by EGL) is reported without a module name,
// so no suppression can match it; kept loaded, its frames name the library and
// tests/lsan.supp suppresses it by name, while every other leak is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define SC_KEEP_LIBRARIES_LOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SC_KEEP_LIBRARIES_LOADED 1
#endif
#endif

#ifdef SC_KEEP_LIBRARIES_LOADED
extern "C" int dlclose(void*) { return 0; }
#endif
