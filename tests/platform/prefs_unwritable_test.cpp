// A store that cannot be written is not a corrupt one: a write-protected file or folder, a full disk or a
// failing read at open never moves the player's file aside, and the next normal launch finds everything.
// The faults come from a file layer under SQLite (so they work as root too) and, where this machine lets a
// test mount one, from a real small tmpfs.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>
#ifndef __EMSCRIPTEN__
#include <sys/mount.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/prefs/SqlitePrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::SqlitePrefs;

// Puts SqlitePrefs through launches where one kind of file trouble is on, then launches it
// normally and checks that the saved values are still there. The chosen value sits in
// FaultyVfs::fault, and the layer's callbacks read it at each call, so a test can save with None,
// switch a fault on, open a store and switch it off again. Only a store opened with the name
// "faulty" goes through that layer; the helpers that save and check use the default one.
enum class Fault { None, ReadOnlyFile, ReadOnlyFolder, FullDisk, ReadError };

// The file layer: the default one with one fault switched on.
struct FaultyVfs {
    static inline Fault fault = Fault::None;
    // The platform's default layer, which does the real work. Non-null also means registration has
    // been done.
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};

    // One allocation by SQLite holds this struct and, right behind it, the default layer's own
    // file object. The base member must stay first, because SQLite passes its address and Of casts
    // that back to File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        // Set from the open flags, so some faults can strike the database itself and spare its
        // journal or log files.
        bool mainDb;
    };
    static inline sqlite3_io_methods methods{};

    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    // SQLite calls xClose only when pMethods is set, even after a failed open. It is therefore
    // cleared first and filled in only once the real open has succeeded; an early return leaves
    // nothing to close.
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = Of(file);
        f->base.pMethods = nullptr;
        // Register asks for sizeof(File) plus the default layer's size, which is what makes this
        // address valid. With 8-byte pointers File takes 24 bytes, so the real object starts 24
        // bytes in.
        f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
        f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        std::error_code ec;
        // SQLite passes a null name for temporary files; those count as not existing, so the
        // read-only folder refuses them too when they are to be created.
        const bool exists = name != nullptr && fs::exists(name, ec);
        if (fault == Fault::ReadOnlyFolder && !exists && (flags & SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
        int realFlags = flags;
        if ((fault == Fault::ReadOnlyFile && f->mainDb) || (fault == Fault::ReadOnlyFolder && f->mainDb)) {
            // What the kernel's EACCES makes SQLite do: open the file read-only instead.
            if (fault == Fault::ReadOnlyFile || !(flags & SQLITE_OPEN_READONLY)) {
                // The kind of file is kept and only the access changes: main database, read-write
                // and create (0x106) becomes main database, read-only (0x101).
                realFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            }
        }
        int outReal = 0;
        const int rc = real->xOpen(real, name, f->real, realFlags, &outReal);
        // SQLite learns from these flags that it got a read-only file although it asked for a
        // writable one, so the downgraded result must be passed back, not the request.
        if (outFlags) *outFlags = outReal;
        if (rc == SQLITE_OK) f->base.pMethods = &methods;
        return rc;
    }
    static int Delete(sqlite3_vfs*, const char* name, int syncDir) {
        // Removing an entry changes the folder, not the file, so only the folder fault stops it.
        if (fault == Fault::ReadOnlyFolder) return SQLITE_IOERR_DELETE;
        return real->xDelete(real, name, syncDir);
    }
    static int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
        const int rc = real->xAccess(real, name, flags, out);
        // The real answer is fetched first and then overruled, so plain existence checks stay
        // truthful while a check for write access says no.
        if (fault == Fault::ReadOnlyFolder && flags == SQLITE_ACCESS_READWRITE) *out = 0;
        return rc;
    }
    static int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }

    // Both file objects live in memory SQLite owns, so closing the real one is all there is to do.
    static int Close(sqlite3_file* f) { return Of(f)->real->pMethods->xClose(Of(f)->real); }
    static int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        // Just the main database fails, which makes even its first page unreadable. The bytes on
        // disk are fine, and that is the difference from corruption the store has to notice.
        if (fault == Fault::ReadError && Of(f)->mainDb) return SQLITE_IOERR_READ;
        return Of(f)->real->pMethods->xRead(Of(f)->real, buffer, amount, offset);
    }
    static int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        // Every file opened through this layer is affected, journals and logs included, while
        // reads go on working. That is why the full-disk case still expects to see the stored
        // progress.
        if (fault == Fault::FullDisk) return SQLITE_FULL;
        return Of(f)->real->pMethods->xWrite(Of(f)->real, buffer, amount, offset);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Of(f)->real->pMethods->xTruncate(Of(f)->real, size); }
    static int Sync(sqlite3_file* f, int flags) { return Of(f)->real->pMethods->xSync(Of(f)->real, flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real->pMethods->xFileSize(Of(f)->real, size); }
    static int Lock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xLock(Of(f)->real, level); }
    static int Unlock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, level); }
    static int CheckReservedLock(sqlite3_file* f, int* out) { return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out); }
    static int FileControl(sqlite3_file* f, int op, void* arg) { return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg); }
    static int SectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real);
    }
    static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        // Shared memory for a write-ahead log is backed by a file in the same folder. This code
        // tells SQLite that the memory cannot be set up because access is read-only, which is not
        // the same as an I/O failure.
        if (fault == Fault::ReadOnlyFolder) return SQLITE_READONLY_CANTINIT;
        return Of(f)->real->pMethods->xShmMap(Of(f)->real, page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags); }
    static void ShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag); }

    // Runs before each test but acts once per process. SQLite keeps the pointer to vfs, so the
    // struct has to be static and outlive every connection.
    static void Register() {
        if (real != nullptr) return;
        real = sqlite3_vfs_find(nullptr);
        // Copying keeps the default layer's time, sleep, randomness and private data; only the
        // entries replaced below behave differently.
        vfs = *real;
        vfs.zName = "faulty";
        // Must match the layout used in Open: too small a size would let the real file object run
        // past SQLite's allocation.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        // Version 2 includes the shared-memory calls that write-ahead logging needs. Version 3
        // would add xFetch and xUnfetch, which are left null here, and would let SQLite map pages
        // without passing through Read.
        methods.iVersion = 2;
        methods.xClose = Close;
        methods.xRead = Read;
        methods.xWrite = Write;
        methods.xTruncate = Truncate;
        methods.xSync = Sync;
        methods.xFileSize = FileSize;
        methods.xLock = Lock;
        methods.xUnlock = Unlock;
        methods.xCheckReservedLock = CheckReservedLock;
        methods.xFileControl = FileControl;
        methods.xSectorSize = SectorSize;
        methods.xDeviceCharacteristics = DeviceCharacteristics;
        methods.xShmMap = ShmMap;
        methods.xShmLock = ShmLock;
        methods.xShmBarrier = ShmBarrier;
        methods.xShmUnmap = ShmUnmap;
        // The 0 keeps the default layer as the default, so stores opened without a name never meet
        // a fault.
        sqlite3_vfs_register(&vfs, 0);
    }
};

class PrefsUnwritableTest : public ::testing::Test {
protected:
    void SetUp() override {
        FaultyVfs::Register();
        // The fault is static and would otherwise carry over from one test to the next.
        FaultyVfs::fault = Fault::None;
        std::string pattern = (fs::temp_directory_path() / "gallop-unwritable-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs the string's
        // own writable buffer, and the result is read from pattern afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        engine::Log::SetStderrEnabled(false);
    }
    void TearDown() override {
        FaultyVfs::fault = Fault::None;
        engine::Log::SetStderrEnabled(true);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // A player with progress, saved and closed the normal way.
    void SaveProgress() {
        SqlitePrefs store(m_folder);
        store.SetString("UserProfileData", R"({"speedLevel":7,"maxLevel":12,"goldData":{"gold":1234}})");
        store.SetInt("SoundOff", 1);
        ASSERT_TRUE(store.Flush());
    }
    // Names come in the order directory_iterator gives them, which is unspecified.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_folder)) names.push_back(e.path().filename().string());
        return names;
    }
    // Call it only after the store under test has gone out of scope. It opens m_folder through the
    // default layer, and the capture is made first so that messages from the open itself are
    // checked. Warnings pass; an error, or a file name containing "corrupt", fails.
    void ExpectProgressIntact() {
        engine::LogCapture log;
        SqlitePrefs store(m_folder);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_FALSE(store.IsReadOnly());
        EXPECT_EQ(store.GetString("UserProfileData"), R"({"speedLevel":7,"maxLevel":12,"goldData":{"gold":1234}})");
        EXPECT_EQ(store.GetInt("SoundOff"), 1);
        for (const auto& r : log.records) EXPECT_NE(r.level, engine::LogLevel::Error) << r.text;
        for (const std::string& name : FolderNames()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    }

    // The helpers all work on this folder, so a test can point them elsewhere by changing it, as
    // the tmpfs test does.
    fs::path m_folder;
};

struct FaultCase {
    const char* name;
    Fault fault;
    bool readsProgress;  // the session sees the stored values
    const char* logged;  // part of the warning or error
};

TEST_F(PrefsUnwritableTest, AStoreThatCannotBeWrittenIsNeverMovedAsideAndKeepsItsProgress) {
    // Only the read error hides the stored values from the session; the other three faults block
    // writing and leave reading possible.
    const FaultCase cases[] = {
        {"read-only file", Fault::ReadOnlyFile, true, "cannot be written"},
        {"read-only folder", Fault::ReadOnlyFolder, true, "progress will not be kept this run"},
        {"full disk", Fault::FullDisk, true, "could not save"},
        {"read error at open", Fault::ReadError, false, "it is left as it is"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts from an empty folder, so files left by the previous one cannot affect
        // its result.
        fs::remove_all(m_folder, ec);
        fs::create_directories(m_folder);
        SaveProgress();
        {
            // Switched on after SaveProgress and left on until the block ends, so the store's
            // open, its flush and its destructor all run under the fault.
            FaultyVfs::fault = c.fault;
            engine::LogCapture log;
            SqlitePrefs store(m_folder, {SqlitePrefs::Access::ReadWrite, "faulty"});
            if (c.readsProgress) {
                EXPECT_EQ(store.GetInt("SoundOff"), 1);
                EXPECT_NE(store.GetString("UserProfileData").find("1234"), std::string::npos);
            }
            // The session plays on; what it changes cannot reach the file.
            store.SetString("UserProfileData", R"({"maxLevel":1})");
            store.SetInt("SoundOff", 0);
            // The result is not checked here; what counts is the log and what the next launch
            // finds.
            store.Flush();
            bool named = false;
            for (const auto& r : log.records) {
                // One matching record is enough, but no record at all may mention a move.
                named |= r.text.find(c.logged) != std::string::npos;
                EXPECT_EQ(r.text.find("moved it"), std::string::npos) << r.text;
            }
            std::string all;
            for (const auto& r : log.records) all += r.text + "\n";
            EXPECT_TRUE(named) << c.logged << " in:\n" << all;
        }
        FaultyVfs::fault = Fault::None;
        // SoundOff must read 1 again, not the 0 set in the faulty session.
        ExpectProgressIntact();
    }
}

TEST_F(PrefsUnwritableTest, ADumpOnlyReads) {
    // No folder at all: nothing is made.
    const fs::path missing = m_folder / "never-made";
    {
        SqlitePrefs dump(missing, {SqlitePrefs::Access::ReadOnly, {}});
        EXPECT_TRUE(dump.Entries().empty());
    }
    EXPECT_FALSE(fs::exists(missing));
    // A damaged file stays exactly where and as it is.
    {
        // The temporary stream closes at the end of this statement, so all 600 bytes are in the
        // file before the store opens it. They lack SQLite's header text, so this is no database.
        std::ofstream(m_folder / SqlitePrefs::kFileName, std::ios::binary) << std::string(600, '#');
        engine::LogCapture log;
        SqlitePrefs dump(m_folder, {SqlitePrefs::Access::ReadOnly, {}});
        EXPECT_TRUE(dump.Entries().empty());
    }
    // An exact match on the one name rules out both a renamed copy and new side files.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{SqlitePrefs::kFileName});
    EXPECT_EQ(fs::file_size(m_folder / SqlitePrefs::kFileName), 600u);
    // A good one is read and left with no side files.
    fs::remove(m_folder / SqlitePrefs::kFileName);
    SaveProgress();
    const auto before = FolderNames();
    {
        SqlitePrefs dump(m_folder, {SqlitePrefs::Access::ReadOnly, {}});
        EXPECT_EQ(dump.GetInt("SoundOff"), 1);
        // Reading works, yet the store reports that it keeps nothing, and the change to SoundOff
        // below makes Flush return false.
        EXPECT_FALSE(dump.IsPersistent());
        dump.SetInt("SoundOff", 0);
        EXPECT_FALSE(dump.Flush());
    }
    EXPECT_EQ(FolderNames(), before);
    ExpectProgressIntact();
}

// A real small tmpfs: filled to the last byte, then made read-only, with the store on it.
TEST_F(PrefsUnwritableTest, OnARealFullOrReadOnlyDiskProgressSurvives) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build's file system has no mount";
#else
    const fs::path mountPoint = m_folder / "disk";
    fs::create_directories(mountPoint);
    // The user check comes first, so mount is attempted only as root. A refused mount, as in many
    // containers, skips the test instead of failing it.
    if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    }
    // A folder of its own keeps the filler out of the store's directory while both share the same
    // 256 KiB.
    const fs::path saves = mountPoint / "saves";
    fs::create_directories(saves);
    const fs::path keep = m_folder;
    m_folder = saves;
    SaveProgress();

    // Full: a filler takes every free byte.
    {
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The stream turns false at the first write that does not fit. 256 KiB is 64 blocks of
        // 4096 bytes, less what the saves take, so the loop ends quickly.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
    }
    {
        engine::LogCapture log;
        SqlitePrefs store(saves);
        std::string all;
        for (const auto& r : log.records) all += r.text + "\n";
        EXPECT_EQ(store.GetInt("SoundOff"), 1) << all;
        // A short value might fit into space the files already occupy. 100000 bytes need about 25
        // pages of 4096 bytes, which a full disk cannot supply.
        store.SetString("UserProfileData", std::string(100000, 'z'));
        EXPECT_FALSE(store.Flush());
    }
    fs::remove(mountPoint / "filler");
    // Its store is closed again on return, which the next step relies on: Linux refuses a
    // read-only remount while a file is open for writing.
    ExpectProgressIntact();

    // Read-only.
    ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << errno;
    {
        engine::LogCapture log;
        SqlitePrefs store(saves);
        std::string all;
        for (const auto& r : log.records) all += r.text + "\n";
        EXPECT_TRUE(store.IsReadOnly()) << all;
        EXPECT_EQ(store.GetInt("SoundOff"), 1);
        store.SetInt("SoundOff", 0);
        store.Flush();
    }
    // Remounting without MS_RDONLY makes the disk writable again; the check that follows expects a
    // store that is not read-only.
    ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << errno;
    ExpectProgressIntact();

    // TearDown deletes m_folder, so it has to name the outer temporary folder again. Detaching the
    // tmpfs then leaves an ordinary empty directory to remove.
    m_folder = keep;
    umount2(mountPoint.c_str(), MNT_DETACH);
#endif
}

}  // namespace
