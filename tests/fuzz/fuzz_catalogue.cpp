// The stage catalogue: an accepted catalogue folds every stage index onto one of its stages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/DataAsset.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "fuzz/FuzzKit.h"

// Parses the bytes as a catalogue through StageConfigFile::Check and quietly drops what is
// refused. Lookups on an accepted one are then tried inside the catalogue, at its end and far past
// it, and a broken promise aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AssetCheck problem;
    auto catalogue = ParseDataAsset<StageConfigFile>(
        StageConfigFile::kResourcePath, std::string(reinterpret_cast<const char*>(data), size),
        [](const StageConfigFile& c, const std::string& f) { return StageConfigFile::Check(c, f); }, problem);
    if (!catalogue) return 0;
    // With 5 stages the probes are 1, 2, 5, 6, 12345 and kMaxStageIndex; with a single stage, 2 is
    // already past the end.
    for (int32_t stage : {1, 2, catalogue->Count(), catalogue->Count() + 1, 12345, kMaxStageIndex}) {
        const int32_t at = catalogue->GetLoopIndex(stage);
        fuzzkit::Require(at >= 1 && at <= catalogue->Count(), "a stage index folded outside the catalogue");
        const StageItemConfigData* record = catalogue->GetStageItemData(stage);
        fuzzkit::Require(record != nullptr, "a stage without a record");
        record->GetSplinePath();
        record->GetStagePointPath();
        // Both bounds are strict: from a startTF of 0.25, a finishTF of 1.2 passes, but 0.25 and
        // 1.25 do not.
        fuzzkit::Require(record->finishTF > record->startTF && record->finishTF < record->startTF + 1.0f,
                         "a finish outside one lap of the start");
    }
    return 0;
}
