// The stage to lay out when the race scene starts; kept by the game state across scene reloads.
#pragma once

#include <cstdint>

class GameSceneData {
public:
    // One-based and unbounded: set to the furthest stage reached at start-up, changed by stage picks, and
    // advanced after a paid win.
    int32_t stageIndex = 1;

    // After a paid win: the next race is on the frontier, max(maxLevel, stageIndex + 1); a raised maxLevel
    // is saved at once.
    void AddStageIndex();
};
