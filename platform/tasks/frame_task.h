#pragma once
// FrameTask: a routine that suspends and resumes over frames, on C++20 coroutines (our own
// small scheduler). A FrameTask function is any function returning FrameTask; it does
// nothing until started on a component (GameComponent::StartTask), whose call runs its first
// step at once. Inside it, co_await one of:
//     WaitSeconds{s}        s seconds of scaled time (stands still at time scale 0)
//     WaitRealSeconds{s}    s seconds of real time
//     NextFrame{}           the task phase of the next frame
//     WaitUntilTrue{pred}   until pred() holds: checked at once, then once per frame
//     EndOfFrame{}          this frame, after its hooks and rendering
//     another FrameTask     runs it to completion as a nested step
// A task ends when it returns, when its owner is destroyed or its object deactivated, or
// when stopped. Pass values as parameters, not lambda captures (captures dangle after the
// first suspension when the lambda itself is the coroutine).
#include "platform/compat/coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace platform {

class Object;
class TaskScheduler;
struct TaskRecord;

class FrameTask {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the awaiting parent, for nested tasks
        TaskRecord* record = nullptr;
        FrameTask get_return_object() { return FrameTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    FrameTask() = default;
    explicit FrameTask(Handle h) : m_handle(h) {}
    FrameTask(FrameTask&& o) noexcept : m_handle(o.m_handle) { o.m_handle = nullptr; }
    FrameTask& operator=(FrameTask&& o) noexcept;
    FrameTask(const FrameTask&) = delete;
    FrameTask& operator=(const FrameTask&) = delete;
    ~FrameTask();

    [[nodiscard]] bool valid() const { return static_cast<bool>(m_handle); }
    // Releases ownership of the coroutine frame (the scheduler takes it).
    Handle Release() {
        Handle h = m_handle;
        m_handle = nullptr;
        return h;
    }

    // Awaiting a FrameTask runs it as a nested step.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle m_handle;
};

// Identifies a started task; inert once the task has ended.
struct TaskHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool valid() const { return id != 0; }
};

enum class WaitKind : std::uint8_t { None, ScaledSeconds, RealSeconds, NextFrame, Until, EndOfFrame };

struct TaskRecord {
    std::uint64_t id = 0;
    FrameTask::Handle root;
    std::coroutine_handle<> leaf;  // the innermost suspended coroutine, resumed next
    Object* owner = nullptr;  // the component that started it; its log context
    TaskScheduler* scheduler = nullptr;  // the one that runs it: its clock stamps the waits
    WaitKind wait = WaitKind::None;
    double until = 0.0;                       // seconds, for timed waits
    std::int64_t frameStamp = 0;              // frame in which the wait began
    const std::function<bool()>* predicate = nullptr;
    bool running = false, killed = false, failed = false;
};

// Resumes started tasks; owned by the world, one per world. Main thread only.
class TaskScheduler {
public:
    TaskScheduler();
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the first step now; answers a handle if the task is still running afterwards.
    TaskHandle Start(Object* owner, FrameTask task);
    void Stop(TaskHandle handle);
    void StopAllOf(const Object* owner);
    [[nodiscard]] bool IsRunning(TaskHandle handle) const;
    [[nodiscard]] int CountOf(const Object* owner) const;
    [[nodiscard]] std::size_t count() const;

    // Frame phases: resume tasks whose wait is over (not those that began waiting in this
    // same frame for a next-frame wait), and the end-of-frame waits.
    void ResumeFramePhase(std::int64_t frame, double scaledTime, double realTime);
    void ResumeEndOfFramePhase(std::int64_t frame);

    // Set while a task runs, so awaiters can find their record (and through it the
    // scheduler whose clock stamps the wait).
    static TaskRecord* Current();
    // The clock readings awaiters stamp their waits with.
    std::int64_t frame = 0;
    double scaledTime = 0.0, realTime = 0.0;
    bool inEndOfFrame = false;
    // Updates the readings at the start of a frame.
    void SetClock(std::int64_t f, double scaled, double real) {
        frame = f;
        scaledTime = scaled;
        realTime = real;
    }

private:
    void Resume(TaskRecord* r);
    void Finish(TaskRecord* r);
    TaskRecord* Acquire();

    std::vector<TaskRecord*> m_records;  // live tasks, start order
    std::vector<TaskRecord*> m_free;
    std::uint64_t m_nextId = 1;
    bool m_iterating = false;
};

// ---- awaitables ----
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitUntilTrue {
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace platform
