// The balancing rules of the tuning asset and the remote table, with the refusals of both loaders.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "data/GameConfigData.h"
#include "data/test_log_match.h"
#include "testkit/EngineFixture.h"

namespace {

// Checks the balancing formulas and the checks of both assets against one hand-made tuning and a
// five-row remote table. The fixture binds the table to the config as a shared object, so a test
// that empties it changes what the config reads, while the refusal tests break a copy for each
// case. Rewards and rival speed fall back to the last row when a level has no row; upgrade prices
// do not. Refusals are compared by file, field and value or message, and loader and lookup errors
// through the captured log.
GameGLDRemoteData_Item Row(int level, int cash1, int cash2, int rest, int rivalMax, int cash, int speed, int brake) {
    GameGLDRemoteData_Item r;
    r.Level = level;
    r.Cash1st = cash1;
    r.Cash2nd = cash2;
    r.CashRest = rest;
    r.RivalSpeedMin = rivalMax - 5;
    r.RivalSpeedMax = rivalMax;
    r.Cash = cash;
    r.Speed = speed;
    r.Brake = brake;
    return r;
}

class TuningTest : public testkit::EngineFixture {
protected:
    // The third number of each profile is the gain per level above 1 and the fourth is maxLevel.
    // Speed level 9 therefore has the factor 1 + 0.0125 x 8 = 1.1.
    TuningTest() {
        config.profileSpeed = {0, 0.0f, 0.0125f, 4};
        config.profileBreak = {0, 0.0f, 0.02f, 3};
        config.profileGold = {0, 0.0f, 0.1f, 4};
        config.playerMoveValue.speedStepRange = {1.0f, 1.1f};
        config.playerMoveValue.breakMulRange = {4.5f, 6.5f};
        config.playerMoveValue.breakDistance = 15.0f;
        config.playerMoveValue.speedBase = 12.0f;
        // Out of Level order on purpose: the fallback takes the last row in list order (Level 3), not the
        // highest Level; and Level 2 appears twice.
        table->datas = {Row(1, 100, 60, 30, 90, 10, 20, 30), Row(2, 120, 70, 35, 95, 11, 21, 31),
                        Row(5, 500, 300, 150, 130, 0, 0, 0), Row(2, 999, 999, 999, 200, 99, 99, 99),
                        Row(3, 90, 50, 25, 110, 12, 22, 32)};
        // The config keeps reading this same table object, so rows changed after the binding count
        // at once.
        config.BindRemoteData(table);
    }

    GameConfigData config;
    std::shared_ptr<GameGLDRemoteData> table = std::make_shared<GameGLDRemoteData>();
};

TEST_F(TuningTest, RowLookupTakesTheFirstMatchAndNothingOtherwise) {
    // Ends the test here on a null row, since the next line dereferences it.
    ASSERT_NE(config.GetGLDItemData(2), nullptr);
    EXPECT_EQ(config.GetGLDItemData(2)->Cash1st, 120);
    EXPECT_EQ(config.GetGLDItemData(4), nullptr);
    EXPECT_EQ(config.GetGLDItemData(0), nullptr);
}

TEST_F(TuningTest, MissionReward) {
    // The reward is the cash for the place times 1 + 0.1 x (income - 1), cut to a whole number.
    // Stage 5 at income 3 gives 500 x 1.2 = 600; stage 4 has no row, so place 2 pays the 50 of the
    // last row.
    struct Case {
        const char* name;
        int stage, place, income, expected;
    } cases[] = {
        {"first place, income 1 pays the base exactly", 1, 1, 1, 100},
        {"second place", 1, 2, 1, 60},
        {"third place takes CashRest", 1, 3, 1, 30},
        {"fourth place takes CashRest too", 1, 4, 1, 30},
        {"place 0 counts as another place", 2, 0, 1, 35},
        {"duplicate Level: the first row wins", 2, 1, 1, 120},
        {"beyond the table: the last row in list order", 40, 1, 1, 90},
        {"missing level inside the range falls back too", 4, 2, 1, 50},
        {"income level 3 adds 20%", 5, 1, 3, 600},
        // 0.1f x 3 + 1 is 1.29999995f in single precision: 1.3 x 90 falls just short of 117.
        {"a product just short of a whole number truncates", 3, 1, 4, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config.GetMissionReward(c.stage, c.place, c.income), c.expected);
    }
}

TEST_F(TuningTest, LevelupCostPerKindWithoutFallback) {
    // The price comes from the row of the given level: Speed, Brake and Cash of the Level 3 row
    // are 22, 32 and 12.
    EXPECT_EQ(config.GetLevelupCost(UserProfileType::Accel, 3), 22);
    EXPECT_EQ(config.GetLevelupCost(UserProfileType::Break, 3), 32);
    EXPECT_EQ(config.GetLevelupCost(UserProfileType::Income, 3), 12);
    EXPECT_EQ(config.GetLevelupCost(UserProfileType::Accel, 40), 0) << "no row: the level costs nothing";
    // Level 1 does have a row, so this 0 comes from the unknown kind and not from a missing price.
    EXPECT_EQ(config.GetLevelupCost(static_cast<UserProfileType>(7), 1), 0);
}

TEST_F(TuningTest, RewardRateIsTheLevelFactor) {
    EXPECT_FLOAT_EQ(config.GetRewardRate(UserProfileType::Accel, 1), 1.0f);
    EXPECT_FLOAT_EQ(config.GetRewardRate(UserProfileType::Accel, 9), 1.1f);
    EXPECT_FLOAT_EQ(config.GetRewardRate(UserProfileType::Break, 3), 1.04f);
    EXPECT_FLOAT_EQ(config.GetRewardRate(UserProfileType::Income, 4), 1.3f);
    EXPECT_EQ(config.GetProfileConfigVale(static_cast<UserProfileType>(3)), nullptr);
    // An unknown kind yields the neutral factor 1, so a value multiplied by it stays as it was,
    // and the error is logged.
    EXPECT_FLOAT_EQ(config.GetRewardRate(static_cast<UserProfileType>(3), 5), 1.0f);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "no upgrade of kind 3"));
}

TEST_F(TuningTest, PlayerSpeedAndBrakingDistance) {
    EXPECT_FLOAT_EQ(config.GetMoveSpeed(1), 12.0f);
    // Level 41 is far above maxLevel 4 and still counts in full: 1 + 0.0125 x 40 = 1.5. The
    // formula does not clamp the level.
    EXPECT_FLOAT_EQ(config.GetMoveSpeed(41), 12.0f * 1.5f);
    EXPECT_FLOAT_EQ(config.GetBreakDistance(1), 15.0f);
    // Braking turns the gain round, as a better brake needs less road: 15 x (1 - 0.58) = 6.3.
    EXPECT_FLOAT_EQ(config.GetBreakDistance(30), 15.0f * (1.0f - 0.02f * 29.0f));
}

TEST_F(TuningTest, RivalSpeedFromThePercentWithTheLastRowBeyondTheTable) {
    // The percent is RivalSpeedMax, 90 for stage 1; the minimum of 85 would give 0.85. Stage 99
    // has no row and takes the 110 of the last one.
    EXPECT_FLOAT_EQ(config.GetAIMoveSpeed(1), 12.0f * 0.9f);
    EXPECT_FLOAT_EQ(config.GetAIMoveSpeed(5), 12.0f * 1.3f);
    EXPECT_FLOAT_EQ(config.GetAIMoveSpeed(99), 12.0f * 1.1f);
}

TEST_F(TuningTest, RivalBrakeLevelDrawsFiveLevelsThatCycleEveryFiveStages) {
    // From stage 2 on the lowest level is 1 + (stage - 2) % 5 and the highest is 4 above it: stage
    // 11 gives 5 to 9, and stage 12 starts over at 1 to 5. Stages 0 and 1 get level 1.
    struct Case {
        int stage, low, high;
    } cases[] = {{1, 1, 1}, {0, 1, 1}, {2, 1, 5}, {3, 2, 6}, {6, 5, 9}, {7, 1, 5}, {11, 5, 9}, {12, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        std::set<int> seen;
        // If the five levels are equally likely, the chance that 400 draws miss a given one is 0.8
        // to the power 400, so the draw can be tested by its full range.
        for (int i = 0; i < 400; ++i) seen.insert(config.GetAIBrakeLevel(c.stage));
        EXPECT_EQ(*seen.begin(), c.low);
        EXPECT_EQ(*seen.rbegin(), c.high);
        // With the ends already checked, the count shows that no level between them is left out.
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1);
    }
}

TEST_F(TuningTest, EmptyTableFallsBackToNothingWithAnError) {
    table->datas.clear();
    EXPECT_EQ(config.GetMissionReward(1, 1, 1), 0);
    // Without a row the rival gets the plain base speed, as if the percent were 100.
    EXPECT_FLOAT_EQ(config.GetAIMoveSpeed(1), 12.0f);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "the remote table has no rows"));
}

// Each broken tuning value with the field and value the refusal must name.
TEST_F(TuningTest, CheckRefusesWhatTheSpeedModelCannotUse) {
    struct Case {
        const char* name;
        void (*breakIt)(GameConfigData&);
        const char* field;
        const char* value;
    } cases[] = {
        {"speed maxLevel 0", [](GameConfigData& c) { c.profileSpeed.maxLevel = 0; }, "profileSpeed.maxLevel", "0"},
        {"brake maxLevel negative", [](GameConfigData& c) { c.profileBreak.maxLevel = -2; }, "profileBreak.maxLevel", "-2"},
        {"income maxLevel 0", [](GameConfigData& c) { c.profileGold.maxLevel = 0; }, "profileGold.maxLevel", "0"},
        {"braking distance reaches 0 below the cap",
         [](GameConfigData& c) {
             // The distance factor is 1 - 0.05 x (level - 1), which reaches 0 at level 21, below
             // this cap of 30.
             c.profileBreak.maxLevel = 30;
             c.profileBreak.gainRate = 0.05f;
         },
         "profileBreak.gainRate", "0.05"},
        {"rivals brake at level 9 even when the cap is lower",
         [](GameConfigData& c) {
             // Level 3 itself would pass with 1 - 0.2 x 2 = 0.6, but level 6 gives 0. The check
             // has to run up to level 9, the highest that rivals draw.
             c.profileBreak.maxLevel = 3;
             c.profileBreak.gainRate = 0.2f;
         },
         "profileBreak.gainRate", "0.2"},
        {"no braking distance", [](GameConfigData& c) { c.playerMoveValue.breakDistance = 0.0f; }, "playerMoveValue.breakDistance", "0"},
        {"no top speed", [](GameConfigData& c) { c.playerMoveValue.speedBase = -1.0f; }, "playerMoveValue.speedBase", "-1"},
        {"no speed step", [](GameConfigData& c) { c.playerMoveValue.speedStepRange.y = 0.0f; }, "playerMoveValue.speedStepRange.y", "0"},
        {"top speed turns negative", [](GameConfigData& c) { c.profileSpeed.gainRate = -0.5f; }, "profileSpeed.gainRate", "-0.5"},
    };
    // The unbroken tuning must pass first; otherwise a refusal below could come from something
    // other than the value its case breaks.
    EXPECT_FALSE(GameConfigData::Check(config).has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the broken values from adding up.
        GameConfigData broken = config;
        c.breakIt(broken);
        AssetCheck problem = GameConfigData::Check(broken);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->file, "config/GameConfigData");
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->value, c.value);
    }
}

TEST_F(TuningTest, BrakingDistanceCheckNamesTheFirstBadLevel) {
    config.profileBreak.maxLevel = 30;
    config.profileBreak.gainRate = 0.05f;
    AssetCheck problem = GameConfigData::Check(config);
    ASSERT_TRUE(problem.has_value());
    // Levels 21 to 30 all fail here; the message must name the lowest of them.
    EXPECT_NE(problem->message.find("brake level 21"), std::string::npos) << problem->Text();
}

TEST_F(TuningTest, RemoteTableCheck) {
    // maxLevel 4, 3 and 4: prices are needed for levels 1..3, 1..2 and 1..3.
    EXPECT_FALSE(CheckRemoteTable(*table, config).has_value());

    // The index in a field name is the position in the list, not the Level: datas[1] is the first
    // Level 2 row. Its duplicate at datas[3] has a Brake price, but lookups take the first match.
    // The Level 5 row may have zero prices because it lies above the levels that need one.
    struct Case {
        const char* name;
        void (*breakIt)(GameGLDRemoteData&);
        const char* field;
        const char* inMessage;
    } cases[] = {
        {"empty table", [](GameGLDRemoteData& t) { t.datas.clear(); }, "datas", "no rows"},
        {"price row missing below maxLevel", [](GameGLDRemoteData& t) { t.datas.pop_back(); }, "datas", "no row with Level 3"},
        {"free level below maxLevel", [](GameGLDRemoteData& t) { t.datas[1].Brake = 0; }, "datas[1].Brake", "Brake price of level 2 -> 3"},
        {"rival without speed", [](GameGLDRemoteData& t) { t.datas[2].RivalSpeedMax = 0; }, "datas[2].RivalSpeedMax", "rival"},
        {"negative reward", [](GameGLDRemoteData& t) { t.datas[0].CashRest = -1; }, "datas[0].CashRest", "0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is copied by value, so the one bound to the config stays whole for the next
        // case.
        GameGLDRemoteData broken = *table;
        c.breakIt(broken);
        AssetCheck problem = CheckRemoteTable(broken, config);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->file, "GLD/GoogleConfigs/GameGLDRemoteData");
        EXPECT_EQ(problem->field, c.field);
        EXPECT_NE(problem->Text().find(c.inMessage), std::string::npos) << problem->Text();
    }
}

TEST_F(TuningTest, LoadRefusesAMissingAsset) {
    // Points the loader at a folder without assets, so that Load has to return null and log the
    // asset's name.
    engine.resources().SetAssetRoot("/nonexistent-gallop-assets");
    EXPECT_EQ(GameConfigData::Load(), nullptr);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "config/GameConfigData"));
}

TEST_F(TuningTest, ShippedTuningLoads) {
    std::shared_ptr<GameConfigData> shipped = GameConfigData::Load();
    ASSERT_NE(shipped, nullptr);
    EXPECT_GE(shipped->profileSpeed.maxLevel, 30);
    // With a positive gain rate the braking distance is shortest at the cap, so a positive value
    // there covers the lower levels too.
    EXPECT_GT(shipped->GetBreakDistance(shipped->profileBreak.maxLevel), 0.0f);
}

}  // namespace
