// Park layouts and slot colours, written into a copy of the shipped assets and checked the way the game
// checks them at start-up; the first byte picks the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/ShippedAssets.h"
#include "fuzz/FuzzKit.h"
#include "platform/resources/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* kFiles[] = {"StagePoint/StageParkColorConfig", "StagePoint/StageParkConfigData_1",
                                   "StagePoint/StageParkConfigData_4", "GLD/GoogleConfigs/GameGLDStageData",
                                   "sdk/local_sdk"};
    const std::string file = kFiles[data[0] % (sizeof kFiles / sizeof kFiles[0])];
    fuzzkit::WriteFile(fuzzkit::ScratchAssets() / (file + ".json"),
                       std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    engine::ResourceStore store;
    store.SetAssetRoot(fuzzkit::ScratchAssets().string());
    if (AssetCheck problem = CheckShippedAssets(store)) {
        fuzzkit::Require(!problem->file.empty() && !problem->message.empty(), "a refusal that names no file or reason");
    }
    fuzzkit::Restore(file);
    return 0;
}
