// The on-disk prefs store: `prefs.sqlite3` in a folder, one table
//
//     prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)
//
// in WAL mode. Everything is read into memory on open; writes land in memory and reach the file on Flush()
// (and on destruction), in one transaction committed with synchronous=FULL, so a process killed right
// after Flush() returns keeps the data.
//
// The game must start whatever state the file is in, and the file is the player's: unwritable is not corrupt.
// - Only a file that is not an SQLite database, fails its integrity check or holds a prefs table of another
//   layout is moved aside as `prefs.sqlite3.corrupt-<unix time>` (with its -wal and -shm), with a logged
//   error, and a fresh file is made. A file that reads cleanly but is refused by a connection that writes
//   (a damaged constraint in its schema) or on its first save is moved aside the same way, and what it held
//   is written to the fresh file.
// - A file that reads but cannot be written (write-protected file or folder, full disk, a failing write) is
//   read into memory with a warning that progress will not be kept this run, and left exactly as it is.
// - A file that cannot be read right now (an I/O error, another process holding it) is left alone and the
//   session starts from nothing in memory, so the next launch with a healthy disk finds everything.
// Access::ReadOnly only looks: it never makes a folder or file, never moves one, never writes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/Prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePrefs final : public IPrefsStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    enum class Access { ReadWrite, ReadOnly };
    struct Options {
        Access access = Access::ReadWrite;
        std::string vfs;  // SQLite VFS name; empty for the default (tests put a fault-injecting one here)
    };

    // Creates the folder if missing.
    explicit SqlitePrefs(const std::filesystem::path& folder);
    SqlitePrefs(const std::filesystem::path& folder, Options options);
    ~SqlitePrefs() override;  // flushes what is still pending
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    bool Flush() override;
    std::vector<Entry> Entries() const override;

    // False when the file could not be used and values live only for this session.
    bool IsPersistent() const { return m_db != nullptr; }
    // The stored values were read, but nothing will be written back this session.
    bool IsReadOnly() const { return m_readOnly; }
    const std::filesystem::path& FilePath() const { return m_file; }

protected:
    const PrefValue* Find(std::string_view key) const override;
    void Store(std::string_view key, PrefValue value) override;

private:
    bool Open(std::string& reason);
    bool Inspect(std::string& reason);
    // Read-only; `asLying` reads the file as it lies on disk, ignoring a write-ahead log.
    int OpenReadOnly(sqlite3** db, bool asLying) const;
    bool ReadOnlyLoad(std::string& reason);
    bool LoadFrom(sqlite3* db, std::string& reason);
    void Close();
    bool MoveAside(const std::string& reason);
    bool RecoverFromCorruption(const std::string& reason);
    bool WritePending(std::string& reason);

    std::filesystem::path m_file;
    Options m_options;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    bool m_notOurs = false;  // the last Inspect found a file that is not a prefs store of ours
    int m_lastCode = 0;  // SQLite's code for the last failed Open
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_deleteAll = nullptr;

    std::map<std::string, PrefValue, std::less<>> m_values;
    // Keys changed since the last Flush: written if still in m_values, deleted from the file otherwise.
    std::set<std::string, std::less<>> m_dirty;
    bool m_clearFile = false;
};

}  // namespace engine
