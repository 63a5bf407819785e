/*
 * Keeps the player's saved progress and gold within their limits while loading, changing and
 * storing them. Both Load overloads go through LoadProfile, which hands the values read to Settle
 * for clamping. Gold changes pass through UserGoldData::AddGold, which limits the amount and tells
 * subscribers, before the profile is written.
 */
#include "data/UserProfileData.h"

#include <algorithm>
#include <limits>

#include "data/GameConfigData.h"
#include "data/SavedRecord.h"
#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

void UserGoldData::AddGold(int32_t amount) {
    // Added in 64 bits because the sum can pass int32 before it is clamped. A negative amount
    // spends gold and stops at 0.
    const int64_t sum = static_cast<int64_t>(gold) + amount;
    gold = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxGold));
    if (OnGoldChanged.HasSubscribers()) OnGoldChanged.Raise();
}

// Reports the first failing field and tests lower bounds only; upper limits are applied by Settle.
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

void UserProfileData::Settle(const GameConfigData* config, std::vector<std::string>& problems) {
    const auto top = [&](UserProfileType kind) {
        const ProfileConfigValue* value = config ? config->GetProfileConfigVale(kind) : nullptr;
        // The tuned cap is itself held to 1..kMaxUpgradeLevel, so the range given to
        // ClampSavedField cannot turn upside down. Without tuning, or without an entry for the
        // upgrade, the general limit applies.
        return value ? std::clamp(value->maxLevel, 1, kMaxUpgradeLevel) : kMaxUpgradeLevel;
    };
    ClampSavedField("speedLevel", speedLevel, 1, top(UserProfileType::Accel), problems);
    ClampSavedField("breakLevel", breakLevel, 1, top(UserProfileType::Break), problems);
    ClampSavedField("goldLevel", goldLevel, 1, top(UserProfileType::Income), problems);
    ClampSavedField("currentLevel", currentLevel, 1, kMaxStageIndex, problems);
    ClampSavedField("maxLevel", maxLevel, 1, kMaxStageIndex, problems);
    ClampSavedField("goldData.gold", goldData.gold, 0, kMaxGold, problems);
}

namespace {

std::shared_ptr<UserProfileData> LoadProfile(const GameConfigData* config) {
    auto profile = std::make_shared<UserProfileData>();
    LoadSavedRecord(UserProfileData::kSaveKey, *profile,
                    [&](UserProfileData& read, std::vector<std::string>& problems) { read.Settle(config, problems); });
    return profile;
}

}  // namespace

std::shared_ptr<UserProfileData> UserProfileData::Load() { return LoadProfile(nullptr); }

std::shared_ptr<UserProfileData> UserProfileData::Load(const GameConfigData& config) { return LoadProfile(&config); }

void UserProfileData::Save() {
    engine::PlayerPrefs::SetString(kSaveKey, engine::ToJson(*this));
    engine::PlayerPrefs::Save();
}

// Subscribers of OnGoldChanged run before the new amount is saved.
void UserProfileData::AddGold(int32_t amount) {
    goldData.AddGold(amount);
    Save();
}
