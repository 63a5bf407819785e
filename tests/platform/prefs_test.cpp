/*
 * Exercises the preference stores through their public interface and, for the SQLite one, through
 * the file it leaves on disk. A parameterised suite runs the same behaviour checks on the
 * in-memory and the SQLite store, and a further test pins the JSON export. The SQLite tests mostly
 * work in steps: one store or a raw connection prepares the file and is closed, another store
 * opens it, and a later open or a direct query shows what was really saved. Log records caught
 * during an open or a refused write are part of the expected result, so message wording and level
 * matter here.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/SqlitePrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::IPrefsStore;
using engine::LogCapture;
using engine::LogLevel;
using engine::PrefEntry;
using engine::PrefKind;
using engine::SqlitePrefs;

// Owns a fresh directory for the length of one test. Fixtures declare it before whatever uses the
// directory, because members are destroyed in reverse order and the store has to close its file
// before the tree is removed.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so it needs this writable buffer, and
        // afterwards `pattern` holds the real directory name. Without a directory no test could
        // give a meaningful result, hence the abort.
        std::string pattern = (fs::temp_directory_path() / "gallop-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps remove_all from throwing out of a destructor. A directory
        // that cannot be removed is left behind and does not fail the test.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // A copy would own the same path, and whichever object died first would delete the directory
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Replaces the whole content with exactly these bytes. The stream closes on return, so a store
// opened on the next line sees the finished file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns the raw bytes, embedded nuls included. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files in `folder` whose names start with `prefix`.
std::vector<fs::path> FilesStartingWith(const fs::path& folder, std::string_view prefix) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Starting the reverse search at position 0 leaves that as the only place a match can be
        // found, which makes this a starts-with test. Directory order is unspecified, so callers
        // must not rely on the order of the result.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
    }
    return out;
}

// Returns the first record of this level that contains every part, in whatever order the parts
// occur. An empty part matches any text, which lets a caller leave a detail open. The pointer
// refers into `log.records`, so it must not outlive the capture.
const engine::LogRecord* FindLog(const LogCapture& log, LogLevel level, std::vector<std::string> parts) {
    for (const auto& record : log.records) {
        if (record.level != level) continue;
        bool all = true;
        for (const std::string& part : parts) all = all && record.text.find(part) != std::string::npos;
        if (all) return &record;
    }
    return nullptr;
}

int CountLevel(const LogCapture& log, LogLevel level) {
    int n = 0;
    for (const auto& record : log.records) n += record.level == level ? 1 : 0;
    return n;
}

// Runs SQL straight against a prefs file, the way a tool or another build would see it.
class RawDb {
public:
    // sqlite3_open creates a database when the file is missing. The wrong-layout cases below
    // depend on that to build their table from nothing.
    explicit RawDb(const fs::path& file) { sqlite3_open(file.string().c_str(), &m_db); }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs several statements separated by semicolons and stops at the first that fails. A broken
    // constraint gives false, which is how the schema checks are tested.
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Gives the first column of each row as text. SQL that does not compile comes back as one
    // "<error: ...>" element, so a failed comparison prints SQLite's own message.
    std::vector<std::string> Column(const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            std::string error = "<error: ";
            error.append(sqlite3_errmsg(m_db)).append(">");
            return {error};
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite converts numbers to text here, so a count of 19 arrives as "19", and it
            // returns a null pointer for SQL NULL. The buffer lasts only until the next step, so
            // it is copied at once.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out.emplace_back(text != nullptr ? text : "<null>");
        }
        // A statement that is still open would make sqlite3_close refuse to close the connection.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// ---- Behaviour every store shares ----

struct StoreMaker {
    const char* name;
    // A plain function pointer is enough because the lambdas passed in below capture nothing.
    std::unique_ptr<IPrefsStore> (*make)(const fs::path& folder);
};

// googletest finds this by argument-dependent lookup. Without it, failures would show the
// parameter as raw bytes.
void PrintTo(const StoreMaker& maker, std::ostream* out) { *out << maker.name; }

class PrefsStoreTest : public ::testing::TestWithParam<StoreMaker> {
protected:
    // Must stay above `m_store`: the initialiser below reads its path, and the store must be gone
    // before the directory is deleted.
    TempFolder m_folder;
    std::unique_ptr<IPrefsStore> m_store = GetParam().make(m_folder.Path());
};

TEST_P(PrefsStoreTest, EachKindReadsBackAndMissingKeysGiveTheDefault) {
    EXPECT_EQ(m_store->GetInt("coins"), 0);
    EXPECT_EQ(m_store->GetInt("coins", 7), 7);
    EXPECT_EQ(m_store->GetFloat("volume"), 0.0f);
    EXPECT_EQ(m_store->GetFloat("volume", 0.5f), 0.5f);
    EXPECT_EQ(m_store->GetString("name"), "");
    EXPECT_EQ(m_store->GetString("name", "Ada"), "Ada");

    // The smallest 32-bit value shows up a lost sign or a narrowed range.
    m_store->SetInt("coins", std::numeric_limits<std::int32_t>::min());
    // 0.1f has no exact binary form, so the exact comparison below passes only if storage returns
    // the very same float.
    m_store->SetFloat("volume", 0.1f);
    // The explicit length keeps the byte after the nul. Building from the literal alone would stop
    // at "Bo".
    m_store->SetString("name", std::string("Bo\0b", 4));
    m_store->SetString("empty", "");
    EXPECT_EQ(m_store->GetInt("coins", 7), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(m_store->GetFloat("volume", 0.5f), 0.1f);
    EXPECT_EQ(m_store->GetString("name", "Ada"), std::string("Bo\0b", 4));
    // A stored empty string is a value, so the default "Ada" must not appear.
    EXPECT_EQ(m_store->GetString("empty", "Ada"), "");
    EXPECT_TRUE(m_store->HasKey("empty"));

    m_store->SetInt("coins", 12);
    EXPECT_EQ(m_store->GetInt("coins"), 12);
}

TEST_P(PrefsStoreTest, ReadingAsAnotherKindGivesTheDefault) {
    struct Case {
        PrefKind stored;
        void (*set)(IPrefsStore&);
    };
    const Case cases[] = {
        {PrefKind::Int, [](IPrefsStore& s) { s.SetInt("k", 3); }},
        {PrefKind::Float, [](IPrefsStore& s) { s.SetFloat("k", 3.0f); }},
        {PrefKind::String, [](IPrefsStore& s) { s.SetString("k", "3"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::PrefKindName(c.stored));
        // Each set replaces whatever kind the key held before.
        c.set(*m_store);
        // No conversion takes place between kinds: after SetFloat("k", 3.0f), GetInt("k", -1)
        // gives -1, although 3.0 is a whole number.
        EXPECT_EQ(m_store->GetInt("k", -1), c.stored == PrefKind::Int ? 3 : -1);
        EXPECT_EQ(m_store->GetFloat("k", -1.0f), c.stored == PrefKind::Float ? 3.0f : -1.0f);
        EXPECT_EQ(m_store->GetString("k", "none"), c.stored == PrefKind::String ? "3" : "none");
        const auto entries = m_store->Entries();
        // A single entry shows that the new kind replaced the old one and was not stored next to
        // it. It is an ASSERT because the next line indexes the first element.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, c.stored);
    }
}

TEST_P(PrefsStoreTest, HasKeyDeleteKeyDeleteAll) {
    m_store->SetInt("a", 1);
    m_store->SetFloat("b", 2.0f);
    m_store->SetString("c", "3");
    EXPECT_TRUE(m_store->HasKey("a"));
    // Keys are case-sensitive.
    EXPECT_FALSE(m_store->HasKey("A"));

    m_store->DeleteKey("b");
    // Deleting a key that was never set has to be harmless.
    m_store->DeleteKey("never-set");
    EXPECT_FALSE(m_store->HasKey("b"));
    EXPECT_EQ(m_store->GetFloat("b", 9.0f), 9.0f);
    EXPECT_TRUE(m_store->HasKey("a"));
    EXPECT_TRUE(m_store->HasKey("c"));

    m_store->DeleteAll();
    EXPECT_FALSE(m_store->HasKey("a"));
    EXPECT_FALSE(m_store->HasKey("c"));
    EXPECT_TRUE(m_store->Entries().empty());

    m_store->SetInt("a", 5);
    EXPECT_EQ(m_store->GetInt("a"), 5);
}

TEST_P(PrefsStoreTest, EntriesAreSortedByKey) {
    m_store->SetString("zeta", "z");
    m_store->SetInt("alpha", 1);
    m_store->SetFloat("Mid", 0.5f);
    // The order is by byte value, not alphabetical without case: 'M' is 0x4D and 'a' is 0x61, so
    // "Mid" comes before "alpha".
    const std::vector<PrefEntry> expected = {
        {"Mid", PrefKind::Float, 0.5f}, {"alpha", PrefKind::Int, 1}, {"zeta", PrefKind::String, std::string("z")}};
    EXPECT_EQ(m_store->Entries(), expected);
}

TEST_P(PrefsStoreTest, NonFiniteFloatsAreRefusedWithAWarning) {
    m_store->SetFloat("speed", 1.5f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // Each bad value gets its own capture, so a warning from an earlier pass cannot satisfy
        // the check.
        LogCapture log;
        m_store->SetFloat("speed", bad);
        m_store->SetFloat("fresh", bad);
        // A refused write leaves the earlier value in place, and for a new key it creates nothing.
        EXPECT_EQ(m_store->GetFloat("speed"), 1.5f);
        EXPECT_FALSE(m_store->HasKey("fresh"));
        EXPECT_NE(FindLog(log, LogLevel::Warning, {"speed"}), nullptr);
    }
}

// The last argument turns each maker's name into the test name suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, PrefsStoreTest,
    ::testing::Values(
        StoreMaker{"Memory", [](const fs::path&) -> std::unique_ptr<IPrefsStore> {
                       return std::make_unique<engine::MemoryPrefs>();
                   }},
        StoreMaker{"Sqlite",
                   [](const fs::path& folder) -> std::unique_ptr<IPrefsStore> {
                       return std::make_unique<SqlitePrefs>(folder);
                   }}),
    [](const ::testing::TestParamInfo<StoreMaker>& info) { return std::string(info.param.name); });

TEST(PrefsToJson, OneObjectWithSortedKeysAndNativeTypes) {
    engine::MemoryPrefs store;
    EXPECT_EQ(engine::PrefsToJson(store), "{}");
    store.SetString("c", "say \"hi\"");
    store.SetFloat("b", 0.1f);
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would yield a wider type.
    store.SetInt("a", -2147483647 - 1);
    store.SetFloat("d", 3.0f);
    store.SetString("B", "\xC3\xA9");
    // Floats print in short form, 0.1 and not the longer digits of its double value, and 3.0 keeps
    // its fraction so that it still reads as a float. "B" sorts before "a" by byte, and UTF-8 text
    // passes through unescaped.
    EXPECT_EQ(engine::PrefsToJson(store), R"({"B":"é","a":-2147483648,"b":0.1,"c":"say \"hi\"","d":3.0})");
    // Position 0 means the indented form starts with exactly this text; the rest is not pinned.
    EXPECT_EQ(engine::PrefsToJson(store, true).find("{\n  \"B\": "), 0u);
}

// ---- The SQLite file ----

class SqlitePrefsTest : public ::testing::Test {
protected:
    TempFolder m_temp;
    fs::path m_folder = m_temp.Path() / "save" / "slot1";  // the store creates missing folders
    fs::path File() const { return m_folder / SqlitePrefs::kFileName; }
};

// One entry of each kind, already in key order. These values must match the constants a, b and c
// in the test below.
void WriteBaseline(IPrefsStore& s) {
    s.SetInt("a", 1);
    s.SetFloat("b", 2.5f);
    s.SetString("c", "three");
}

// Three stores open the same folder in turn: the first writes the baseline, the second applies the
// change, the third shows what reached the file. When the second is not flushed, its destructor is
// the only thing that can have saved the change.
TEST_F(SqlitePrefsTest, ChangesSurviveReopeningWhetherFlushedOrJustClosed) {
    struct Case {
        const char* name;
        void (*change)(IPrefsStore&);
        // Compared with Entries() element by element, so it must be listed in key order.
        std::vector<PrefEntry> expected;
    };
    const PrefEntry a{"a", PrefKind::Int, 1}, b{"b", PrefKind::Float, 2.5f}, c{"c", PrefKind::String, std::string("three")};
    const Case cases[] = {
        {"nothing", [](IPrefsStore&) {}, {a, b, c}},
        {"overwrite and add",
         [](IPrefsStore& s) {
             s.SetInt("a", 10);
             s.SetString("d", "new");
         },
         {{"a", PrefKind::Int, 10}, b, c, {"d", PrefKind::String, std::string("new")}}},
        {"change kind", [](IPrefsStore& s) { s.SetString("a", "one"); }, {{"a", PrefKind::String, std::string("one")}, b, c}},
        {"delete key", [](IPrefsStore& s) { s.DeleteKey("b"); }, {a, c}},
        {"set then delete",
         [](IPrefsStore& s) {
             // Both calls happen before any save, so the later one must win and no row for "n" may
             // appear.
             s.SetInt("n", 5);
             s.DeleteKey("n");
         },
         {a, b, c}},
        {"delete then set",
         [](IPrefsStore& s) {
             // The reverse order: the delete must not swallow the later set, so "a" ends as the
             // float -0.5.
             s.DeleteKey("a");
             s.SetFloat("a", -0.5f);
         },
         {{"a", PrefKind::Float, -0.5f}, b, c}},
        {"delete all", [](IPrefsStore& s) { s.DeleteAll(); }, {}},
        {"delete all then set",
         [](IPrefsStore& s) {
             s.DeleteAll();
             s.SetInt("z", 1);
         },
         {{"z", PrefKind::Int, 1}}},
    };
    for (const Case& testCase : cases) {
        for (const bool flush : {true, false}) {
            SCOPED_TRACE(std::string(testCase.name) + (flush ? ", flushed" : ", closed without flush"));
            // Eight cases with and without a flush make sixteen runs, each starting without a
            // folder so that nothing carries over.
            std::error_code ec;
            fs::remove_all(m_folder, ec);
            {
                SqlitePrefs first(m_folder);
                ASSERT_TRUE(first.IsPersistent());
                WriteBaseline(first);
                ASSERT_TRUE(first.Flush());
            }
            {
                SqlitePrefs second(m_folder);
                EXPECT_EQ(second.Entries(), (std::vector<PrefEntry>{a, b, c}));
                testCase.change(second);
                if (flush) {
                    EXPECT_TRUE(second.Flush());
                }
            }
            SqlitePrefs third(m_folder);
            EXPECT_EQ(third.Entries(), testCase.expected);
        }
    }
}

TEST_F(SqlitePrefsTest, DataFlushedBeforeTheProcessIsKilledSurvives) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build cannot start a second process";
#endif
    // The child inherits a copy of unflushed output and could print it a second time, so the
    // buffers are emptied before the fork.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        // Leaked on purpose: no destructor may get the chance to close the file cleanly.
        auto* store = new SqlitePrefs(m_folder);
        store->SetInt("coins", 42);
        store->SetFloat("volume", 0.25f);
        store->SetString("name", "Ada");
        // Set, delete and set again within one batch must end as 43, not 42 and not missing.
        store->DeleteKey("coins");
        store->SetInt("coins", 43);
        // Exit code 3 means the store could not save, and 4 below means the kill did not happen.
        // _exit also skips destructors, so the child cannot remove the folder that the parent
        // still needs.
        if (!store->IsPersistent() || !store->Flush()) _exit(3);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child did not reach the kill, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    LogCapture log;
    SqlitePrefs reopened(m_folder);
    // The killed process never closed its connection. Whatever it left beside the database must be
    // picked up without being reported as damage.
    EXPECT_EQ(CountLevel(log, LogLevel::Error), 0);
    EXPECT_EQ(reopened.GetInt("coins"), 43);
    EXPECT_EQ(reopened.GetFloat("volume"), 0.25f);
    EXPECT_EQ(reopened.GetString("name"), "Ada");
}

TEST_F(SqlitePrefsTest, KeysAndValuesWithQuotesAndSqlRoundTrip) {
    // Each key would break a different shortcut: quotes break SQL pasted together from strings,
    // "?1" looks like a bound parameter, "%_*" holds pattern wildcards, and the embedded nul
    // catches code that measures length by the terminator.
    const std::vector<std::string> keys = {
        "'; DROP TABLE prefs; --",
        "\"double\" 'single' `back`",
        "key with spaces",
        "", 
        "?1",
        "%_*",
        std::string("nul\0inside", 10),
        "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
        "x') OR ('1'='1",
        std::string(2000, 'k'),
    };
    {
        SqlitePrefs store(m_folder);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Each key also gets an integer twin ending in "#n", so ten keys make twenty rows.
            store.SetString(keys[i], keys[i] + "'value");
            store.SetInt(keys[i] + "#n", static_cast<std::int32_t>(i));
        }
        ASSERT_TRUE(store.Flush());
    }
    SqlitePrefs store(m_folder);
    // The count reveals keys that collapse into one. If the nul key were cut at the nul, it and
    // its twin would both become "nul" and the total would fall to 19.
    EXPECT_EQ(store.Entries().size(), keys.size() * 2);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].substr(0, 40));
        EXPECT_EQ(store.GetString(keys[i]), keys[i] + "'value");
        EXPECT_EQ(store.GetInt(keys[i] + "#n", -1), static_cast<std::int32_t>(i));
    }
    store.DeleteKey(keys[0]);
    ASSERT_TRUE(store.Flush());
    // A second connection reads the file while the store is still open, so it sees only committed
    // rows: 20 - 1 = 19.
    EXPECT_EQ(RawDb(File()).Column("SELECT count(*) FROM prefs"), std::vector<std::string>{std::to_string(keys.size() * 2 - 1)});
}

TEST_F(SqlitePrefsTest, FileHoldsOneTypedTableInWalMode) {
    {
        SqlitePrefs store(m_folder);
        store.SetInt("i", 7);
        store.SetFloat("f", 0.5f);
        store.SetString("s", "text");
    }
    RawDb db(File());
#ifdef __EMSCRIPTEN__
    // The browser's file system has no shared memory, so its SQLite is built without WAL.
    EXPECT_EQ(db.Column("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
#else
    EXPECT_EQ(db.Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
#endif
    EXPECT_EQ(db.Column("SELECT name FROM sqlite_master WHERE type = 'table'"), std::vector<std::string>{"prefs"});
    // typeof shows how SQLite really stored the value, so a number saved as text would fail here
    // even if the store could read it back.
    EXPECT_EQ(db.Column("SELECT key || ':' || kind || ':' || typeof(value) || ':' || value FROM prefs ORDER BY key"),
              (std::vector<std::string>{"f:float:real:0.5", "i:int:integer:7", "s:string:text:text"}));
    // The table itself must refuse an unknown kind and a NULL value, whoever writes the row.
    EXPECT_FALSE(db.Exec("INSERT INTO prefs VALUES('x', 'blob', 1)"));
    EXPECT_FALSE(db.Exec("INSERT INTO prefs VALUES('x', 'int', NULL)"));
}

TEST_F(SqlitePrefsTest, RowsThatDoNotMatchTheirKindAreSkippedWithAWarning) {
    { SqlitePrefs create(m_folder); }
    {
        RawDb db(File());
        // The table accepts these rows, so the check falls to the store when it loads them.
        // 1099511627776 is 2 to the 40th and exceeds 32 bits, and 1e300 is far beyond the largest
        // float, about 3.4e38. The integer 2 under 'float' converts exactly and is kept.
        ASSERT_TRUE(db.Exec("INSERT INTO prefs VALUES('good', 'int', 5), ('text-int', 'int', 'abc'), "
                            "('huge-int', 'int', 1099511627776), ('blob-string', 'string', x'00ff'), "
                            "('int-float', 'float', 2), ('huge-float', 'float', 1e300)"));
    }
    LogCapture log;
    SqlitePrefs store(m_folder);
    EXPECT_EQ(store.Entries(), (std::vector<PrefEntry>{{"good", PrefKind::Int, 5}, {"int-float", PrefKind::Float, 2.0f}}));
    for (const char* key : {"text-int", "huge-int", "blob-string", "huge-float"}) {
        EXPECT_NE(FindLog(log, LogLevel::Warning, {std::string("\"") + key + "\"", File().string()}), nullptr) << key;
    }
    // Bad rows cost only themselves: the file is not treated as corrupt, and the good rows still
    // load.
    EXPECT_EQ(CountLevel(log, LogLevel::Error), 0);

    // Deleting a skipped key still clears it from the file.
    store.DeleteKey("text-int");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(RawDb(File()).Column("SELECT count(*) FROM prefs WHERE key = 'text-int'"), std::vector<std::string>{"0"});
}

struct CorruptCase {
    const char* name;
    void (*damage)(const fs::path& file);
    // FindLog accepts an empty part for any text, so such a case still checks the path and the
    // "moved it to" wording.
    const char* reason;  // expected in the error, empty when SQLite's wording is not ours to pin
};

// Each case damages the file, opens a store on it, saves a value, compares the moved copy with the
// bytes noted beforehand, and opens the folder once more.
TEST_F(SqlitePrefsTest, UnusableFilesAreMovedAsideAndAFreshStoreStarts) {
    const CorruptCase cases[] = {
        {"garbage bytes",
         [](const fs::path& file) {
             std::string bytes;
             while (bytes.size() < 8192) bytes += "this is not a database, just a save someone edited by hand. ";
             WriteFile(file, bytes);
         },
         "file is not a database"},
        {"a few bytes", [](const fs::path& file) { WriteFile(file, "{}"); }, "file is not a database"},
        {"garbage with stale wal and shm",
         [](const fs::path& file) {
             WriteFile(file, std::string(4096, '\x7f'));
             WriteFile(file.string() + "-wal", std::string(1000, 'w'));
             WriteFile(file.string() + "-shm", std::string(1000, 's'));
         },
         "file is not a database"},
        {"table with the wrong columns",
         [](const fs::path& file) {
             RawDb db(file);
             db.Exec("CREATE TABLE prefs(key INTEGER PRIMARY KEY, value TEXT); INSERT INTO prefs VALUES(1, 'x')");
         },
         "unexpected layout (key INTEGER PRIMARY KEY, value TEXT)"},
        {"kind column without NOT NULL",
         [](const fs::path& file) {
             RawDb db(file);
             // The column names are right here, so a check by name alone would accept this table.
             db.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value NOT NULL)");
         },
         "unexpected layout"},
        {"damaged pages",
         [](const fs::path& file) {
             {
                 SqlitePrefs store(file.parent_path());
                 // 300 values of 200 bytes come to 60000 bytes, which is well past the range
                 // overwritten below.
                 for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
             }
             std::string bytes = ReadFile(file);
             // Bytes 4096 to 16383 are overwritten. The first 4096 stay intact, with SQLite's file
             // header among them, so the file still looks like a database and the damage is only
             // found by reading further.
             for (std::size_t i = 4096; i < bytes.size() && i < 4096 * 4; ++i) bytes[i] = '\x5a';
             WriteFile(file, bytes);
         },
         ""},
        {"a folder in the way",
         [](const fs::path& file) {
             // A directory with something in it has to be moved whole, and inside.txt shows later
             // that its content came along.
             fs::create_directories(file);
             WriteFile(file / "inside.txt", "x");
         },
         ""},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        fs::create_directories(m_folder);
        c.damage(File());
        // These facts are noted before the store opens, because opening moves the evidence to
        // another name.
        const bool wasFolder = fs::is_directory(File());
        const std::string before = wasFolder ? "" : ReadFile(File());
        const bool hadWal = fs::exists(File().string() + "-wal");

        {
            LogCapture log;
            SqlitePrefs store(m_folder);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_NE(FindLog(log, LogLevel::Error, {File().string(), c.reason, "moved it to"}), nullptr);
            // One damaged file gives one error, not one for each step of the recovery.
            EXPECT_EQ(CountLevel(log, LogLevel::Error), 1);
            EXPECT_TRUE(store.Entries().empty());
            store.SetInt("fresh", 1);
            EXPECT_TRUE(store.Flush());
        }

        const auto moved = FilesStartingWith(m_folder, "prefs.sqlite3.corrupt-");
        std::vector<fs::path> movedMain;
        for (const auto& path : moved) {
            const std::string name = path.filename().string();
            // Companion files share the prefix, so they are filtered out to find the main one. The
            // length test comes first because size() - 4 would wrap around for a shorter name.
            if (name.size() < 4 || (name.substr(name.size() - 4) != "-wal" && name.substr(name.size() - 4) != "-shm")) {
                movedMain.push_back(path);
            }
        }
        ASSERT_EQ(movedMain.size(), 1u);
        if (wasFolder) {
            EXPECT_TRUE(fs::exists(movedMain[0] / "inside.txt"));
        } else {
            // Comparing inside EXPECT_TRUE keeps kilobytes of raw bytes out of the failure output.
            EXPECT_TRUE(ReadFile(movedMain[0]) == before) << "moved file differs from the damaged one";
        }
        if (hadWal) {
            // The log must keep the name of its database plus "-wal", since SQLite finds it only
            // by that name.
            EXPECT_TRUE(ReadFile(movedMain[0].string() + "-wal") == std::string(1000, 'w'));
            // The -shm is only an index SQLite rebuilds from the -wal, so its bytes are not evidence.
            EXPECT_TRUE(fs::exists(movedMain[0].string() + "-shm"));
        }

        LogCapture log;
        SqlitePrefs reopened(m_folder);
        // The second open must find a healthy file; another error would mean the damage was not
        // really replaced.
        EXPECT_EQ(CountLevel(log, LogLevel::Error), 0);
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
    }
}

TEST_F(SqlitePrefsTest, RepeatedDamageKeepsEveryMovedFile) {
    fs::create_directories(m_folder);
    for (int round = 0; round < 3; ++round) {
        // Overwrites the fresh database that the previous round's store created and has closed by
        // now.
        WriteFile(File(), "broken " + std::to_string(round) + std::string(600, '#'));
        SqlitePrefs store(m_folder);
        EXPECT_TRUE(store.IsPersistent());
    }
    // The rounds follow each other quickly, so the new names must differ even then, or a later
    // move would replace an earlier file.
    EXPECT_EQ(FilesStartingWith(m_folder, "prefs.sqlite3.corrupt-").size(), 3u);
}

TEST_F(SqlitePrefsTest, AFolderThatCannotBeMadeFallsBackToMemory) {
    fs::create_directories(m_temp.Path());
    // A regular file in the middle of the path makes creating the folder fail for any user,
    // whereas permission bits would not stop root.
    WriteFile(m_temp.Path() / "plain-file", "x");
    const fs::path folder = m_temp.Path() / "plain-file" / "prefs";

    LogCapture log;
    SqlitePrefs store(folder);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_NE(FindLog(log, LogLevel::Error, {folder.string(), "not be saved"}), nullptr);

    store.SetInt("coins", 3);
    store.SetString("name", "Ada");
    EXPECT_EQ(store.GetInt("coins"), 3);
    EXPECT_EQ(store.GetString("name"), "Ada");
    // Values still work for this session, but Flush must report that nothing was saved.
    EXPECT_FALSE(store.Flush());
}

// Stores that pass the check at open but are refused later (both found by the store-file fuzzer): one whose
// table refuses our rows on the first save, one whose damaged schema refuses a connection that writes. Each is
// moved aside as found, and what it held plus the new value go to a fresh file.
TEST(PrefsFoundBadLater, IsMovedAsideAndEverythingIsWrittenAfresh) {
    namespace fs = std::filesystem;
    struct Case {
        const char* sample;
        const char* heldKey;  // a key the damaged file holds, carried into the fresh one ("" for none)
        const char* heldValue;
    };
    const Case cases[] = {
        {"damaged_found_on_write", "", ""},
        {"damaged_found_on_open", "UserProfileData", R"({"maxLevel":12,"goldData":{"gold":1234}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        // The process id keeps test runs that overlap from sharing a folder, and the removal below
        // clears what an earlier process with the same id left.
        const fs::path folder =
            fs::temp_directory_path() / ("gallop_prefs_bad_later_" + std::to_string(::getpid()) + c.sample);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path sample = fs::path(GALLOP_SOURCE_ASSETS) / ".." / "tests" / "fuzz" / "corpus" /
                                "fuzz_prefs_file" / c.sample;
        // The store changes and moves its file, so it works on a copy and the sample stays as it
        // is.
        fs::copy_file(sample, folder / engine::SqlitePrefs::kFileName);
        {
            engine::SqlitePrefs store(folder);
            // The damage is not noticed at open, so the store counts as persistent and the
            // recovery has to happen by the time Flush returns.
            ASSERT_TRUE(store.IsPersistent());
            EXPECT_FALSE(store.IsReadOnly());
            store.SetString("fuzz", "kept");
            EXPECT_TRUE(store.Flush()) << "the save lands in a fresh file";
        }
        engine::SqlitePrefs reopened(folder);
        EXPECT_EQ(reopened.GetString("fuzz"), "kept");
        // Tests for a non-empty key by its first character; the first sample has nothing to carry
        // over.
        if (*c.heldKey != 0) {
            EXPECT_EQ(reopened.GetString(c.heldKey), c.heldValue) << "what the damaged file held is kept";
        }
        size_t asides = 0;
        // Adds 1 for each name that starts with the prefix. Companion files would count too, so a
        // total of 1 means just the database was moved.
        for (const auto& entry : fs::directory_iterator(folder))
            asides += entry.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0;
        EXPECT_EQ(asides, 1u) << "the bad file is kept beside, not destroyed";
        fs::remove_all(folder);
    }
}

}  // namespace
