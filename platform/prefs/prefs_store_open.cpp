// PrefsStore: opening the file, telling a damaged or foreign file apart, moving it aside,
// and the read-only fallbacks.
#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/compat/worker.h"
#include "platform/log/log.h"
#include "platform/prefs/internal/prefs_file.h"
#include "platform/prefs/internal/sql_memory.h"

namespace platform {
namespace fs = std::filesystem;

detail::PrefsFile::~PrefsFile() {
    if (db) sqlite3_wal_hook(db.get(), nullptr, nullptr);
    checkpointer.reset();
    upsert = SqlStatement();
    remove = SqlStatement();
    removeAll = SqlStatement();
    db = SqlConnection();
    if (lockFd >= 0) ::close(lockFd);
}

namespace {

using detail::Exec;
using detail::IsCorruptCode;
using detail::kKindFloat;
using detail::kKindInt;
using detail::kKindText;
using detail::Prepare;
using detail::QueryInt;
using detail::QueryText;
using detail::SqlConnection;
using detail::SqlStatement;

// Marks the file as ours ("SCHF") so a foreign SQLite file is told apart from an empty one.
constexpr int kApplicationId = 0x53434846;
constexpr int kFormatVersion = 1;
// Waiting longer than this for another process's lock would stall the game's boot.
constexpr int kBusyTimeoutMs = 200;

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

bool IsSymlink(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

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
    detail::UseRecyclingSqlMemory();
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    store->OpenFile(directory);
    return store;
}

std::unique_ptr<PrefsStore> PrefsStore::InMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore());
}

PrefsStore::PrefsStore() = default;

PrefsStore::~PrefsStore() {
    CloseDatabase();
}

void PrefsStore::CloseDatabase() {
    m_file.reset();
}

void PrefsStore::OpenFile(const fs::path& directory) {
    m_path = directory / kFileName;
    const std::string file = m_path.string();

    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        LogErr("prefs: " + directory.string() + ": cannot create the data directory (" +
               ec.message() + "); keeping settings in memory for this run");
        return;
    }

    std::string error;
    OpenResult result = TryOpen(error);
    if (result == OpenResult::Failed && IsSymlink(m_path)) {
        // Neither open follows it: the file it points to stays untouched, nothing is created
        // beside it.
        CloseDatabase();
        m_values.clear();
        LogErr("prefs: " + file + ": is a symbolic link; settings are kept only in a regular file, so they are "
               "kept in memory for this run");
        return;
    }
    if (result == OpenResult::Failed && IsUnreadableFile(m_path)) {
        error = "cannot be read (" + error + ")";
        result = OpenResult::Corrupt;
    }
    if (result == OpenResult::Ok) return;

    if (result == OpenResult::Corrupt) {
        if (m_file && m_file->db) {
            // Close without a checkpoint and without deleting the WAL, so the damaged file and
            // its side files are kept exactly as found.
            int on = 1;
            sqlite3_db_config(m_file->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_file_control(m_file->db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &on);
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
               ", but a new file cannot be created (" + retryError +
               "); keeping settings in memory");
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
    int rc =
        sqlite3_open_v2(file.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    m_file = std::make_unique<detail::PrefsFile>();
    detail::PrefsFile& f = *m_file;
    f.db = SqlConnection(raw);
    auto fail = [&](int code, std::string what = {}) {
        if (what.empty()) what = f.db ? sqlite3_errmsg(f.db.get()) : sqlite3_errstr(code);
        error = std::move(what);
        return IsCorruptCode(code) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(f.db.get(), 1);
    sqlite3_busy_timeout(f.db.get(), kBusyTimeoutMs);
    if (sqlite3_db_readonly(f.db.get(), "main") == 1)
        return fail(SQLITE_READONLY, "the file is read-only");

    // One store per file: the cache would not see another writer's changes.
    f.lockFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.lockFd < 0) return fail(SQLITE_CANTOPEN, std::strerror(errno));
    if (::flock(f.lockFd, LOCK_EX | LOCK_NB) != 0) {
        return fail(SQLITE_BUSY,
                    errno == EWOULDBLOCK ? "in use by another running game" : std::strerror(errno));
    }

    // Identify the file before changing anything in it: a foreign file is kept as it was.
    const int appId = QueryInt(f.db.get(), "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const int version = QueryInt(f.db.get(), "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const int objects = QueryInt(f.db.get(), "SELECT count(*) FROM sqlite_schema", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const bool isNew = appId == 0 && objects == 0;
    if (!isNew && appId != kApplicationId) {
        return fail(SQLITE_NOTADB, "not a settings file (a different SQLite database)");
    }
    if (!isNew && version != kFormatVersion) {
        return fail(SQLITE_NOTADB, "unknown settings format version " + std::to_string(version));
    }

    const std::string mode = QueryText(f.db.get(), "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK) return fail(rc);
    if (mode != "wal") return fail(SQLITE_CANTOPEN, "cannot use a WAL journal (mode " + mode + ")");
    if ((rc = Exec(f.db.get(), "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
    // Checkpoints run on the worker (below), never inside a commit on this thread.
    if ((rc = Exec(f.db.get(), "PRAGMA wal_autocheckpoint=0")) != SQLITE_OK) return fail(rc);

    if ((rc = Exec(f.db.get(), "BEGIN EXCLUSIVE")) != SQLITE_OK) return fail(rc);
    if (isNew) {
        const char* schema =
            "CREATE TABLE prefs(name TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
            "WITHOUT ROWID;"
            "PRAGMA application_id=1396918342;"
            "PRAGMA user_version=1;";
        static_assert(kApplicationId == 1396918342 && kFormatVersion == 1,
                      "keep the schema text in step");
        if ((rc = Exec(f.db.get(), schema)) != SQLITE_OK) return fail(rc);
    } else {
        const std::string check = QueryText(f.db.get(), "PRAGMA quick_check", rc);
        if (rc != SQLITE_OK) return fail(rc);
        if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check failed (" + check + ")");
        const int columns = QueryInt(f.db.get(),
                                     "SELECT count(*) FROM pragma_table_info('prefs') "
                                     "WHERE name IN ('name','kind','value')",
                                     rc);
        if (rc != SQLITE_OK) return fail(rc);
        if (columns != 3) return fail(SQLITE_CORRUPT, "the settings table is missing or malformed");
    }

    bool corrupt = false;
    if (!LoadRows(f.db.get(), error, corrupt))
        return corrupt ? OpenResult::Corrupt : OpenResult::Failed;
    if ((rc = Exec(f.db.get(), "COMMIT")) != SQLITE_OK) return fail(rc);

    f.upsert =
        Prepare(f.db.get(),
                "INSERT INTO prefs(name, kind, value) VALUES(?1, ?2, ?3) "
                "ON CONFLICT(name) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                rc);
    if (rc != SQLITE_OK) return fail(rc);
    f.remove = Prepare(f.db.get(), "DELETE FROM prefs WHERE name = ?1", rc);
    if (rc != SQLITE_OK) return fail(rc);
    f.removeAll = Prepare(f.db.get(), "DELETE FROM prefs", rc);
    if (rc != SQLITE_OK) return fail(rc);

    // Without threads (the browser build) the checkpoint runs inside an occasional commit.
    sqlite3* worker = nullptr;
    rc = kThreadsAvailable ? sqlite3_open_v2(file.c_str(), &worker,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr)
                           : SQLITE_MISUSE;
    SqlConnection workerDb(worker);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(workerDb.get(), kBusyTimeoutMs);
        // A connection opens the WAL on its first read; a checkpoint before that does nothing.
        if (QueryText(workerDb.get(), "PRAGMA journal_mode", rc) != "wal") rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_OK) {
        f.checkpointer = std::make_unique<detail::Checkpointer>(std::move(workerDb));
        sqlite3_wal_hook(f.db.get(), &detail::Checkpointer::AfterCommit, f.checkpointer.get());
    } else {
        // Still correct, only with the checkpoint inside an occasional commit.
        sqlite3_wal_autocheckpoint(f.db.get(), detail::Checkpointer::kRequestFrames);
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
        std::string key(keyData ? keyData : "",
                        static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int kind = sqlite3_column_int(s, 1);
        const int storage = sqlite3_column_type(s, 2);
        if (kind == kKindInt && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max()) {
                m_values.insert_or_assign(std::move(key), Value(static_cast<std::int32_t>(v)));
                continue;
            }
        } else if (kind == kKindFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            m_values.insert_or_assign(std::move(key),
                                      Value(static_cast<float>(sqlite3_column_double(s, 2))));
            continue;
        } else if (kind == kKindFloat && storage == SQLITE_NULL) {
            // SQLite stores NaN as NULL.
            m_values.insert_or_assign(std::move(key),
                                      Value(std::numeric_limits<float>::quiet_NaN()));
            continue;
        } else if (kind == kKindText && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 2));
            m_values.insert_or_assign(
                std::move(key),
                Value(std::string(data ? data : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(s, 2)))));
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
    for (const Attempt& attempt :
         {Attempt{"mode=ro", false}, Attempt{"mode=ro", true}, Attempt{"immutable=1", false}}) {
        sqlite3* raw = nullptr;
        const std::string uri = FileUri(m_path, attempt.query);
        // NOFOLLOW as for the writable open: never read, or create side files, through a link.
        int rc = sqlite3_open_v2(uri.c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
        SqlConnection db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        if (attempt.exclusive) Exec(db.get(), "PRAGMA locking_mode=EXCLUSIVE");
        if (QueryInt(db.get(), "PRAGMA application_id", rc) != kApplicationId || rc != SQLITE_OK)
            continue;
        std::string error;
        bool corrupt = false;
        if (LoadRows(db.get(), error, corrupt)) return;
    }
}

bool PrefsStore::MoveAside(std::string& movedTo, std::string& error) {
    const std::string base = m_path.string() + ".corrupt-" + Timestamp();
    std::string target = base;
    for (int n = 2; fs::exists(fs::symlink_status(target)); ++n)
        target = base + "-" + std::to_string(n);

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

}  // namespace platform
