#include "data/StageMapSaveData.h"

#include <string>
#include <vector>

#include "data/SavedRecord.h"
#include "data/UserProfileData.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

StageMapSaveData StageMapSaveData::Load() {
    StageMapSaveData data;
    LoadSavedRecord(kSaveKey, data, [](StageMapSaveData& read, std::vector<std::string>& problems) {
        // Pages and stages both count up from the stage index, so the stage bound covers them all.
        ClampSavedField("showIndex", read.showIndex, 0, kMaxStageIndex, problems);
        ClampSavedField("preIndex", read.preIndex, 0, kMaxStageIndex, problems);
        ClampSavedField("stageIndex", read.stageIndex, 0, kMaxStageIndex, problems);
    });
    return data;
}

void StageMapSaveData::Save() const { engine::PlayerPrefs::SetString(kSaveKey, engine::ToJson(*this)); }
