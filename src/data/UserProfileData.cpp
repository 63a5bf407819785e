#include "data/UserProfileData.h"

#include <algorithm>
#include <limits>

#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

void UserGoldData::AddGold(int32_t amount) {
    const int64_t sum = static_cast<int64_t>(gold) + amount;
    gold = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
    if (OnGoldChanged.HasSubscribers()) OnGoldChanged.Raise();
}

std::string UserProfileData::Problem(const UserProfileData& p) {
    auto below = [](const char* field, int32_t value, int32_t min) {
        return std::string("\"") + field + "\": " + std::to_string(value) + " is below " + std::to_string(min);
    };
    if (p.speedLevel < 1) return below("speedLevel", p.speedLevel, 1);
    if (p.breakLevel < 1) return below("breakLevel", p.breakLevel, 1);
    if (p.goldLevel < 1) return below("goldLevel", p.goldLevel, 1);
    if (p.maxLevel < 1) return below("maxLevel", p.maxLevel, 1);
    if (p.goldData.gold < 0) return below("goldData.gold", p.goldData.gold, 0);
    return {};
}

std::shared_ptr<UserProfileData> UserProfileData::Load() {
    auto profile = std::make_shared<UserProfileData>();
    if (!engine::PlayerPrefs::HasKey(kSaveKey)) return profile;
    const std::string text = engine::PlayerPrefs::GetString(kSaveKey);
    UserProfileData read;
    engine::JsonResult result = engine::FromJson(text, read);
    std::string problem = result ? Problem(read) : result.error;
    if (!problem.empty()) {
        engine::Log::Error("UserProfileData Load  " + problem);
        return profile;
    }
    *profile = std::move(read);
    return profile;
}

void UserProfileData::Save() {
    engine::PlayerPrefs::SetString(kSaveKey, engine::ToJson(*this));
    engine::PlayerPrefs::Save();
}

void UserProfileData::AddGold(int32_t amount) {
    goldData.AddGold(amount);
    Save();
}
