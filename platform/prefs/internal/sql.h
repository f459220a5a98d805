#pragma once
// RAII owners of SQLite connections and statements, and the few query helpers the settings
// store runs. Internal to platform/prefs.
#include <sqlite3.h>

#include <string>

namespace platform::detail {

// Owns one prepared statement; finalized on destruction.
class SqlStatement {
public:
    SqlStatement() = default;
    explicit SqlStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~SqlStatement() { sqlite3_finalize(m_stmt); }
    SqlStatement(SqlStatement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    [[nodiscard]] sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Owns one database connection; closed on destruction.
class SqlConnection {
public:
    SqlConnection() = default;
    explicit SqlConnection(sqlite3* db) : m_db(db) {}
    ~SqlConnection() { sqlite3_close(m_db); }
    SqlConnection(SqlConnection&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    SqlConnection& operator=(SqlConnection&& other) noexcept;
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    [[nodiscard]] sqlite3* get() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }

private:
    sqlite3* m_db = nullptr;
};

// True for the result codes of a damaged or foreign file.
[[nodiscard]] bool IsCorruptCode(int rc);

// Prepares a statement kept for the life of the connection; `rc` receives the result.
[[nodiscard]] SqlStatement Prepare(sqlite3* db, const char* sql, int& rc);

// Run a fixed statement (no outside data) and answer the first column of its first row
// (0 or empty when there is none); `rc` is SQLITE_OK on success.
[[nodiscard]] int QueryInt(sqlite3* db, const char* sql, int& rc);
[[nodiscard]] std::string QueryText(sqlite3* db, const char* sql, int& rc);

// Runs fixed statements without results.
int Exec(sqlite3* db, const char* sql);

}  // namespace platform::detail
