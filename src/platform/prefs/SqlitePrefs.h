// The on-disk prefs store: `prefs.sqlite3` in a folder, one table
//
//     prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)
//
// in WAL mode. Everything is read into memory on open; writes land in memory and reach the file on Flush()
// (and on destruction), in one transaction committed with synchronous=FULL, so a process killed right
// after Flush() returns keeps the data.
//
// The game must start whatever state the file is in: a file that cannot be opened or is not a prefs
// database is moved aside as `prefs.sqlite3.corrupt-<unix time>` (with its -wal and -shm), an error is
// logged, and a fresh file is made. If that fails too, the store lives in memory for the session.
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

    // Creates the folder if missing.
    explicit SqlitePrefs(const std::filesystem::path& folder);
    ~SqlitePrefs() override;  // flushes what is still pending
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    bool Flush() override;
    std::vector<Entry> Entries() const override;

    // False when the file could not be used and values live only for this session.
    bool IsPersistent() const { return m_db != nullptr; }
    const std::filesystem::path& FilePath() const { return m_file; }

protected:
    const PrefValue* Find(std::string_view key) const override;
    void Store(std::string_view key, PrefValue value) override;

private:
    bool Open(std::string& reason);
    bool Inspect(std::string& reason);
    bool Load(std::string& reason);
    void Close();
    bool MoveAside(const std::string& reason);
    bool WritePending(std::string& reason);

    std::filesystem::path m_file;
    sqlite3* m_db = nullptr;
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
