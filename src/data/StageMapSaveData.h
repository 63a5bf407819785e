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

    // The stored cursor, or zeros when the key is absent or unreadable (then "StageMapSaveData Load  " and
    // the reason are logged; the bad text stays until the next Save).
    static StageMapSaveData Load();
    // Writes the JSON text under "StageMapSaveData" without flushing the store.
    void Save() const;
};
