#pragma once
// StopSource / StopToken: a cancellation flag shared by a source and the tokens it hands
// out. std::stop_source and std::stop_token where the standard library has them; the
// browser toolchain lacks <stop_token>, and there the small implementation below serves
// (no stop callbacks; the flag is atomic, so a token may be read on another thread).
#include <atomic>
#include <memory>
#if __has_include(<stop_token>)
#include <stop_token>
#endif

namespace platform {

namespace compat {

class StopToken {
public:
    StopToken() = default;
    // True once the source asked to stop.
    [[nodiscard]] bool stop_requested() const noexcept {
        return m_state && m_state->load(std::memory_order_acquire);
    }
    // False for a token with no source (default-made): it can never be stopped.
    [[nodiscard]] bool stop_possible() const noexcept { return m_state != nullptr; }

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<std::atomic<bool>> s) : m_state(std::move(s)) {}
    std::shared_ptr<std::atomic<bool>> m_state;
};

class StopSource {
public:
    StopSource() : m_state(std::make_shared<std::atomic<bool>>(false)) {}
    [[nodiscard]] StopToken get_token() const noexcept { return StopToken(m_state); }
    // Answers true for the call that made the request, false when it had been made before.
    bool request_stop() noexcept { return !m_state->exchange(true, std::memory_order_acq_rel); }
    [[nodiscard]] bool stop_requested() const noexcept {
        return m_state->load(std::memory_order_acquire);
    }
    [[nodiscard]] bool stop_possible() const noexcept { return true; }

private:
    std::shared_ptr<std::atomic<bool>> m_state;
};

}  // namespace compat

#if defined(__cpp_lib_jthread)
using StopSource = std::stop_source;
using StopToken = std::stop_token;
#else
using StopSource = compat::StopSource;
using StopToken = compat::StopToken;
#endif

}  // namespace platform
