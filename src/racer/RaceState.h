// What a racer needs to know about the race it runs in, kept in the racer layer so racers never reach up
// into the race controller: the controller fills it when a race is set up and started; tests fill it by
// hand. One per running engine. What the stage also needs (the laid-out stage, the player's racer, the
// jump tutorial switch) lives only in the stage layer's StageRaceContext; the accessors here read it.
#pragma once

#include <cstdint>

#include "data/StageConfigFile.h"
#include "platform/scene/Object.h"

class AvatarScript;
class GameConfigData;
class StageItemControl;

namespace engine {
class RectTransform;
}

struct RaceState {
    // 2024-01-01 00:00:00 UTC as a file time: the clock of runs that were not given the wall clock.
    static constexpr int64_t kDefaultFileTimeEpoch = 133485408000000000LL;
    static constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;

    // The countdown has ended; racers move from now on.
    bool isStart = false;
    // Gate of the player's footfall haptics.
    bool canVib = true;
    // The tuning asset the speed model derives from; owned by the game state for the whole process.
    const GameConfigData* config = nullptr;

    // The play page's progress bar marks; racers place their pointers between them.
    engine::Ref<engine::RectTransform> rtProgressStart;
    engine::Ref<engine::RectTransform> rtProgressBreak;
    engine::Ref<engine::RectTransform> rtProgressFinish;

    // File time at real time 0 of the engine. The game sets it from the device clock at start-up; headless
    // runs keep the default, so a replayed race stamps the same times.
    int64_t fileTimeEpoch = kDefaultFileTimeEpoch;

    // The laid-out stage (the stage layer's context).
    StageItemControl* CurrentStage() const;
    // The play mode of the laid-out stage's record; Normal without a stage.
    PlayModeType PlayMode() const;
    // The player's racer (the stage layer's context holds its object).
    AvatarScript* Player() const;
    // Now as a file time: the epoch plus the engine's real time. Every stamp is later than the one before,
    // so racers that cross a line within one frame still rank in the order they crossed.
    int64_t NowFileTime();

    static RaceState& Get();

private:
    int64_t m_lastFileTime = 0;
};
