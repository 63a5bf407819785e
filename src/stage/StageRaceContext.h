// What the stage needs to know about the race that runs on it, without reaching up into the game layer:
// the race controller fills it (current stage, the player's racer, the jump tutorial switch, the
// catalogue); tests fill it by hand. One per running engine.
#pragma once

#include <memory>

#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

class StageItemControl;
class StageConfigFile;

struct StageRaceContext {
    engine::Ref<StageItemControl> currentStage;
    engine::Ref<engine::GameObject> player;  // the player's racer
    bool guideEnableJump = false;            // the player's jump tutorial is on
    const StageConfigFile* catalogue = nullptr;
    // The obstacle offset of the tuning asset: how far before an obstacle its jump hint stands.
    float obstacleOffset = 0.0f;

    // The running engine's context (made on first use).
    static StageRaceContext& Get();
};
