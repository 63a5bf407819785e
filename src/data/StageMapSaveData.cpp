#include "data/StageMapSaveData.h"

#include <string>

#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

StageMapSaveData StageMapSaveData::Load() {
    StageMapSaveData data;
    if (!engine::PlayerPrefs::HasKey(kSaveKey)) return data;
    StageMapSaveData read;
    engine::JsonResult result = engine::FromJson(engine::PlayerPrefs::GetString(kSaveKey), read);
    if (!result) {
        engine::Log::Error("StageMapSaveData Load  " + result.error);
        return data;
    }
    return read;
}

void StageMapSaveData::Save() const { engine::PlayerPrefs::SetString(kSaveKey, engine::ToJson(*this)); }
