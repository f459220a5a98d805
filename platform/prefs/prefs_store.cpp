/*
 * Reads are answered from the map; a change updates the map first and then takes one of two ways
 * to the file. With no batch open and no earlier failure, the one row is committed at once.
 * Otherwise the key's name joins a pending set, which FlushPending writes in a single transaction.
 * A failed write makes the store degraded until a later flush succeeds.
 */
#include "platform/prefs/prefs_store.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/log/log.h"
#include "platform/prefs/internal/prefs_file.h"

namespace platform {

namespace {
PrefsStore* g_installed = nullptr;
}  // namespace

bool PrefsStore::HasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

std::optional<PrefsType> PrefsStore::TypeOf(std::string_view key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    // The cast relies on Value listing its alternatives in the order of PrefsType: a stored float
    // has index 1, which is PrefsType::Float.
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

// Updates the map and then persists, on behalf of the three setters; a string_view is stored as a
// std::string. An unchanged value returns early only while the store is persistent: in a degraded
// store the same call goes on to Persist and so retries the pending writes.
template <class T>
void PrefsStore::SetValue(std::string_view key, T&& value) {
    using Stored = std::conditional_t<std::is_same_v<std::decay_t<T>, std::string_view>,
                                      std::string, std::decay_t<T>>;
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

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    SetValue(key, value);
}
void PrefsStore::SetFloat(std::string_view key, float value) {
    SetValue(key, value);
}
void PrefsStore::SetText(std::string_view key, std::string_view value) {
    SetValue(key, value);
}

void PrefsStore::DeleteKey(std::string_view key) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return;
    // The extracted node keeps the key alive for the write.
    auto node = m_values.extract(it);
    Persist(node.key(), nullptr);
}

void PrefsStore::DeleteAll() {
    m_values.clear();
    if (!m_file) return;
    if (m_degraded || m_batchDepth > 0) {
        m_pendingDeleteAll = true;
        // Row writes queued so far are moot once everything goes; keys set later in the batch are
        // queued anew and written after the wipe.
        m_pendingKeys.clear();
        if (m_batchDepth == 0) FlushPending();
        return;
    }
    const int rc = sqlite3_step(m_file->removeAll.get());
    sqlite3_reset(m_file->removeAll.get());
    if (rc != SQLITE_DONE) {
        m_degraded = true;
        m_pendingDeleteAll = true;
        ReportWriteFailure();
        return;
    }
    if (m_afterCommit) m_afterCommit();
}

// Expects the map to hold the new state already, because a queued key is looked up there again
// when flushed. `value` serves the direct write, where null means delete the row. A degraded store
// outside a batch retries its whole backlog here.
void PrefsStore::Persist(std::string_view key, const Value* value) {
    if (!m_file) return;
    if (m_degraded || m_batchDepth > 0) {
        if (m_pendingKeys.find(key) == m_pendingKeys.end()) m_pendingKeys.emplace(key);
        if (m_batchDepth == 0) FlushPending();
        return;
    }
    if (!WriteRow(key, value)) {
        m_degraded = true;
        m_pendingKeys.emplace(key);
        ReportWriteFailure();
        return;
    }
    if (m_afterCommit) m_afterCommit();
}

bool PrefsStore::WriteRow(std::string_view key, const Value* value) {
    sqlite3_stmt* stmt = value ? m_file->upsert.get() : m_file->remove.get();
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so key and text must stay put
    // until the bindings are cleared below.
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
        if (const auto* i = std::get_if<std::int32_t>(value)) {
            sqlite3_bind_int(stmt, 2, detail::kKindInt);
            sqlite3_bind_int(stmt, 3, *i);
        } else if (const auto* f = std::get_if<float>(value)) {
            sqlite3_bind_int(stmt, 2, detail::kKindFloat);
            sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
        } else {
            const auto& t = std::get<std::string>(*value);
            sqlite3_bind_int(stmt, 2, detail::kKindText);
            sqlite3_bind_text(stmt, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        }
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // Bound buffers belong to the caller; drop them so no statement outlives them.
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

// Pending entries are names without values, so a key set to 1, then 2, then deleted in one batch
// costs a single delete. The wipe runs before the rows: DeleteAll followed by SetInt("a", 5)
// leaves just that row. On failure the pending state stays whole for the next try.
bool PrefsStore::FlushPending() {
    bool ok = detail::Exec(m_file->db.get(), "BEGIN IMMEDIATE") == SQLITE_OK;
    if (ok && m_pendingDeleteAll) {
        ok = sqlite3_step(m_file->removeAll.get()) == SQLITE_DONE;
        sqlite3_reset(m_file->removeAll.get());
    }
    for (auto it = m_pendingKeys.begin(); ok && it != m_pendingKeys.end(); ++it) {
        const auto found = m_values.find(*it);
        ok = WriteRow(*it, found == m_values.end() ? nullptr : &found->second);
    }
    if (ok) ok = detail::Exec(m_file->db.get(), "COMMIT") == SQLITE_OK;
    if (!ok) {
        // SQLite rolls back by itself on some errors, such as a full disk, and a failed BEGIN
        // opens nothing; autocommit is then on and a ROLLBACK would itself fail.
        if (!sqlite3_get_autocommit(m_file->db.get())) detail::Exec(m_file->db.get(), "ROLLBACK");
        return false;
    }
    m_pendingKeys.clear();
    m_pendingDeleteAll = false;
    if (m_degraded) {
        m_degraded = false;
        // Lets a later outage be logged again.
        m_writeErrorLogged = false;
        LogInfo("prefs: " + m_path.string() + ": writing again; all settings are saved");
    }
    if (m_afterCommit) m_afterCommit();
    return true;
}

void PrefsStore::EndBatch() {
    // An inner batch takes the depth from 2 to 1 and leaves here; its keys wait for the outermost
    // one.
    if (--m_batchDepth > 0 || !m_file) return;
    if (m_pendingKeys.empty() && !m_pendingDeleteAll) return;
    // A failed commit leaves the keys pending: the next write retries them all together.
    if (!FlushPending() && !m_degraded) {
        m_degraded = true;
        ReportWriteFailure();
    }
}

void PrefsStore::ReportWriteFailure() {
    if (m_writeErrorLogged) return;
    m_writeErrorLogged = true;
    LogErr("prefs: " + m_path.string() + ": cannot write (" + DescribeError() +
           "); keeping settings in memory and retrying on the next change");
}

std::string PrefsStore::DescribeError() const {
    return m_file ? sqlite3_errmsg(m_file->db.get()) : "no database";
}

// The fallback is built at the first call made with nothing installed and then lasts until the
// process exits. A store installed later takes over at once, but values written to the fallback
// are not carried across.
PrefsStore& Prefs() {
    if (g_installed) return *g_installed;
    static std::unique_ptr<PrefsStore> fallback = [] {
        LogWarn("prefs: no settings store installed; using one in memory (nothing will be saved)");
        return PrefsStore::InMemory();
    }();
    return *fallback;
}

// Swaps the pointer alone: the previous store is neither flushed nor freed.
PrefsStore* SetPrefs(PrefsStore* store) {
    return std::exchange(g_installed, store);
}

}  // namespace platform
