/*
 * Holds the running game's race history and keeps its stored text in step with it. The first
 * access through Instance reads the stored list, drops entries that fail the bounds and builds the
 * id lookup; later accesses return the same object. Save changes the list in memory, keeps the
 * lookup matching it, then writes the whole list back as JSON.
 */
#include "data/PlayerPlayedHistory.h"

#include <memory>

#include "core/EngineLocal.h"
#include "data/SavedRecord.h"
#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

namespace {

struct HistoryHolder {
    std::unique_ptr<PlayerPlayedHistory> history;
};

}  // namespace

PlayerPlayedHistory& PlayerPlayedHistory::Instance() {
    HistoryHolder* holder = engine::EngineLocal<HistoryHolder>();
    if (!holder) engine::Engine::Current();  // stops with a clear message when no engine runs
    // The pointer doubles as the "already loaded" mark. With no stored text the load leaves `read`
    // empty, so the game starts with an empty history.
    if (!holder->history) {
        holder->history = std::make_unique<PlayerPlayedHistory>();
        PlayerPlayedHistory read;
        LoadSavedRecord(kSaveKey, read, [](PlayerPlayedHistory& h, std::vector<std::string>& problems) {
            // A stored place is always 1 or more (only wins are recorded); an entry without one shows nothing
            // true, so it goes, and is kept in the backup text.
            std::vector<StageItemHistory> kept;
            for (size_t i = 0; i < h.histories.size(); ++i) {
                const StageItemHistory& e = h.histories[i];
                if (e.winIndex >= 1 && e.winIndex <= kMaxWinIndex && !e.id.empty()) {
                    kept.push_back(e);
                } else {
                    problems.push_back("\"histories[" + std::to_string(i) + "]\": the entry of stage \"" + e.id +
                                       "\" with place " + std::to_string(e.winIndex) + " is left out");
                }
            }
            h.histories = std::move(kept);
        });
        holder->history->histories = std::move(read.histories);
        holder->history->RebuildLookup();
    }
    return *holder->history;
}

void PlayerPlayedHistory::RebuildLookup() {
    dict.clear();
    for (size_t i = 0; i < histories.size(); ++i) dict[histories[i].id] = i;
}

const StageItemHistory* PlayerPlayedHistory::GetHistory(const std::string& id) const {
    auto it = dict.find(id);
    return it == dict.end() ? nullptr : &histories[it->second];
}

void PlayerPlayedHistory::Save(const StageItemHistory& record) {
    StageItemHistory* found = nullptr;
    for (auto& entry : histories) {
        if (entry.id == record.id) {
            found = &entry;
            break;
        }
    }
    if (found) {
        // Lower is better: with place 2 stored, a 2 or 3 returns here without a write, while a 1
        // goes on to replace time, distance and place together. The entry keeps its position, so
        // `dict` needs no update.
        if (record.winIndex >= found->winIndex) return;
        found->time = record.time;
        found->distance = record.distance;
        found->winIndex = record.winIndex;
    } else {
        histories.push_back(record);
        // Positions are zero-based, so the new entry sits at size - 1. Entries are appended and
        // not inserted, which keeps the older positions in `dict` valid.
        dict[record.id] = histories.size() - 1;
    }
    engine::PlayerPrefs::SetString(kSaveKey, engine::ToJson(*this));
}
