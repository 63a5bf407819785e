// The tuning asset "config/GameConfigData" and every balancing rule that reads it together with the remote
// table "GameGLDRemoteData": upgrade prices and gains, race rewards, the player's and the rivals' top speed
// and braking distance.
#pragma once

#include <cstdint>
#include <memory>

#include "data/AssetProblem.h"
#include "data/GameGLDTables.h"

// The kind of upgrade.
enum class UserProfileType : int32_t { Accel = 0, Break = 1, Income = 2 };

struct MissionRewardValue {
    int32_t rank1 = 0;  // no rule reads these; rewards come from the remote table
    int32_t rank2 = 0;
    int32_t rank3 = 0;

    template <class V>
    void Reflect(V& v) {
        v("rank1", rank1);
        v("rank2", rank2);
        v("rank3", rank3);
    }
};

struct ProfileConfigValue {
    int32_t costBase = 0;  // no rule reads it; prices come from the remote table
    float costRate = 0.0f; // no rule reads it
    float gainRate = 0.0f; // the level factor is 1 + gainRate x (level - 1)
    int32_t maxLevel = 0;  // highest level; 0 (a missing key) is refused by the check

    template <class V>
    void Reflect(V& v) {
        v("costBase", costBase);
        v("costRate", costRate);
        v("gainRate", gainRate);
        v("maxLevel", maxLevel);
    }
};

struct ConfigVector2 {
    float x = 0.0f;
    float y = 0.0f;

    template <class V>
    void Reflect(V& v) {
        v("x", x);
        v("y", y);
    }
};

struct AvatarMoveValue {
    ConfigVector2 speedStepRange;  // track length per speed unit: x at speed level 1, y from maxLevel + 1 on
    ConfigVector2 breakMulRange;   // coasting slowdown factor: x at brake level 1, y from maxLevel + 1 on
    float breakDistance = 0.0f;    // braking distance from top speed at brake level 1, track units
    float speedBase = 0.0f;        // top speed at speed level 1, speed units

    template <class V>
    void Reflect(V& v) {
        v("speedStepRange", speedStepRange);
        v("breakMulRange", breakMulRange);
        v("breakDistance", breakDistance);
        v("speedBase", speedBase);
    }
};

class GameConfigData {
public:
    static constexpr const char* kResourcePath = "config/GameConfigData";

    MissionRewardValue RewardValue;
    ProfileConfigValue profileSpeed;
    ProfileConfigValue profileBreak;
    ProfileConfigValue profileGold;
    AvatarMoveValue playerMoveValue;
    float ObstacleOffset = 7.0f;  // track units between the jump hint and its obstacle group

    template <class V>
    void Reflect(V& v) {
        v("RewardValue", RewardValue);
        v("profileSpeed", profileSpeed);
        v("profileBreak", profileBreak);
        v("profileGold", profileGold);
        v("playerMoveValue", playerMoveValue);
        v("ObstacleOffset", ObstacleOffset);
    }

    // Loads and checks the tuning asset of the running engine; null (with the problem logged) on refusal.
    static std::shared_ptr<GameConfigData> Load();
    // Refuses what the speed model would divide by or turn negative: a maxLevel below 1, a braking distance
    // that is not positive at some brake level, a non-positive top speed or speed step.
    static AssetCheck Check(const GameConfigData& config, const std::string& file = kResourcePath);

    // The remote table the rules read their rows from (the game state's GLDRemoteData).
    void BindRemoteData(std::shared_ptr<const GameGLDRemoteData> table) { m_RemoteData = std::move(table); }
    const GameGLDRemoteData* RemoteData() const { return m_RemoteData.get(); }

    const GameGLDRemoteData_Item* GetGLDItemData(int32_t level) const;
    int32_t GetLevelupCost(UserProfileType type, int32_t level) const;
    float GetRewardRate(UserProfileType type, int32_t level) const;
    const ProfileConfigValue* GetProfileConfigVale(UserProfileType type) const;
    int32_t GetMissionReward(int32_t stageLevel, int32_t place, int32_t incomeLevel) const;
    float GetMoveSpeed(int32_t level) const;
    float GetBreakDistance(int32_t level) const;
    float GetAIMoveSpeed(int32_t stageLevel) const;
    int32_t GetAIBrakeLevel(int32_t stageLevel) const;

private:
    // The row of `level`, else the last row in list order; null only for an empty table.
    const GameGLDRemoteData_Item* RowOrLast(int32_t level) const;

    std::shared_ptr<const GameGLDRemoteData> m_RemoteData;
};

// The remote table as the game state loads it: "GameGLDRemoteData" from the table loader, refused when it
// has no rows, lacks a price row below an upgrade's maxLevel, or gives a rival no positive top speed.
std::shared_ptr<GameGLDRemoteData> LoadRemoteTable(const GameConfigData& config);
AssetCheck CheckRemoteTable(const GameGLDRemoteData& table, const GameConfigData& config,
                            const std::string& file = "GLD/GoogleConfigs/GameGLDRemoteData");
