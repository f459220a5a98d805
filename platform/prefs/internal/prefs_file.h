#pragma once
// The open settings database of a PrefsStore: the connection, the file lock, the prepared
// statements and the checkpoint worker, and the row format they share. Internal to
// platform/prefs.
#include <memory>

#include "platform/prefs/internal/checkpointer.h"
#include "platform/prefs/internal/sql.h"

namespace platform::detail {

// Stored type codes in the `kind` column.
inline constexpr int kKindInt = 0;
inline constexpr int kKindFloat = 1;
inline constexpr int kKindText = 2;

struct PrefsFile {
    PrefsFile() = default;
    // Stops the checkpoint worker and closes the statements and the connection, then the
    // lock descriptor (only after SQLite closed its own descriptors, so closing ours
    // releases no lock of theirs).
    ~PrefsFile();
    PrefsFile(const PrefsFile&) = delete;
    PrefsFile& operator=(const PrefsFile&) = delete;

    int lockFd = -1;
    SqlConnection db;
    std::unique_ptr<Checkpointer> checkpointer;
    SqlStatement upsert;  // ?1 name, ?2 kind, ?3 value
    SqlStatement remove;  // ?1 name
    SqlStatement removeAll;
};

}  // namespace platform::detail
