#pragma once
// SQLite's memory, recycled: small blocks freed by SQLite are kept on free lists by size and
// handed out again, so the transient allocations of every statement step (a cursor, the
// record being built) cost no heap allocation once the store has run a few commits. This
// build of SQLite has no lookaside memory (it is compiled out), which would otherwise do
// this. Internal to platform/prefs.
namespace platform::detail {

// Installs the recycling allocator for SQLite, once per process (also run before main, as
// it must precede SQLite's initialisation at the first connection). Answers whether it is
// in use: false when SQLite was initialised before, which leaves its default allocator.
bool UseRecyclingSqlMemory();

}  // namespace platform::detail
