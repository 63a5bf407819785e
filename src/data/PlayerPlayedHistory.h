// The saved race history (key "PlayerPlayedHistory"): the best finishing place of every stage won, in the
// order of the first wins, with a lookup by stage id.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class StageItemHistory {
public:
    std::string id;        // the stage index in decimal
    int64_t time = 0;      // brake-line crossing of that best race: 100 ns intervals since 1601-01-01 UTC
    float distance = 0.0f; // distance travelled along the track when the race was settled
    int32_t winIndex = 0;  // best finishing place, one-based

    template <class V>
    void Reflect(V& v) {
        v("id", id);
        v("time", time);
        v("distance", distance);
        v("winIndex", winIndex);
    }
};

class PlayerPlayedHistory {
public:
    static constexpr const char* kSaveKey = "PlayerPlayedHistory";
    // Places beyond any race's field of racers.
    static constexpr int32_t kMaxWinIndex = 1000;

    std::vector<StageItemHistory> histories;

    template <class V>
    void Reflect(V& v) {
        v("histories", histories);
    }

    // The history of the running game, loaded on first access. Readable entries are kept; an unreadable
    // field, or an entry without an id or a place in 1..kMaxWinIndex, is logged as "PlayerPlayedHistory Load  "
    // with its key path, and the stored text is kept under "PlayerPlayedHistory.unreadable".
    static PlayerPlayedHistory& Instance();

    // The entry of a stage id, or null. The pointer stays valid until the next Save that adds an entry.
    const StageItemHistory* GetHistory(const std::string& id) const;

    // Records a won race: a new stage is appended, a better (lower) place replaces the stored one, anything
    // else changes and writes nothing. Writes the history without flushing the store.
    void Save(const StageItemHistory& record);
    // The same for a race record with id, time, distance and winIndex fields.
    template <class Record>
    void SaveRecord(const Record& record) {
        Save(StageItemHistory{record.id, record.time, record.distance, record.winIndex});
    }

    // Rebuilds the lookup from `histories`; a later entry with the same id replaces an earlier one.
    void RebuildLookup();

private:
    std::map<std::string, size_t> dict;  // id -> position in histories; not stored
};
