/*
 * A commit's WAL size passes from the hook on the writer's thread, through one mutex-guarded
 * integer, to a worker that checkpoints with the mutex released. The integer stays above zero
 * until that checkpoint ends, so requests arriving meanwhile are dropped and a later commit has to
 * ask again.
 */
#include "platform/prefs/internal/checkpointer.h"

#include <utility>

namespace platform::detail {

Checkpointer::Checkpointer(SqlConnection db) : m_db(std::move(db)), m_thread([this] { Run(); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_one();
    m_thread.join();
}

int Checkpointer::AfterCommit(void* self, sqlite3* writer, const char* schema, int frames) {
    if (frames >= kForceFrames) {
        sqlite3_wal_checkpoint_v2(writer, schema, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    } else if (frames >= kRequestFrames) {
        static_cast<Checkpointer*>(self)->Request(frames);
    }
    return SQLITE_OK;
}

void Checkpointer::Request(int frames) {
    {
        std::lock_guard lock(m_mutex);
        if (m_requestedFrames > 0) return;
        m_requestedFrames = frames;
    }
    m_cv.notify_one();
}

void Checkpointer::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_requestedFrames > 0 || m_stop; });
        if (m_stop) return;
        // A request made at 1500 frames runs passive; one at 2500, for instance after earlier
        // requests were dropped during a slow checkpoint, runs as a restart.
        const int mode = m_requestedFrames >= kRestartFrames ? SQLITE_CHECKPOINT_RESTART
                                                             : SQLITE_CHECKPOINT_PASSIVE;
        lock.unlock();
        sqlite3_wal_checkpoint_v2(m_db.get(), "main", mode, nullptr, nullptr);
        lock.lock();
        m_requestedFrames = 0;
    }
}

}  // namespace platform::detail
