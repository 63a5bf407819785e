// Where the racers of a stage line up: the player alone on bonus stages and the tutorial, two rivals either
// side of it before stage 8, three from there on with the player off-centre. Lanes are offsets from the
// track's centre line.
#pragma once

#include <vector>

#include "data/StageConfigFile.h"

struct StartLanes {
    float player = 0.0f;
    std::vector<float> rivals;

    static StartLanes For(const StageItemConfigData& stage, int stageIndex);
};
