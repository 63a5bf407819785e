// Where a stage's racers line up.
#include <gtest/gtest.h>

#include <vector>

#include "racer/StartLanes.h"

namespace {

// Compares the lanes chosen for a stage with a table: a Jump_Player stage is ridden alone at any
// index tried, otherwise the index decides.
TEST(StartLanesTest, AloneOnBonusStagesAndTheTutorialThenTwoRivalsThenThree) {
    struct Case {
        const char* name;
        int index;
        PlayModeType mode;
        float player;
        std::vector<float> rivals;
    };
    // Indexes 7 and 8 sit on either side of the change from two rivals to three. With four racers
    // the lanes lie 2.4 apart, from -3.6 to 3.6, and the player moves from the middle to 1.2.
    const Case cases[] = {
        {"tutorial", 1, PlayModeType::Normal, 0.0f, {}},
        {"second stage", 2, PlayModeType::Normal, 0.0f, {-2.5f, 2.5f}},
        {"last stage with two rivals", 7, PlayModeType::Normal, 0.0f, {-2.5f, 2.5f}},
        {"first stage with three", 8, PlayModeType::Normal, 1.2f, {-3.6f, -1.2f, 3.6f}},
        {"jumps for all", 9, PlayModeType::Jump_All, 1.2f, {-3.6f, -1.2f, 3.6f}},
        {"bonus jump stage", 12, PlayModeType::Jump_Player, 0.0f, {}},
        {"early bonus stage", 6, PlayModeType::Jump_Player, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageItemConfigData stage;
        stage.playMode = c.mode;
        StartLanes lanes = StartLanes::For(stage, c.index);
        EXPECT_FLOAT_EQ(lanes.player, c.player);
        EXPECT_EQ(lanes.rivals, c.rivals);
    }
}

}  // namespace
