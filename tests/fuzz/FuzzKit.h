// What the fuzz targets share: a scratch copy of the shipped assets to write one file of at a time, and a
// check that stops the run with a message when an invariant the game relies on does not hold.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzkit {

// A finding: printed and aborted, so libFuzzer keeps the input that caused it.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// The shipped assets copied once per process into a fresh temporary folder.
inline const std::filesystem::path& ScratchAssets() {
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "gallop-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        fs::copy(GALLOP_SOURCE_ASSETS, pattern, fs::copy_options::recursive);
        return fs::path(pattern);
    }();
    return root;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts the shipped text back, so one input's file never leaks into the next.
inline void Restore(const std::string& resource) {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(GALLOP_SOURCE_ASSETS) / (resource + ".json"), ScratchAssets() / (resource + ".json"),
                  fs::copy_options::overwrite_existing);
}

}  // namespace fuzzkit
