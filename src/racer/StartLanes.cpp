/*
 * Chooses start lanes by testing play mode and tutorial first, so a jump stage numbered 8 still
 * has no rivals.
 */
#include "racer/StartLanes.h"

StartLanes StartLanes::For(const StageItemConfigData& stage, int stageIndex) {
    StartLanes lanes;
    if (stage.playMode == PlayModeType::Jump_Player || stageIndex == 1) return lanes;
    if (stageIndex < 8) {
        lanes.rivals = {-2.5f, 2.5f};
    } else {
        lanes.player = 1.2f;
        lanes.rivals = {-3.6f, -1.2f, 3.6f};
    }
    return lanes;
}
