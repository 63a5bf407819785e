/*
 * Labels the current stage's race and reports its start, failure and completion to the publisher
 * SDK. Load works out the labels that the three mission events send, so it has to run before them.
 * The static upgrade event uses none of that state.
 */
#include "ads/GameEventLog.h"

#include "data/StageConfigFile.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdk/PublisherSdk.h"
#include "stage/StageItemControl.h"

void GameEventLog::Load(const StageItemControl& stage) {
    currentLevel = stage.m_StageIndex;
    playedLevel = engine::PlayerPrefs::GetInt(SaveKey, 0);
    // With 3 saved, stage 4 is "new"; with 4 saved, stages 4 and 2 are both "retry".
    missionStartedType = playedLevel < currentLevel ? "new" : "retry";
    const StageItemConfigData* record = stage.configData();
    // A stage without a config record counts as "levels".
    missionType = record && record->IsJumpPlayer() ? "bonus" : "levels";
}

void GameEventLog::SendMissionStarted() {
    engine::PublisherSdk::Get().MissionStarted(
        currentLevel, {{"missionType", missionType}, {"missionStartedType", missionStartedType}});
    // Replaying an earlier stage must not lower the saved value. The label stays as Load set it,
    // so this race's later events still say "new".
    if (playedLevel < currentLevel) {
        // Kept even if the game is killed mid-race, so the next launch reports a retry.
        engine::PlayerPrefs::SetInt(SaveKey, currentLevel);
        engine::PlayerPrefs::Save();
    }
}

void GameEventLog::SendMissionFailed() {
    engine::PublisherSdk::Get().MissionFailed(
        {{"missionType", missionType}, {"missionID", currentLevel}, {"missionStartedType", missionStartedType}});
}

void GameEventLog::SendMissionCompleted(int32_t coinsGained) {
    engine::PublisherSdk::Get().MissionComplete({{"missionType", missionType},
                                                 {"missionID", currentLevel},
                                                 {"missionStartedType", missionStartedType},
                                                 {"coinsGained", coinsGained}});
}

void GameEventLog::SendUpgradeHorse(const std::string& type, int32_t level, int32_t cost) {
    engine::PublisherSdk::Get().TrackEvent(analyticsTarget, "upgradeHorse",
                                           {{"upgradeType", type}, {"upgradeLevel", level}, {"upgradeCost", cost}},
                                           false, false);
}
