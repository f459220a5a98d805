/*
 * Transfers handles between owners and runs one-shot queries, folding SQLite's row and done codes
 * into SQLITE_OK so that callers test one value. A query's statement is finalized on return, after
 * its column has been copied out.
 */
#include "platform/prefs/internal/sql.h"

#include <utility>

namespace platform::detail {

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        // sqlite3_close refuses with SQLITE_BUSY while statements are still open, so those of the
        // old connection must be finalized before this assignment.
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

bool IsCorruptCode(int rc) {
    // Extended codes keep the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff
    // gives 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqlStatement Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return SqlStatement(stmt);
}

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
        // The column pointer is null for an SQL NULL and dies with the statement, hence the test
        // and the copy.
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    return {};
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace platform::detail
