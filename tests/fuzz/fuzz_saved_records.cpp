// The three saved records read from whatever text sits under their keys: every load keeps values within
// their bounds, and what it would save reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/PlayerPlayedHistory.h"
#include "data/StageMapSaveData.h"
#include "data/UserProfileData.h"
#include "fuzz/FuzzKit.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetStderrEnabled(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Engine e;  // a fresh store and a fresh history each time
    for (const char* key : {UserProfileData::kSaveKey, StageMapSaveData::kSaveKey, PlayerPlayedHistory::kSaveKey})
        engine::PlayerPrefs::SetString(key, text);

    auto profile = UserProfileData::Load();
    for (int32_t level : {profile->speedLevel, profile->breakLevel, profile->goldLevel})
        fuzzkit::Require(level >= 1 && level <= kMaxUpgradeLevel, "upgrade level out of bounds");
    fuzzkit::Require(profile->maxLevel >= 1 && profile->maxLevel <= kMaxStageIndex, "maxLevel out of bounds");
    fuzzkit::Require(profile->gold() >= 0 && profile->gold() <= kMaxGold, "gold out of bounds");
    profile->AddGold(kMaxGold);
    fuzzkit::Require(profile->gold() == kMaxGold, "a full wallet does not stop at its bound");
    const std::string saved = engine::ToJson(*profile);
    auto again = UserProfileData::Load();
    fuzzkit::Require(engine::ToJson(*again) == saved, "a saved profile does not read back the same");

    StageMapSaveData cursor = StageMapSaveData::Load();
    for (int32_t v : {cursor.showIndex, cursor.preIndex, cursor.stageIndex})
        fuzzkit::Require(v >= 0 && v <= kMaxStageIndex, "map cursor out of bounds");

    PlayerPlayedHistory& history = PlayerPlayedHistory::Instance();
    for (const StageItemHistory& entry : history.histories) {
        fuzzkit::Require(entry.winIndex >= 1, "a history entry without a place");
        fuzzkit::Require(history.GetHistory(entry.id) != nullptr, "a history entry missing from the lookup");
    }
    // Whatever was stored is still in the store, under its own key or its backup.
    fuzzkit::Require(engine::PlayerPrefs::HasKey("UserProfileData") , "the profile key vanished");
    return 0;
}
