// The command line: any arguments either parse into options the game can run with or give an exit code
// with a message; never a crash. The parser is the executable's own, compiled in from main.cpp.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define main GallopMainUnderFuzz
#include "app/main.cpp"
#undef main

#include "fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments are separated by NUL bytes, as the kernel hands them over.
    std::vector<std::string> args{"gallop"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // --help and --version print; keep the fuzzer's output readable.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    Options options;
    const int code = Parse(static_cast<int>(args.size()), argv.data(), options);
    fuzzkit::Require(code == -1 || code == 0 || code == 2, "an exit code other than 0 or 2");
    if (code != -1) return 0;
    fuzzkit::Require(options.screenshotAt >= 0.0 && options.screenshotAt <= 3600.0, "a screenshot moment out of range");
    fuzzkit::Require(options.stage >= 0 && options.stage <= kMaxStageFlag, "a stage out of range");
    fuzzkit::Require(options.frames >= -1, "a negative frame count");
    fuzzkit::Require(options.audioWav.empty() || (options.headless && options.screenshot.empty()),
                     "an offline sound mix outside a headless run");
    fuzzkit::Require(options.shotWidth >= 16 && options.shotWidth <= 8192 && options.shotHeight >= 16 && options.shotHeight <= 8192,
                     "a picture size out of range");
    for (const auto& [flag, value] : options.sdkFlags) {
        engine::LocalSdkSettings settings;
        std::string error;
        fuzzkit::Require(engine::ApplyLocalSdkFlag(flag, value, settings, error), "an accepted SDK flag that does not apply");
    }
    return 0;
}
