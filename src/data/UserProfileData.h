// The saved player profile (key "UserProfileData"): upgrade levels, the furthest stage reached, completed
// unlock groups and the gold wallet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/GameEvent.h"

class GameConfigData;

// Bounds that keep every sum and product on saved values inside int32 and float.
inline constexpr int32_t kMaxGold = 1'000'000'000;         // gold a wallet can hold
inline constexpr int32_t kMaxUpgradeLevel = 1000;          // any upgrade, whatever the tuning says
inline constexpr int32_t kMaxStageIndex = 1'000'000;       // furthest stage a profile can reach

class UserGoldData {
public:
    int32_t gold = 0;  // never below 0 nor above kMaxGold
    // Raised after every change made through AddGold; not stored.
    GameEvent<> OnGoldChanged;

    template <class V>
    void Reflect(V& v) {
        v("gold", gold);
    }

    // gold = gold + amount limited to 0..kMaxGold; then OnGoldChanged. Writes nothing.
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

    // The stored profile, or a first-launch profile when the key is absent. Every readable field is kept; one
    // that cannot be read or is out of range takes its first-launch value or is clamped (levels 1..
    // kMaxUpgradeLevel, maxLevel 1..kMaxStageIndex, gold 0..kMaxGold), with "UserProfileData Load  " and the
    // field logged and the stored text kept under "UserProfileData.unreadable" (see SavedRecord.h).
    static std::shared_ptr<UserProfileData> Load();
    // The same, with the upgrade levels also clamped to the tuning's maxLevel of each upgrade.
    static std::shared_ptr<UserProfileData> Load(const GameConfigData& config);
    // Writes the JSON text under "UserProfileData" and flushes the store to disk.
    void Save();
    // The wallet's AddGold, then Save.
    void AddGold(int32_t amount);
    int32_t gold() const { return goldData.gold; }

    // Why a read profile cannot be played (a level or stage below 1, negative gold), or empty.
    static std::string Problem(const UserProfileData& profile);
    // Brings every value into its legal range, adding one problem text per value changed.
    void Settle(const GameConfigData* config, std::vector<std::string>& problems);
};
