#pragma once
// Worker: runs one piece of work away from the main thread where the build has threads,
// and joins it in Wait(). The browser build has none (threads there need a cross-origin
// isolated page), so there the work runs inside Wait(), on the calling thread: callers
// that wait at a fixed point of the frame get the same frames in both builds.
#include <functional>
#include <thread>

namespace platform {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

class Worker {
public:
    enum class Mode { Thread, Deferred };
    // Thread where threads exist, else Deferred.
    static constexpr Mode kDefaultMode = kThreadsAvailable ? Mode::Thread : Mode::Deferred;

    Worker() = default;
    // Finishes running work (joins it); deferred work that never ran is dropped.
    ~Worker() { Discard(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts `work` (a thread starts at once; deferred work waits for Wait). Any earlier
    // work is waited for first.
    void Start(std::function<void()> work, Mode mode = kDefaultMode);
    // Returns once the work has run: joins the thread, or runs deferred work here.
    void Wait();
    // Ends the work without wanting its result: joins a thread, drops deferred work unrun.
    void Discard();
    // True from Start until Wait or Discard.
    [[nodiscard]] bool pending() const {
        return m_thread.joinable() || static_cast<bool>(m_deferred);
    }

private:
    std::thread m_thread;
    std::function<void()> m_deferred;
};

}  // namespace platform
