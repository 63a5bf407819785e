#include "data/PlayerPlayedHistory.h"

#include <memory>

#include "core/EngineLocal.h"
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
    if (!holder->history) {
        holder->history = std::make_unique<PlayerPlayedHistory>();
        if (engine::PlayerPrefs::HasKey(kSaveKey)) {
            PlayerPlayedHistory read;
            engine::JsonResult result = engine::FromJson(engine::PlayerPrefs::GetString(kSaveKey), read);
            if (result) {
                holder->history->histories = std::move(read.histories);
            } else {
                engine::Log::Error("PlayerPlayedHistory Load  " + result.error);
            }
        }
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
        if (record.winIndex >= found->winIndex) return;
        found->time = record.time;
        found->distance = record.distance;
        found->winIndex = record.winIndex;
    } else {
        histories.push_back(record);
        dict[record.id] = histories.size() - 1;
    }
    engine::PlayerPrefs::SetString(kSaveKey, engine::ToJson(*this));
}
