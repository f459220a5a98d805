#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/log/log.h"

namespace platform {
namespace fs = std::filesystem;

namespace detail {

SqlStatement::~SqlStatement() { sqlite3_finalize(m_stmt); }

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

SqlConnection::~SqlConnection() { sqlite3_close(m_db); }

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

// Copies the WAL back into the database on its own thread and connection. A passive
// checkpoint never takes the write lock, so the main thread's commits go on while it waits
// for the disk; SQLite then restarts the WAL from its start at the next commit, provided no
// commit slipped in meanwhile. When commits come so fast that one always does (the WAL keeps
// growing), a restart checkpoint holds commits back briefly (the main thread's write then
// waits a few milliseconds), which guarantees the restart.
class Checkpointer {
public:
    // WAL frames (pages, 4 KiB each) that make the writer ask for a passive checkpoint.
    static constexpr int kRequestFrames = 1000;
    // Frames at which the background checkpoint becomes a restart checkpoint.
    static constexpr int kRestartFrames = 2 * kRequestFrames;
    // Frames at which the writer checkpoints itself: only if the worker cannot keep up at all.
    static constexpr int kForceFrames = 8 * kRequestFrames;

    // `db`: a connection of its own to the same file, with a busy timeout set.
    explicit Checkpointer(SqlConnection db) : m_db(std::move(db)), m_thread([this] { Run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Called by SQLite after each commit on the writing connection, on the main thread.
    static int AfterCommit(void* self, sqlite3* writer, const char* schema, int frames) {
        if (frames >= kForceFrames) {
            sqlite3_wal_checkpoint_v2(writer, schema, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        } else if (frames >= kRequestFrames) {
            static_cast<Checkpointer*>(self)->Request(frames);
        }
        return SQLITE_OK;
    }

private:
    void Request(int frames) {
        {
            std::lock_guard lock(m_mutex);
            if (m_requestedFrames > 0) return;
            m_requestedFrames = frames;
        }
        m_cv.notify_one();
    }

    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_requestedFrames > 0 || m_stop; });
            if (m_stop) return;
            const int mode = m_requestedFrames >= kRestartFrames ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
            lock.unlock();
            sqlite3_wal_checkpoint_v2(m_db.get(), "main", mode, nullptr, nullptr);
            lock.lock();
            m_requestedFrames = 0;
        }
    }

    SqlConnection m_db;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_requestedFrames = 0;  // WAL size at the pending request; 0 when none
    bool m_stop = false;
    std::thread m_thread;  // Last: starts once the members above exist.
};

}  // namespace detail

namespace {

using detail::SqlConnection;
using detail::SqlStatement;

// Marks the file as ours ("SCHF") so a foreign SQLite file is told apart from an empty one.
constexpr int kApplicationId = 0x53434846;
constexpr int kFormatVersion = 1;
// Waiting longer than this for another process's lock would stall the game's boot.
constexpr int kBusyTimeoutMs = 200;

// Stored type codes in the `kind` column.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindText = 2;

bool IsCorruptCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqlStatement Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return SqlStatement(stmt);
}

// Runs a fixed statement (no outside data) that returns at most one value of interest.
int QueryInt(sqlite3* db, const char* sql, int& rc) {
    SqlStatement stmt = Prepare(db, sql, rc);
    if (rc != SQLITE_OK) return 0;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        return sqlite3_column_int(stmt.get(), 0);
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    return 0;
}

std::string QueryText(sqlite3* db, const char* sql, int& rc) {
    SqlStatement stmt = Prepare(db, sql, rc);
    if (rc != SQLITE_OK) return {};
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        const auto* text = sqlite3_column_text(stmt.get(), 0);
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    return {};
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Percent-encodes a path for a "file:" URI.
std::string FileUri(const fs::path& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// True when `path` exists but this process cannot read it as a database file at all (no
// read permission, or not a regular file), while its directory lets us move it aside.
bool IsUnreadableFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (::access(path.parent_path().c_str(), W_OK | X_OK) != 0) return false;
    if (!S_ISREG(st.st_mode)) return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM;
    ::close(fd);
    return false;
}

PrefsStore* g_installed = nullptr;

}  // namespace

fs::path ResolveDataDirectory(std::optional<std::string> cliValue) {
    if (cliValue && !cliValue->empty()) return fs::path(*cliValue);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "shuriken-chef";
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "shuriken-chef";
    return fs::path("shuriken-chef-data");
}

std::unique_ptr<PrefsStore> PrefsStore::Open(const fs::path& directory) {
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    store->OpenFile(directory);
    return store;
}

std::unique_ptr<PrefsStore> PrefsStore::InMemory() { return std::unique_ptr<PrefsStore>(new PrefsStore()); }

PrefsStore::~PrefsStore() { CloseDatabase(); }

void PrefsStore::CloseDatabase() {
    if (m_db) sqlite3_wal_hook(m_db.get(), nullptr, nullptr);
    m_checkpointer.reset();
    m_upsert = SqlStatement();
    m_delete = SqlStatement();
    m_deleteAll = SqlStatement();
    m_db = SqlConnection();
    // Only after SQLite closed its descriptors: closing ours releases no lock of theirs then.
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
}

void PrefsStore::OpenFile(const fs::path& directory) {
    m_path = directory / kFileName;
    const std::string file = m_path.string();

    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        LogErr("prefs: " + directory.string() + ": cannot create the data directory (" + ec.message() +
               "); keeping settings in memory for this run");
        return;
    }

    std::string error;
    OpenResult result = TryOpen(error);
    if (result == OpenResult::Failed && IsUnreadableFile(m_path)) {
        error = "cannot be read (" + error + ")";
        result = OpenResult::Corrupt;
    }
    if (result == OpenResult::Ok) return;

    if (result == OpenResult::Corrupt) {
        if (m_db) {
            // Close without a checkpoint and without deleting the WAL, so the damaged file and
            // its side files are kept exactly as found.
            int on = 1;
            sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_file_control(m_db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &on);
        }
        CloseDatabase();
        m_values.clear();
        std::string movedTo, moveError;
        if (!MoveAside(movedTo, moveError)) {
            LogErr("prefs: " + file + ": " + error + "; could not move it aside (" + moveError +
                   "); keeping settings in memory for this run");
            return;
        }
        std::string retryError;
        if (TryOpen(retryError) == OpenResult::Ok) {
            LogErr("prefs: " + file + ": " + error + "; moved it aside to " + movedTo +
                   " and started with empty settings");
            return;
        }
        CloseDatabase();
        m_values.clear();
        LogErr("prefs: " + file + ": " + error + "; moved it aside to " + movedTo +
               ", but a new file cannot be created (" + retryError + "); keeping settings in memory");
        return;
    }

    // Cannot open for writing: serve what the file holds, keep it untouched.
    CloseDatabase();
    m_values.clear();
    LoadReadOnly();
    LogErr("prefs: " + file + ": cannot open for writing (" + error +
           "); keeping settings in memory for this run");
}

PrefsStore::OpenResult PrefsStore::TryOpen(std::string& error) {
    const std::string file = m_path.string();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    m_db = SqlConnection(raw);
    auto fail = [&](int code, std::string what = {}) {
        if (what.empty()) what = m_db ? sqlite3_errmsg(m_db.get()) : sqlite3_errstr(code);
        error = std::move(what);
        return IsCorruptCode(code) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(m_db.get(), 1);
    sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs);
    if (sqlite3_db_readonly(m_db.get(), "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    // One store per file: the cache would not see another writer's changes.
    m_lockFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_lockFd < 0) return fail(SQLITE_CANTOPEN, std::strerror(errno));
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        return fail(SQLITE_BUSY, errno == EWOULDBLOCK ? "in use by another running game" : std::strerror(errno));
    }

    // Identify the file before changing anything in it: a foreign file is kept as it was.
    const int appId = QueryInt(m_db.get(), "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const int version = QueryInt(m_db.get(), "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const int objects = QueryInt(m_db.get(), "SELECT count(*) FROM sqlite_schema", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const bool isNew = appId == 0 && objects == 0;
    if (!isNew && appId != kApplicationId) {
        return fail(SQLITE_NOTADB, "not a settings file (a different SQLite database)");
    }
    if (!isNew && version != kFormatVersion) {
        return fail(SQLITE_NOTADB, "unknown settings format version " + std::to_string(version));
    }

    const std::string mode = QueryText(m_db.get(), "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK) return fail(rc);
    if (mode != "wal") return fail(SQLITE_CANTOPEN, "cannot use a WAL journal (mode " + mode + ")");
    if ((rc = Exec(m_db.get(), "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
    // Checkpoints run on the worker (below), never inside a commit on this thread.
    if ((rc = Exec(m_db.get(), "PRAGMA wal_autocheckpoint=0")) != SQLITE_OK) return fail(rc);

    if ((rc = Exec(m_db.get(), "BEGIN EXCLUSIVE")) != SQLITE_OK) return fail(rc);
    if (isNew) {
        const char* schema =
            "CREATE TABLE prefs(name TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
            "PRAGMA application_id=1396918342;"
            "PRAGMA user_version=1;";
        static_assert(kApplicationId == 1396918342 && kFormatVersion == 1, "keep the schema text in step");
        if ((rc = Exec(m_db.get(), schema)) != SQLITE_OK) return fail(rc);
    } else {
        const std::string check = QueryText(m_db.get(), "PRAGMA quick_check", rc);
        if (rc != SQLITE_OK) return fail(rc);
        if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check failed (" + check + ")");
        const int columns = QueryInt(m_db.get(),
                                     "SELECT count(*) FROM pragma_table_info('prefs') "
                                     "WHERE name IN ('name','kind','value')",
                                     rc);
        if (rc != SQLITE_OK) return fail(rc);
        if (columns != 3) return fail(SQLITE_CORRUPT, "the settings table is missing or malformed");
    }

    bool corrupt = false;
    if (!LoadRows(m_db.get(), error, corrupt)) return corrupt ? OpenResult::Corrupt : OpenResult::Failed;
    if ((rc = Exec(m_db.get(), "COMMIT")) != SQLITE_OK) return fail(rc);

    m_upsert = Prepare(m_db.get(),
                       "INSERT INTO prefs(name, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(name) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       rc);
    if (rc != SQLITE_OK) return fail(rc);
    m_delete = Prepare(m_db.get(), "DELETE FROM prefs WHERE name = ?1", rc);
    if (rc != SQLITE_OK) return fail(rc);
    m_deleteAll = Prepare(m_db.get(), "DELETE FROM prefs", rc);
    if (rc != SQLITE_OK) return fail(rc);

    sqlite3* worker = nullptr;
    rc = sqlite3_open_v2(file.c_str(), &worker, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    SqlConnection workerDb(worker);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(workerDb.get(), kBusyTimeoutMs);
        // A connection opens the WAL on its first read; a checkpoint before that does nothing.
        if (QueryText(workerDb.get(), "PRAGMA journal_mode", rc) != "wal") rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_OK) {
        m_checkpointer = std::make_unique<detail::Checkpointer>(std::move(workerDb));
        sqlite3_wal_hook(m_db.get(), &detail::Checkpointer::AfterCommit, m_checkpointer.get());
    } else {
        // Still correct, only with the checkpoint inside an occasional commit.
        sqlite3_wal_autocheckpoint(m_db.get(), detail::Checkpointer::kRequestFrames);
    }
    return OpenResult::Ok;
}

bool PrefsStore::LoadRows(sqlite3* db, std::string& error, bool& corrupt) {
    int rc = SQLITE_OK;
    SqlStatement stmt = Prepare(db, "SELECT name, kind, value FROM prefs", rc);
    int invalid = 0;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(stmt.get())) != SQLITE_ROW) break;
        sqlite3_stmt* s = stmt.get();
        const auto* keyData = static_cast<const char*>(sqlite3_column_blob(s, 0));
        std::string key(keyData ? keyData : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int kind = sqlite3_column_int(s, 1);
        const int storage = sqlite3_column_type(s, 2);
        if (kind == kKindInt && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
                m_values.insert_or_assign(std::move(key), Value(static_cast<std::int32_t>(v)));
                continue;
            }
        } else if (kind == kKindFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            m_values.insert_or_assign(std::move(key), Value(static_cast<float>(sqlite3_column_double(s, 2))));
            continue;
        } else if (kind == kKindFloat && storage == SQLITE_NULL) {
            // SQLite stores NaN as NULL.
            m_values.insert_or_assign(std::move(key), Value(std::numeric_limits<float>::quiet_NaN()));
            continue;
        } else if (kind == kKindText && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 2));
            m_values.insert_or_assign(std::move(key),
                                      Value(std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)))));
            continue;
        }
        ++invalid;
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        corrupt = IsCorruptCode(rc) || IsCorruptCode(sqlite3_extended_errcode(db));
        m_values.clear();
        return false;
    }
    if (invalid > 0) {
        // The rows stay in the file until overwritten; the rest of the settings are sound.
        LogErr("prefs: " + m_path.string() + ": " + std::to_string(invalid) +
               " entries with an invalid type or value were ignored");
    }
    return true;
}

void PrefsStore::LoadReadOnly() {
    // A normal read-only open (sees the WAL, shares it with another running store), then one
    // that needs no -shm file (a read-only directory), then an immutable one for when not
    // even that is possible.
    struct Attempt {
        const char* query;
        bool exclusive;
    };
    for (const Attempt& attempt : {Attempt{"mode=ro", false}, Attempt{"mode=ro", true}, Attempt{"immutable=1", false}}) {
        sqlite3* raw = nullptr;
        const std::string uri = FileUri(m_path, attempt.query);
        int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        SqlConnection db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        if (attempt.exclusive) Exec(db.get(), "PRAGMA locking_mode=EXCLUSIVE");
        if (QueryInt(db.get(), "PRAGMA application_id", rc) != kApplicationId || rc != SQLITE_OK) continue;
        std::string error;
        bool corrupt = false;
        if (LoadRows(db.get(), error, corrupt)) return;
    }
}

bool PrefsStore::MoveAside(std::string& movedTo, std::string& error) {
    const std::string base = m_path.string() + ".corrupt-" + Timestamp();
    std::string target = base;
    for (int n = 2; fs::exists(fs::symlink_status(target)); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(m_path, target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    movedTo = target;
    // Side files travel with it (renamed so that opening the kept file finds its own WAL);
    // a stale WAL left beside a new file would be replayed into it.
    // The -shm index is derived from the WAL and is rebuilt; it holds no data of its own.
    fs::remove(m_path.string() + "-shm", ec);
    for (const char* suffix : {"-wal", "-journal"}) {
        const fs::path side = m_path.string() + suffix;
        if (!fs::exists(fs::symlink_status(side, ec))) continue;
        if (fs::is_regular_file(side, ec) && fs::file_size(side, ec) == 0) {
            fs::remove(side, ec);  // Holds nothing; only our own open created it.
            continue;
        }
        fs::rename(side, target + suffix, ec);
        if (ec) fs::remove(side, ec);  // Cannot keep it beside the new file; the main file is kept.
    }
    return true;
}

bool PrefsStore::HasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

std::optional<PrefsType> PrefsStore::TypeOf(std::string_view key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return static_cast<PrefsType>(it->second.index());
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PrefsStore::GetText(std::string_view key, std::string_view defaultValue) const {
    const auto it = m_values.find(key);
    if (it != m_values.end()) {
        if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(defaultValue);
}

template <class T>
void PrefsStore::SetValue(std::string_view key, T&& value) {
    using Stored = std::conditional_t<std::is_same_v<std::decay_t<T>, std::string_view>, std::string, std::decay_t<T>>;
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        it = m_values.emplace(std::string(key), Value(std::in_place_type<Stored>, value)).first;
    } else if (auto* current = std::get_if<Stored>(&it->second)) {
        if constexpr (std::is_same_v<Stored, float>) {
            // Compare bits: NaN never equals itself, and 0.0 and -0.0 are different values.
            if (std::memcmp(current, &value, sizeof(float)) == 0 && IsPersistent()) return;
        } else {
            if (*current == value && IsPersistent()) return;  // The file already holds it.
        }
        if constexpr (std::is_same_v<Stored, std::string>) {
            current->assign(value.data(), value.size());
        } else {
            *current = value;
        }
    } else {
        it->second.template emplace<Stored>(value);
    }
    Persist(it->first, &it->second);
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) { SetValue(key, value); }
void PrefsStore::SetFloat(std::string_view key, float value) { SetValue(key, value); }
void PrefsStore::SetText(std::string_view key, std::string_view value) { SetValue(key, value); }

void PrefsStore::DeleteKey(std::string_view key) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return;
    // The extracted node keeps the key alive for the write.
    auto node = m_values.extract(it);
    Persist(node.key(), nullptr);
}

void PrefsStore::DeleteAll() {
    m_values.clear();
    if (!m_db) return;
    if (m_degraded) {
        m_pendingDeleteAll = true;
        m_pendingKeys.clear();
        FlushPending();
        return;
    }
    const int rc = sqlite3_step(m_deleteAll.get());
    sqlite3_reset(m_deleteAll.get());
    if (rc != SQLITE_DONE) {
        m_degraded = true;
        m_pendingDeleteAll = true;
        ReportWriteFailure();
    }
}

void PrefsStore::Persist(std::string_view key, const Value* value) {
    if (!m_db) return;
    if (m_degraded) {
        if (m_pendingKeys.find(key) == m_pendingKeys.end()) m_pendingKeys.emplace(key);
        FlushPending();
        return;
    }
    if (!WriteRow(key, value)) {
        m_degraded = true;
        m_pendingKeys.emplace(key);
        ReportWriteFailure();
    }
}

bool PrefsStore::WriteRow(std::string_view key, const Value* value) {
    sqlite3_stmt* stmt = value ? m_upsert.get() : m_delete.get();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
        if (const auto* i = std::get_if<std::int32_t>(value)) {
            sqlite3_bind_int(stmt, 2, kKindInt);
            sqlite3_bind_int(stmt, 3, *i);
        } else if (const auto* f = std::get_if<float>(value)) {
            sqlite3_bind_int(stmt, 2, kKindFloat);
            sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
        } else {
            const auto& t = std::get<std::string>(*value);
            sqlite3_bind_int(stmt, 2, kKindText);
            sqlite3_bind_text(stmt, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        }
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // Bound buffers belong to the caller; drop them so no statement outlives them.
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

bool PrefsStore::FlushPending() {
    bool ok = Exec(m_db.get(), "BEGIN IMMEDIATE") == SQLITE_OK;
    if (ok && m_pendingDeleteAll) {
        ok = sqlite3_step(m_deleteAll.get()) == SQLITE_DONE;
        sqlite3_reset(m_deleteAll.get());
    }
    for (auto it = m_pendingKeys.begin(); ok && it != m_pendingKeys.end(); ++it) {
        const auto found = m_values.find(*it);
        ok = WriteRow(*it, found == m_values.end() ? nullptr : &found->second);
    }
    if (ok) ok = Exec(m_db.get(), "COMMIT") == SQLITE_OK;
    if (!ok) {
        if (!sqlite3_get_autocommit(m_db.get())) Exec(m_db.get(), "ROLLBACK");
        return false;
    }
    m_pendingKeys.clear();
    m_pendingDeleteAll = false;
    m_degraded = false;
    m_writeErrorLogged = false;
    LogInfo("prefs: " + m_path.string() + ": writing again; all settings are saved");
    return true;
}

void PrefsStore::ReportWriteFailure() {
    if (m_writeErrorLogged) return;
    m_writeErrorLogged = true;
    LogErr("prefs: " + m_path.string() + ": cannot write (" + DescribeError() +
           "); keeping settings in memory and retrying on the next change");
}

std::string PrefsStore::DescribeError() const { return m_db ? sqlite3_errmsg(m_db.get()) : "no database"; }

PrefsStore& Prefs() {
    if (g_installed) return *g_installed;
    static std::unique_ptr<PrefsStore> fallback = [] {
        LogWarn("prefs: no settings store installed; using one in memory (nothing will be saved)");
        return PrefsStore::InMemory();
    }();
    return *fallback;
}

PrefsStore* SetPrefs(PrefsStore* store) { return std::exchange(g_installed, store); }

}  // namespace platform
