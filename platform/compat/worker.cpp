/*
 * Keeps one job at a time, in m_thread or m_deferred, which Start first empties through Wait.
 */
#include "platform/compat/worker.h"

#include <utility>

namespace platform {

void Worker::Start(std::function<void()> work, Mode mode) {
    Wait();
    if (mode == Mode::Thread) {
        m_thread = std::thread(std::move(work));
    } else {
        m_deferred = std::move(work);
    }
}

void Worker::Wait() {
    if (m_thread.joinable()) m_thread.join();
    // Emptied before the call, so a deferred job is no longer stored while it runs.
    if (m_deferred) std::exchange(m_deferred, nullptr)();
}

void Worker::Discard() {
    if (m_thread.joinable()) m_thread.join();
    m_deferred = nullptr;
}

}  // namespace platform
