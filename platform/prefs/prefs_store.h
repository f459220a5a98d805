#pragma once
// PrefsStore: the persistent key-value store of the game's settings and progress (32-bit
// integers, 32-bit floats and texts under text keys), kept in one SQLite database file,
// `prefs.sqlite`, in the data directory.
//
// Durability: every set or delete is committed (WAL journal, synchronous=NORMAL) before it
// returns, so a crash or kill of the game process loses no write that had returned. A power
// loss may lose the last writes; the file stays consistent. Writes that belong together (a
// price paid and the level bought with it) go in one `Batch`: one commit, all or nothing.
//
// Reads never touch SQL: all values are loaded into memory when the store opens, and every
// write updates memory first, then the file. Copying the WAL back into the database (a
// checkpoint, which waits for the disk: milliseconds) runs on a worker thread with its own
// connection, so a write on the main thread does not wait for it; only when writes come
// back to back for thousands of commits does one of them wait for a short final checkpoint.
//
// Types: a key holds one value of one type; setting a value of another type replaces it.
// A typed get of a key that holds another type answers the caller's default, exactly as for
// an absent key (an integer 3 read as a float gives the default, not 3.0). `HasKey` is true
// whatever the type; `TypeOf` tells which.
//
// Failures never reach the caller and never crash the game:
// - A corrupt, unreadable or foreign file is moved aside as `prefs.sqlite.corrupt-<time>`
//   (with its `-wal` journal beside it), one error is logged naming it, and the store
//   starts empty.
// - A store that cannot be written (read-only directory, disk full, locked by another
//   process) logs one error, keeps serving and accepting values in memory, and retries the
//   pending writes on each later write; once a retry succeeds the file is complete again.
//
// Main thread only. The open file is locked (flock) for the store that opened it: a second
// store or game process on the same file reads its values once and keeps its own in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;

namespace platform {

// Resolves the data directory: `cliValue` (the `--data-dir` option) when given and not
// empty, else `$XDG_DATA_HOME/shuriken-chef` when XDG_DATA_HOME is an absolute path, else
// `$HOME/.local/share/shuriken-chef`, else `./shuriken-chef-data`. Creates nothing.
[[nodiscard]] std::filesystem::path ResolveDataDirectory(std::optional<std::string> cliValue);

enum class PrefsType { Int, Float, Text };

namespace detail {

// Hash and equality that let the cache be searched with a string_view (no allocation).
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};
struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

struct PrefsFile;

}  // namespace detail

class PrefsStore {
public:
    using Value = std::variant<std::int32_t, float, std::string>;

    // The database file name inside the data directory.
    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens (creating the directory and file if needed) `directory`/prefs.sqlite and loads
    // every value. Never fails: problems are logged and the store falls back as described
    // above. Can take milliseconds (file I/O); call at boot, not in a frame.
    [[nodiscard]] static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& directory);

    // A store with no file: values live for the life of the object. For tests and tools.
    [[nodiscard]] static std::unique_ptr<PrefsStore> InMemory();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // True when `key` holds a value of any type.
    [[nodiscard]] bool HasKey(std::string_view key) const;
    // The type of the value under `key`, or empty when absent.
    [[nodiscard]] std::optional<PrefsType> TypeOf(std::string_view key) const;

    // The value under `key`, or `defaultValue` when absent or of another type.
    [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    [[nodiscard]] std::string GetText(std::string_view key,
                                      std::string_view defaultValue = {}) const;

    // Stores `value` under `key` (replacing a value of any type) and commits it to the file
    // before returning; tens of microseconds. Allocates nothing when `key` already holds a
    // value of the same type (and, for texts, capacity suffices): SQLite's memory for the
    // commit is recycled (internal/sql_memory.h).
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetText(std::string_view key, std::string_view value);

    // Removes `key` (no-op when absent), committed before returning.
    void DeleteKey(std::string_view key);
    // Removes every key, committed before returning.
    void DeleteAll();

    // Groups every set and delete made while it lives into one commit. Inside it, values
    // change in memory at once (reads see them) and the file is written in one transaction
    // when the outermost Batch ends: a kill or crash before that leaves the file with all
    // the old values, never a part of the new ones. The commit observer is called once. If
    // that commit fails, the batch's keys join the failed-write handling above together and
    // are retried together. Batches nest; only the outermost one commits. A Batch must end
    // before its store is destroyed.
    class Batch {
    public:
        explicit Batch(PrefsStore& store) : m_store(store) { ++m_store.m_batchDepth; }
        ~Batch() { m_store.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PrefsStore& m_store;
    };

    // Number of keys held.
    [[nodiscard]] std::size_t Size() const { return m_values.size(); }
    // The database file, or empty for an in-memory store.
    [[nodiscard]] const std::filesystem::path& FilePath() const { return m_path; }
    // True while every value held is also in the file (false for an in-memory store, and
    // after a failed write until a retry succeeds).
    [[nodiscard]] bool IsPersistent() const { return m_file && !m_degraded; }

    // Called on the main thread after each write that reached the file (for example to copy
    // the file system to the browser's IndexedDB); not called for an in-memory store or a
    // failed write. Empty to stop.
    void SetCommitObserver(std::function<void()> observer) { m_afterCommit = std::move(observer); }

private:
    PrefsStore();

    void OpenFile(const std::filesystem::path& directory);
    enum class OpenResult { Ok, Corrupt, Failed };
    OpenResult TryOpen(std::string& error);
    bool LoadRows(sqlite3* db, std::string& error, bool& corrupt);
    void LoadReadOnly();
    bool MoveAside(std::string& movedTo, std::string& error);
    void CloseDatabase();

    template <class T>
    void SetValue(std::string_view key, T&& value);
    void Persist(std::string_view key, const Value* value);
    bool WriteRow(std::string_view key, const Value* value);
    bool FlushPending();
    void EndBatch();
    void ReportWriteFailure();
    [[nodiscard]] std::string DescribeError() const;

    using Map = std::unordered_map<std::string, Value, detail::KeyHash, detail::KeyEqual>;
    Map m_values;
    std::filesystem::path m_path;

    // The open database file, its lock and its statements; null when none is open.
    std::unique_ptr<detail::PrefsFile> m_file;

    // After a failed write: keys whose file row is stale, and whether the file still holds
    // keys deleted by DeleteAll. Written out by the next write that succeeds.
    bool m_degraded = false;
    bool m_pendingDeleteAll = false;
    std::unordered_set<std::string, detail::KeyHash, detail::KeyEqual> m_pendingKeys;
    bool m_writeErrorLogged = false;
    // Open Batch scopes; while above 0, writes only collect in the pending keys.
    int m_batchDepth = 0;
    std::function<void()> m_afterCommit;
};

// The store the framework reads and writes. Returns the store installed with SetPrefs; if
// none is installed, an in-memory store (with one warning), so callers never crash.
[[nodiscard]] PrefsStore& Prefs();
// Installs the process-wide store (owned by the caller, who keeps it alive while installed;
// pass null to uninstall). Returns the previously installed one.
PrefsStore* SetPrefs(PrefsStore* store);

}  // namespace platform
