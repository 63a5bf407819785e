// The saved stage-map cursor (key "StageMapSaveData"): which map page and which highlighted stage have
// already been revealed.
#pragma once

#include <cstdint>

class StageMapSaveData {
public:
    static constexpr const char* kSaveKey = "StageMapSaveData";

    int32_t showIndex = 0;   // highest map page whose arrival has been revealed
    int32_t preIndex = 0;    // showIndex before the latest reveal; written, never read
    int32_t stageIndex = 0;  // stage whose forced highlight was shown last

    template <class V>
    void Reflect(V& v) {
        v("showIndex", showIndex);
        v("preIndex", preIndex);
        v("stageIndex", stageIndex);
    }

    // The stored cursor, or zeros when the key is absent. Readable fields are kept and each one that is not
    // (or lies outside 0..kMaxStageIndex) is logged as "StageMapSaveData Load  " with its key path; the
    // stored text is kept under "StageMapSaveData.unreadable" (see SavedRecord.h).
    static StageMapSaveData Load();
    // Writes the JSON text under "StageMapSaveData" without flushing the store.
    void Save() const;
};
