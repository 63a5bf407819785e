// Any bytes as the on-disk store: opening it never crashes, a read-only look never changes the folder, and a
// store the game opens takes a write and keeps it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzKit.h"
#include "platform/app/Log.h"
#include "platform/prefs/SqlitePrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    engine::Log::SetStderrEnabled(false);
    static const fs::path folder = fuzzkit::ScratchAssets() / "prefs-fuzz";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path file = folder / engine::SqlitePrefs::kFileName;
    fuzzkit::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    {
        engine::SqlitePrefs look(folder, {engine::SqlitePrefs::Access::ReadOnly, {}});
        look.Entries();
        fuzzkit::Require(!look.IsPersistent(), "a read-only look can write");
    }
    fuzzkit::Require(fs::file_size(file, ec) == size, "a read-only look changed the file");
    bool flushed = false;
    {
        engine::SqlitePrefs store(folder);
        store.Entries();
        store.SetString("fuzz", "kept");
        if (store.IsPersistent()) {
            flushed = store.Flush();
            fuzzkit::Require(flushed, "a writable store refused a write");
        }
    }
    engine::SqlitePrefs reopened(folder);
    if (flushed) fuzzkit::Require(reopened.GetString("fuzz") == "kept", "a flushed write was lost");
    // Any bytes at all: the game gets a store it can save to, whether the file was kept or moved aside.
    fuzzkit::Require(reopened.IsPersistent(), "no usable store after a bad file");
    return 0;
}
