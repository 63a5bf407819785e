// The race's analytics: mission started, failed and completed on the current stage, and upgrades bought.
// Remembers across launches the highest stage a race was started on, to tell a first attempt from a retry.
#pragma once

#include <cstdint>
#include <string>

class StageItemControl;

class GameEventLog {
public:
    static constexpr const char* SaveKey = "GameEventLog_PlayLevel";
    // Analytics services the upgrade event goes to.
    static constexpr int64_t analyticsTarget = 4;

    int32_t playedLevel = 0;
    int32_t currentLevel = 0;
    std::string missionStartedType;
    std::string missionType;

    // Called each time a stage is selected and laid out.
    void Load(const StageItemControl& stage);
    void SendMissionStarted();
    void SendMissionFailed();
    void SendMissionCompleted(int32_t coinsGained);
    static void SendUpgradeHorse(const std::string& type, int32_t level, int32_t cost);
};
