// The saved player profile (key "UserProfileData"): upgrade levels, the furthest stage reached, completed
// unlock groups and the gold wallet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/GameEvent.h"

class UserGoldData {
public:
    int32_t gold = 0;  // never below 0
    // Raised after every change made through AddGold; not stored.
    GameEvent<> OnGoldChanged;

    template <class V>
    void Reflect(V& v) {
        v("gold", gold);
    }

    // gold = max(0, gold + amount), saturating at the int32 range; then OnGoldChanged. Writes nothing.
    void AddGold(int32_t amount);
};

class UserProfileData {
public:
    static constexpr const char* kSaveKey = "UserProfileData";

    int32_t speedLevel = 1;
    int32_t breakLevel = 1;
    int32_t goldLevel = 1;
    int32_t currentLevel = 1;  // stored, never read by a rule
    int32_t maxLevel = 1;      // furthest stage index reached
    std::vector<std::string> unlockList;
    UserGoldData goldData;

    template <class V>
    void Reflect(V& v) {
        v("speedLevel", speedLevel);
        v("breakLevel", breakLevel);
        v("goldLevel", goldLevel);
        v("currentLevel", currentLevel);
        v("maxLevel", maxLevel);
        v("unlockList", unlockList);
        v("goldData", goldData);
    }

    // The stored profile, or a first-launch profile when the key is absent or its text cannot be used (then
    // "UserProfileData Load  " and the reason are logged; the bad text stays until the next Save).
    static std::shared_ptr<UserProfileData> Load();
    // Writes the JSON text under "UserProfileData" and flushes the store to disk.
    void Save();
    // The wallet's AddGold, then Save.
    void AddGold(int32_t amount);
    int32_t gold() const { return goldData.gold; }

    // Why a read profile cannot be played (a level or stage below 1, negative gold), or empty.
    static std::string Problem(const UserProfileData& profile);
};
