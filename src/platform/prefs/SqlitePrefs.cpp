#include "platform/prefs/SqlitePrefs.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include <sqlite3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"

namespace engine {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, "
    "kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDeleteKey = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";

// How long to wait on another process holding the file before giving up.
constexpr int kBusyTimeoutMs = 2000;

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared(std::string& reason) const {
        if (m_rc == SQLITE_OK) return true;
        reason = sqlite3_errmsg(m_db);
        return false;
    }
    sqlite3_stmt* Get() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Runs a statement without parameters to the end, handing each row to onRow.
template <class OnRow>
bool Run(sqlite3* db, const char* sql, std::string& reason, OnRow&& onRow) {
    Statement statement(db, sql);
    if (!statement.Prepared(reason)) return false;
    int rc;
    while ((rc = sqlite3_step(statement.Get())) == SQLITE_ROW) onRow(statement.Get());
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

bool Run(sqlite3* db, const char* sql, std::string& reason) {
    return Run(db, sql, reason, [](sqlite3_stmt*) {});
}

bool StepDone(sqlite3* db, sqlite3_stmt* stmt, std::string& reason) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc == SQLITE_DONE) return true;
    reason = sqlite3_errmsg(db);
    return false;
}

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const char* StorageClassName(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "null";
    }
}

// Another running copy of the game holding the file is not damage: leave the file alone.
bool IsBusy(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Failures that say something about the disk, the permissions or another process right now, not about the
// file: the same file may open fine on the next launch, so it is never moved aside for them.
bool IsPassing(int code) {
    switch (code & 0xFF) {
        case SQLITE_IOERR: case SQLITE_CANTOPEN: case SQLITE_PERM: case SQLITE_READONLY: case SQLITE_FULL:
        case SQLITE_NOMEM: case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_AUTH: case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

// The prefs table must be exactly ours; anything else means another program or a damaged file.
bool CheckLayout(sqlite3* db, bool allowMissing, std::string& reason) {
    struct Column {
        std::string name, type;
        int notNull = 0, primaryKey = 0;
        bool operator==(const Column&) const = default;
    };
    const std::vector<Column> expected = {{"key", "TEXT", 0, 1}, {"kind", "TEXT", 1, 0}, {"value", "", 1, 0}};
    std::vector<Column> found;
    if (!Run(db, "PRAGMA table_info(prefs)", reason, [&](sqlite3_stmt* s) {
            found.push_back({ColumnText(s, 1), Upper(ColumnText(s, 2)), sqlite3_column_int(s, 3),
                             sqlite3_column_int(s, 5)});
        })) {
        return false;
    }
    if (found == expected || (allowMissing && found.empty())) return true;
    std::string layout;
    for (const Column& c : found) {
        if (!layout.empty()) layout += ", ";
        layout += c.name + (c.type.empty() ? "" : " " + c.type) + (c.primaryKey ? " PRIMARY KEY" : "") +
                  (c.notNull ? " NOT NULL" : "");
    }
    reason = found.empty() ? "table prefs is missing" : "table prefs has an unexpected layout (" + layout + ")";
    return false;
}

}  // namespace

SqlitePrefs::SqlitePrefs(const std::filesystem::path& folder) : SqlitePrefs(folder, Options{}) {}

SqlitePrefs::SqlitePrefs(const std::filesystem::path& folder, Options options)
    : m_file(folder / kFileName), m_options(std::move(options)) {
    namespace fs = std::filesystem;
    const std::string notKept = "; prefs will not be saved this session, so progress will not be kept this run";
    std::error_code ec;
    bool exists = fs::exists(fs::symlink_status(m_file, ec));
    if (m_options.access == Access::ReadOnly) {
        // Only looks: no folder, file or side file is made, moved or changed.
        std::string reason;
        if (exists && !Inspect(reason)) {
            Log::Error("prefs: could not read " + m_file.string() + " (" + reason + "); it is left as it is");
        } else if (exists && !ReadOnlyLoad(reason)) {
            Log::Error("prefs: could not read " + m_file.string() + " (" + reason + ")");
        }
        m_readOnly = true;
        return;
    }
    fs::create_directories(folder, ec);
    if (ec) {
        Log::Error("prefs: could not create folder " + folder.string() + " (" + ec.message() + ")" + notKept);
        return;
    }
    std::string reason;
    if (exists && !Inspect(reason)) {
        if (IsBusy(m_lastCode)) {
            Log::Error("prefs: " + m_file.string() + " is in use by another process (" + reason + ")" + notKept);
            return;
        }
        if (!m_notOurs) {
            // The file may be fine and the disk or the permissions not: it is the player's, so it stays.
            Log::Error("prefs: could not read " + m_file.string() + " (" + reason + "); it is left as it is" + notKept);
            return;
        }
        if (!MoveAside(reason)) return;
        exists = false;
    }
    if (Open(reason)) return;
    if (exists && !IsPassing(m_lastCode)) {
        // It read cleanly, but a connection that writes refuses it (a damaged constraint in its schema, say):
        // what it holds is read as it lies, then it is moved aside as found and a fresh file takes it all.
        std::string readReason;
        if (ReadOnlyLoad(readReason) && RecoverFromCorruption("damaged, found on opening: " + reason)) return;
        if (m_db != nullptr) return;  // fresh file made; the first save failed and is retried on the next flush
        exists = fs::exists(fs::symlink_status(m_file, ec));
    }
    if (fs::exists(fs::symlink_status(m_file, ec))) {
        // Readable (it passed the inspection, or was just made) but not writable: keep what it holds.
        std::string readReason;
        if (exists && ReadOnlyLoad(readReason)) {
            m_readOnly = true;
            Log::Warning("prefs: " + m_file.string() + " cannot be written (" + reason + "); its saves are read" + notKept);
            return;
        }
        if (exists) {
            Log::Error("prefs: could not open " + m_file.string() + " (" + reason + "); it is left as it is" + notKept);
            return;
        }
    }
    Log::Error("prefs: could not create " + m_file.string() + " (" + reason + ")" + notKept);
}

SqlitePrefs::~SqlitePrefs() {
    if (m_db != nullptr && (m_clearFile || !m_dirty.empty())) Flush();
    Close();
}

int SqlitePrefs::OpenReadOnly(sqlite3** db, bool asLying) const {
    std::error_code ec;
    // An empty log (left by a connection that could not go on) holds nothing pending either.
    const auto logSize = std::filesystem::file_size(m_file.string() + "-wal", ec);
    const bool hasLog = !asLying && !ec && logSize > 0;
    // Without a write-ahead log nothing is pending, so the file can be read as it lies: no -shm is made and a
    // write-protected folder reads as well as any other.
    int flags = SQLITE_OPEN_READONLY;
    std::string name = m_file.string();
    if (!hasLog) {
        flags |= SQLITE_OPEN_URI;
        std::string uri = "file:";
        for (char c : name) {
            if (c == '%' || c == '?' || c == '#') {
                static const char* hex = "0123456789ABCDEF";
                uri += '%';
                uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                uri += hex[static_cast<unsigned char>(c) & 0xF];
            } else {
                uri += c;
            }
        }
        name = uri + "?immutable=1";
    }
    return sqlite3_open_v2(name.c_str(), db, flags, m_options.vfs.empty() ? nullptr : m_options.vfs.c_str());
}

bool SqlitePrefs::ReadOnlyLoad(std::string& reason) {
    // When the log cannot be read with it (no room or no right to make its index), the file alone still
    // holds everything up to the last checkpoint: far better than nothing, and nothing is written.
    for (bool asLying : {false, true}) {
        sqlite3* db = nullptr;
        const int rc = OpenReadOnly(&db, asLying);
        bool ok = rc == SQLITE_OK;
        if (!ok) reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (ok) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            ok = LoadFrom(db, reason);
        }
        sqlite3_close_v2(db);
        if (ok) return true;
        m_values.clear();
    }
    return false;
}

bool SqlitePrefs::Open(std::string& reason) {
    m_lastCode = SQLITE_OK;
    const auto fail = [&](std::string why) {
        if (m_db != nullptr) m_lastCode = sqlite3_extended_errcode(m_db);
        reason = std::move(why);
        Close();
        m_values.clear();
        return false;
    };
    const int rc = sqlite3_open_v2(m_file.string().c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   m_options.vfs.empty() ? nullptr : m_options.vfs.c_str());
    if (rc != SQLITE_OK) {
        std::string why = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        fail(std::move(why));
        m_lastCode = rc;
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // SQLite quietly opens a write-protected file read-only; every later save would then fail.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        fail("the file is read-only");
        m_lastCode = SQLITE_READONLY;
        return false;
    }

    std::string why;
    std::string journalMode;
    if (!Run(m_db, "PRAGMA journal_mode=WAL", why, [&](sqlite3_stmt* s) { journalMode = ColumnText(s, 0); })) {
        return fail(why);
    }
    if (journalMode != "wal") {
        // Still durable with synchronous=FULL, only slower to commit.
        Log::Warning("prefs: " + m_file.string() + " runs in journal mode '" + journalMode + "', not WAL");
    }
    if (!Run(m_db, "PRAGMA synchronous=FULL", why)) return fail(why);
    if (!Run(m_db, kCreateTable, why)) return fail(why);
    if (!CheckLayout(m_db, false, why)) return fail(why);

    if (sqlite3_prepare_v2(m_db, kUpsert, -1, &m_upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db, kDeleteKey, -1, &m_delete, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db, kDeleteAll, -1, &m_deleteAll, nullptr) != SQLITE_OK) {
        return fail(sqlite3_errmsg(m_db));
    }
    if (!LoadFrom(m_db, why)) return fail(why);
    return true;
}

bool SqlitePrefs::Inspect(std::string& reason) {
    // Read-only, so a file that turns out to be bad is moved aside exactly as found: a read-write connection
    // would switch it to WAL, and closing it would fold in or delete a stale -wal.
    std::error_code ec;
    // A folder or device where the file belongs is in the way, not a store.
    m_notOurs = !std::filesystem::is_regular_file(m_file, ec);
    sqlite3* db = nullptr;
    const int rc = OpenReadOnly(&db, false);
    const auto done = [&](bool ok, std::string why) {
        if (!ok) {
            m_lastCode = db != nullptr ? sqlite3_extended_errcode(db) : rc;
            m_notOurs = m_notOurs || !IsPassing(m_lastCode);
            reason = std::move(why);
        }
        sqlite3_close_v2(db);
        return ok;
    };
    if (rc != SQLITE_OK) return done(false, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    std::string why;
    std::string check;
    if (!Run(db, "PRAGMA quick_check", why, [&](sqlite3_stmt* s) {
            if (check.empty()) check = ColumnText(s, 0);
        })) {
        return done(false, why);
    }
    if (check != "ok") {
        m_notOurs = true;
        return done(false, "integrity check failed: " + check);
    }
    if (!CheckLayout(db, true, why)) {
        // A readable SQLite file whose table is not ours belongs to someone else.
        m_notOurs = (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_OK || why.rfind("table prefs", 0) == 0;
        return done(false, why);
    }
    return done(true, {});
}

bool SqlitePrefs::LoadFrom(sqlite3* db, std::string& reason) {
    m_values.clear();
    return Run(db, kSelectAll, reason, [&](sqlite3_stmt* s) {
        const int keyType = sqlite3_column_type(s, 0);
        const std::string key = ColumnText(s, 0);
        const std::string kind = ColumnText(s, 1);
        const int valueType = sqlite3_column_type(s, 2);
        const auto skip = [&](const std::string& why) {
            Log::Warning("prefs: ignoring key \"" + key + "\" in " + m_file.string() + ": " + why);
        };
        if (keyType != SQLITE_TEXT) return skip(std::string("the key is ") + StorageClassName(keyType));
        if (kind == "int" && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
                return skip("int value " + std::to_string(v) + " is out of range");
            }
            m_values.insert_or_assign(key, PrefValue(static_cast<std::int32_t>(v)));
        } else if (kind == "float" && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
            const double v = sqlite3_column_double(s, 2);
            if (!std::isfinite(v) || std::fabs(v) >= json_detail::kFloatOverflow) {
                return skip("float value is out of range");
            }
            m_values.insert_or_assign(key, PrefValue(static_cast<float>(v)));
        } else if (kind == "string" && valueType == SQLITE_TEXT) {
            m_values.insert_or_assign(key, PrefValue(ColumnText(s, 2)));
        } else {
            skip("kind '" + kind + "' with " + StorageClassName(valueType) + " value");
        }
    });
}

void SqlitePrefs::Close() {
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    sqlite3_finalize(m_deleteAll);
    m_upsert = m_delete = m_deleteAll = nullptr;
    if (m_db != nullptr) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqlitePrefs::MoveAside(const std::string& reason) {
    namespace fs = std::filesystem;
    const std::string file = m_file.string();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(m_file, ec))) {
        // Nothing on disk to blame, so a second attempt would fail the same way.
        Log::Error("prefs: could not open " + file + " (" + reason + "); prefs will not be saved this session");
        return false;
    }
    const std::string base = file + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "-" + std::to_string(n);

    fs::rename(m_file, target, ec);
    if (ec) {
        Log::Error("prefs: " + file + " could not be used (" + reason + ") nor moved aside (" + ec.message() +
                   "); prefs will not be saved this session");
        return false;
    }
    // A stale log next to a fresh file would be replayed into it, or at best confuse whoever looks later.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path side = file + suffix;
        if (!fs::exists(fs::symlink_status(side, ec))) continue;
        fs::rename(side, target + suffix, ec);
        if (ec) fs::remove(side, ec);
    }
    Log::Error("prefs: " + file + " could not be used (" + reason + "); moved it to " + target +
               " and started fresh prefs");
    return true;
}

bool SqlitePrefs::WritePending(std::string& reason) {
    m_lastCode = SQLITE_OK;
    if (!Run(m_db, "BEGIN IMMEDIATE", reason)) {
        m_lastCode = sqlite3_extended_errcode(m_db);
        return false;
    }
    const auto rollback = [&] {
        m_lastCode = sqlite3_extended_errcode(m_db);  // before the rollback resets it
        std::string ignored;
        Run(m_db, "ROLLBACK", ignored);
        return false;
    };
    if (m_clearFile && !StepDone(m_db, m_deleteAll, reason)) return rollback();
    for (const std::string& key : m_dirty) {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            BindKey(m_delete, key);
            if (!StepDone(m_db, m_delete, reason)) return rollback();
            continue;
        }
        BindKey(m_upsert, key);
        const PrefValue& value = it->second;
        sqlite3_bind_text(m_upsert, 2, PrefKindName(KindOf(value)), -1, SQLITE_STATIC);
        switch (KindOf(value)) {
            case PrefKind::Int: sqlite3_bind_int(m_upsert, 3, std::get<std::int32_t>(value)); break;
            case PrefKind::Float:
                sqlite3_bind_double(m_upsert, 3, static_cast<double>(std::get<float>(value)));
                break;
            case PrefKind::String: {
                const std::string& text = std::get<std::string>(value);
                sqlite3_bind_text64(m_upsert, 3, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
        }
        if (!StepDone(m_db, m_upsert, reason)) return rollback();
    }
    if (!Run(m_db, "COMMIT", reason)) return rollback();
    return true;
}

bool SqlitePrefs::Flush() {
    if (m_db == nullptr) return false;
    if (!m_clearFile && m_dirty.empty()) return true;
    std::string reason;
    if (!WritePending(reason)) {
        const int code = m_lastCode & 0xFF;
        // Damaged after all, or a table whose constraints refuse our rows: not a store of ours.
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_CONSTRAINT) {
            return RecoverFromCorruption("damaged, found on saving: " + reason);
        }
        Log::Error("prefs: could not save to " + m_file.string() + " (" + reason + "); will retry on the next flush");
        return false;
    }
    m_dirty.clear();
    m_clearFile = false;
#ifdef __EMSCRIPTEN__
    // In a page the file lives in memory until the page copies it to the browser's storage; it asks for that
    // copy now, so a save survives the tab being closed.
    EM_ASM({ if (Module.gallopSaveFlushed) Module.gallopSaveFlushed(); });
#endif
    return true;
}

// A file that passed the check at open but turns out damaged, or not ours, when opened for writing or written:
// it is moved aside as found, and everything read from it and set since is written to a fresh file, so nothing the player had is
// lost.
bool SqlitePrefs::RecoverFromCorruption(const std::string& reason) {
    auto kept = m_values;
    Close();
    std::string why;
    if (!MoveAside(reason) || !Open(why)) {
        m_values = std::move(kept);
        Log::Error("prefs: no fresh file for " + m_file.string() + " (" + why + "); prefs will not be saved this session");
        return false;
    }
    m_values = std::move(kept);
    m_clearFile = false;
    m_dirty.clear();
    for (const auto& [key, value] : m_values) m_dirty.emplace(key);
    if (!WritePending(why)) {
        Log::Error("prefs: could not save to " + m_file.string() + " (" + why + "); will retry on the next flush");
        return false;
    }
    m_dirty.clear();
    return true;
}

void SqlitePrefs::DeleteKey(std::string_view key) {
    if (auto it = m_values.find(key); it != m_values.end()) m_values.erase(it);
    // Marked even when absent here: a row skipped as unreadable at load still goes from the file.
    if (m_db != nullptr) m_dirty.emplace(key);
}

void SqlitePrefs::DeleteAll() {
    m_values.clear();
    m_dirty.clear();
    if (m_db != nullptr) m_clearFile = true;
}

std::vector<PrefEntry> SqlitePrefs::Entries() const {
    std::vector<PrefEntry> out;
    out.reserve(m_values.size());
    for (const auto& [key, value] : m_values) out.push_back({key, KindOf(value), value});
    return out;
}

const PrefValue* SqlitePrefs::Find(std::string_view key) const {
    auto it = m_values.find(key);
    return it != m_values.end() ? &it->second : nullptr;
}

void SqlitePrefs::Store(std::string_view key, PrefValue value) {
    if (auto it = m_values.find(key); it != m_values.end()) {
        it->second = std::move(value);
    } else {
        m_values.emplace(std::string(key), std::move(value));
    }
    if (m_db != nullptr) m_dirty.emplace(key);
}

}  // namespace engine
