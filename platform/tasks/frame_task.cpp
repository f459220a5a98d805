/*
 * Runs coroutines over frames, with one TaskRecord per started task. Start takes the first step
 * through Resume, which points g_current at the record; the awaitable that suspends next writes
 * its wait kind, frame stamp and coroutine into that record. The two phase functions scan the
 * records and resume those that are due. A task that returns, fails or is stopped ends in Finish,
 * which destroys its root frame and recycles the record.
 */
#include "platform/tasks/frame_task.h"

#include <algorithm>
#include <string>

#include "platform/log/log.h"
#include "platform/object/object.h"

namespace platform {
namespace {
// Resume saves and restores this, so a task that starts another one gets its own record back
// afterwards.
TaskRecord* g_current = nullptr;
}  // namespace

// ---- FrameTask ----
FrameTask& FrameTask::operator=(FrameTask&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = nullptr;
    }
    return *this;
}

FrameTask::~FrameTask() {
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> FrameTask::await_suspend(std::coroutine_handle<> parent) noexcept {
    auto& p = m_handle.promise();
    p.continuation = parent;
    // The nested coroutine shares the record of the task being resumed, so its waits and failures
    // act on the whole chain.
    p.record = g_current;
    return m_handle;  // start the nested task now
}

std::coroutine_handle<> FrameTask::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    TaskRecord* r = p.record ? p.record : g_current;
    // A failed task must not continue its parent: the no-op coroutine sends control back to
    // Resume, which sees the failed flag and destroys the chain. A root has no continuation and
    // takes the same path.
    if (p.continuation && !(r && r->failed)) {
        if (r) r->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

void FrameTask::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    TaskRecord* r = record ? record : g_current;
    if (r) r->failed = true;
    LogErr("tasks: a frame task failed: " + what, r ? r->owner : nullptr);
}

// ---- scheduler ----
TaskScheduler::TaskScheduler() = default;

TaskScheduler::~TaskScheduler() {
    for (TaskRecord* r : m_records) {
        if (r->root) r->root.destroy();
        delete r;
    }
    for (TaskRecord* r : m_free) delete r;
}

TaskRecord* TaskScheduler::Current() { return g_current; }

TaskRecord* TaskScheduler::Acquire() {
    TaskRecord* r;
    if (!m_free.empty()) {
        r = m_free.back();
        m_free.pop_back();
    } else {
        r = new TaskRecord();
    }
    *r = TaskRecord{};
    // Records are recycled but ids are not, so a handle to an ended task cannot match the record's
    // next user.
    r->id = m_nextId++;
    return r;
}

TaskHandle TaskScheduler::Start(Object* owner, FrameTask task) {
    FrameTask::Handle h = task.Release();
    if (!h) return {};
    TaskRecord* r = Acquire();
    r->scheduler = this;
    r->root = h;
    r->leaf = h;
    r->owner = owner;
    h.promise().record = r;
    m_records.push_back(r);
    Resume(r);
    // Resume may already have finished the task. Finish nulls the root, and the record, though
    // back in m_free, is still allocated and readable.
    if (r->root) return {r->id};
    return {};
}

void TaskScheduler::Resume(TaskRecord* r) {
    TaskRecord* saved = g_current;
    g_current = r;
    r->running = true;
    // Cleared before resuming, because the awaitable reached next fills these in; the old
    // predicate belongs to an awaitable that ends as the coroutine moves on.
    r->wait = WaitKind::None;
    r->predicate = nullptr;
    std::coroutine_handle<> leaf = r->leaf;
    leaf.resume();
    r->running = false;
    g_current = saved;
    if (r->killed || r->failed || r->root.done()) Finish(r);
}

void TaskScheduler::Finish(TaskRecord* r) {
    if (r->root) {
        // Destroying the root also destroys the nested FrameTask objects held in its frame, and
        // with them their coroutines.
        r->root.destroy();
        r->root = nullptr;
    }
    r->killed = true;
    r->wait = WaitKind::None;
    // A phase walks m_records by index and erasing would shift the entries, so during one the
    // record stays in place, flagged killed, until the phase sweeps it into m_free.
    if (!m_iterating) {
        auto it = std::find(m_records.begin(), m_records.end(), r);
        if (it != m_records.end()) m_records.erase(it);
        m_free.push_back(r);
    }
}

void TaskScheduler::Stop(TaskHandle handle) {
    for (TaskRecord* r : m_records)
        if (r->id == handle.id && !r->killed) {
            if (r->running) r->killed = true;  // ends when its current step returns
            else Finish(r);
            return;
        }
}

void TaskScheduler::StopAllOf(const Object* owner) {
    // Copy-free: Finish only erases when not iterating, so walk by index from the back.
    for (std::size_t i = m_records.size(); i-- > 0;) {
        // Destroying a frame runs destructors, which may stop further tasks and shrink the list,
        // so the index is checked again.
        if (i >= m_records.size()) continue;
        TaskRecord* r = m_records[i];
        if (r->owner != owner || r->killed) continue;
        if (r->running) r->killed = true;
        else Finish(r);
    }
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
    if (!handle.valid()) return false;
    for (const TaskRecord* r : m_records)
        if (r->id == handle.id) return !r->killed;
    return false;
}

int TaskScheduler::CountOf(const Object* owner) const {
    int n = 0;
    for (const TaskRecord* r : m_records)
        if (r->owner == owner && !r->killed) ++n;
    return n;
}

std::size_t TaskScheduler::count() const {
    std::size_t n = 0;
    for (const TaskRecord* r : m_records)
        if (!r->killed) ++n;
    return n;
}

void TaskScheduler::ResumeFramePhase(std::int64_t f, double scaled, double real) {
    frame = f;
    scaledTime = scaled;
    realTime = real;
    // Only the outermost phase sweeps, so a nested phase call leaves the indices of the outer walk
    // intact.
    const bool outer = !m_iterating;
    m_iterating = true;
    // Tasks started during this phase are appended and not resumed until the next frame.
    const std::size_t n = m_records.size();
    for (std::size_t i = 0; i < n; ++i) {
        TaskRecord* r = m_records[i];
        if (r->killed || r->running) continue;
        bool due = false;
        switch (r->wait) {
            // The stamp test means a wait begun in frame 10 is not due before frame 11, even for
            // zero seconds.
            case WaitKind::ScaledSeconds: due = r->frameStamp < f && scaled >= r->until; break;
            case WaitKind::RealSeconds: due = r->frameStamp < f && real >= r->until; break;
            case WaitKind::NextFrame: due = r->frameStamp < f; break;
            case WaitKind::Until: due = r->frameStamp < f && (*r->predicate)(); break;
            default: break;
        }
        if (due) Resume(r);
    }
    if (outer) {
        m_iterating = false;
        std::erase_if(m_records, [this](TaskRecord* r) {
            if (!r->killed) return false;
            m_free.push_back(r);
            return true;
        });
    }
}

void TaskScheduler::ResumeEndOfFramePhase(std::int64_t f) {
    frame = f;
    const bool outer = !m_iterating;
    m_iterating = true;
    inEndOfFrame = true;
    // Waits begun during this phase (a task waiting for the end of frame again) run next frame.
    const std::size_t n = m_records.size();
    for (std::size_t i = 0; i < n; ++i) {
        TaskRecord* r = m_records[i];
        if (r->killed || r->running || r->wait != WaitKind::EndOfFrame) continue;
        // A wait stamped 10 is resumed at the end of frame 10; one begun during that pass is
        // stamped 11 and skipped until the next.
        if (r->frameStamp > f) continue;
        Resume(r);
    }
    inEndOfFrame = false;
    if (outer) {
        m_iterating = false;
        std::erase_if(m_records, [this](TaskRecord* r) {
            if (!r->killed) return false;
            m_free.push_back(r);
            return true;
        });
    }
}

// ---- awaitables ----
namespace {
TaskRecord* Suspending(std::coroutine_handle<> h, WaitKind kind) {
    TaskRecord* r = g_current;
    if (!r) return nullptr;
    r->leaf = h;
    r->wait = kind;
    r->frameStamp = r->scheduler ? r->scheduler->frame : 0;
    return r;
}
}  // namespace

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const noexcept {
    // With scaledTime at 2.0, WaitSeconds{0.5} is due once the scaled clock reads 2.5 or more.
    if (TaskRecord* r = Suspending(h, WaitKind::ScaledSeconds))
        r->until = (r->scheduler ? r->scheduler->scaledTime : 0) + seconds;
}
void WaitRealSeconds::await_suspend(std::coroutine_handle<> h) const noexcept {
    if (TaskRecord* r = Suspending(h, WaitKind::RealSeconds))
        r->until = (r->scheduler ? r->scheduler->realTime : 0) + seconds;
}
void NextFrame::await_suspend(std::coroutine_handle<> h) const noexcept { Suspending(h, WaitKind::NextFrame); }
void EndOfFrame::await_suspend(std::coroutine_handle<> h) const noexcept {
    TaskRecord* r = Suspending(h, WaitKind::EndOfFrame);
    // Waiting from inside the end-of-frame phase means the next frame's end.
    if (r && r->scheduler && r->scheduler->inEndOfFrame) r->frameStamp = r->scheduler->frame + 1;
}
void WaitUntilTrue::await_suspend(std::coroutine_handle<> h) const noexcept {
    // A pointer is enough here: the awaitable sits in the suspended coroutine's frame and outlives
    // the wait.
    if (TaskRecord* r = Suspending(h, WaitKind::Until)) r->predicate = &predicate;
}

}  // namespace platform
