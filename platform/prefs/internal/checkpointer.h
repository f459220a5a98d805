#pragma once
// Copies the WAL back into the database on its own thread and connection. A passive
// checkpoint never takes the write lock, so the main thread's commits go on while it waits
// for the disk; SQLite then restarts the WAL from its start at the next commit, provided no
// commit slipped in meanwhile. When commits come so fast that one always does (the WAL keeps
// growing), a restart checkpoint holds commits back briefly (the main thread's write then
// waits a few milliseconds), which guarantees the restart. Internal to platform/prefs.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/prefs/internal/sql.h"

namespace platform::detail {

class Checkpointer {
public:
    // WAL frames (pages, 4 KiB each) that make the writer ask for a passive checkpoint.
    static constexpr int kRequestFrames = 1000;
    // Frames at which the background checkpoint becomes a restart checkpoint.
    static constexpr int kRestartFrames = 2 * kRequestFrames;
    // Frames at which the writer checkpoints itself: only if the worker cannot keep up at all.
    static constexpr int kForceFrames = 8 * kRequestFrames;

    // `db`: a connection of its own to the same file, with a busy timeout set.
    explicit Checkpointer(SqlConnection db);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // The WAL hook of the writing connection: called by SQLite after each commit, on the
    // main thread, with the Checkpointer as `self`.
    static int AfterCommit(void* self, sqlite3* writer, const char* schema, int frames);

private:
    void Request(int frames);
    void Run();

    SqlConnection m_db;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_requestedFrames = 0;  // WAL size at the pending request; 0 when none
    bool m_stop = false;
    std::thread m_thread;  // Last: starts once the members above exist.
};

}  // namespace platform::detail
