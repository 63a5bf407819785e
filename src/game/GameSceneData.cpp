/*
 * Advances the stage: with maxLevel 9, stage 3 leads to 9; without a profile, simply to 4.
 */
#include "game/GameSceneData.h"

#include "game/GameMainControl.h"

void GameSceneData::AddStageIndex() {
    UserProfileData* profile = GameMainControl::Instance().ProfileData();
    stageIndex += 1;
    if (!profile) return;
    if (profile->maxLevel < stageIndex) {
        profile->maxLevel = stageIndex;
        profile->Save();
    }
    stageIndex = profile->maxLevel;
}
