// The store-rating prompt, asked for once per installation when the player first races on stage 5.
#pragma once

#include <cstdint>

class GameSettingUI {
public:
    static constexpr const char* kRateUsKey = "RATE_US";  // 0 or absent: not shown yet, 1: shown
    static inline int32_t ShowRateUsLevel = 5;

    static bool RateUs();
    static void SetRateUs(bool value);

    // Called at the start of every race scene with the game state's current stage index.
    static void CheckAutoShowRateUsPop(int32_t currentStageIndex);
};
