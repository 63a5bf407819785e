// The ads SDK settings file, read as the game and the asset check read it: accepted settings are always
// usable ones (a plain analytics file name, rates and times in range).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzKit.h"
#include "platform/resources/Resources.h"
#include "platform/sdk/LocalPublisherSdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::WriteFile(fuzzkit::ScratchAssets() / "sdk" / "local_sdk.json",
                       std::string_view(reinterpret_cast<const char*>(data), size));
    engine::ResourceStore store;
    store.SetAssetRoot(fuzzkit::ScratchAssets().string());
    engine::LocalSdkSettings settings;
    std::string error;
    if (!engine::ReadLocalSdkSettings(store, settings, error)) {
        fuzzkit::Require(error.find("local_sdk.json") != std::string::npos, "a refusal that does not name the file");
        return 0;
    }
    fuzzkit::Require(settings.Problem().empty(), "accepted settings the game cannot use");
    fuzzkit::Require(settings.analyticsFile.find('/') == std::string::npos, "an analytics file outside the save folder");
    return 0;
}
