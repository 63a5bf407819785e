// The stage catalogue: folding unbounded stage indexes into its loop, default resource paths and the
// refusals of its loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/StageConfigFile.h"
#include "data/test_log_match.h"
#include "testkit/EngineFixture.h"

namespace {

// Builds small stage catalogues in memory and checks how they number stages, choose resource paths
// and refuse bad data; the last tests also load the shipped catalogue. Stages and Join describe a
// catalogue as runs of one type, and Catalogue turns that list into stages that are valid by
// default. Derby stages get a spline here because Check refuses them without one, and the start
// lies before the finish. Stage numbers and positions count from 1, while the levels vector counts
// from 0.
StageConfigFile Catalogue(const std::vector<StageType>& types) {
    StageConfigFile c;
    for (size_t i = 0; i < types.size(); ++i) {
        StageItemConfigData s;
        s.name = "S" + std::to_string(i + 1);
        s.environment = "Environment/Env_Test";
        s.stageType = types[i];
        if (s.stageType == StageType::Derby) s.spline = "Spline/Derby_Spline";
        s.startTF = 0.05f;
        s.finishTF = 0.6f;
        c.levels.push_back(s);
    }
    return c;
}

std::vector<StageType> Stages(StageType t, int n) { return std::vector<StageType>(static_cast<size_t>(n), t); }

// Runs are appended in the order given, and that order matters: both the loop start and Check
// depend on which types follow one another.
std::vector<StageType> Join(std::vector<std::vector<StageType>> runs) {
    std::vector<StageType> out;
    for (auto& r : runs) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// The opening StageA run is played once. Past stage 20 the position is 4 + (stage - 4) % 17, so
// stage 21 gives 4, stage 37 gives 4 + 16 = 20, and stage 38 starts again at 4.
TEST(StageCatalogueTest, FoldingSkipsTheOpeningStageARun) {
    // N = 20 with the loop starting at position 4.
    StageConfigFile c = Catalogue(Join({Stages(StageType::StageA, 3), Stages(StageType::StageB, 17)}));
    struct Case {
        int stage, position;
    } cases[] = {{1, 1}, {3, 3}, {20, 20}, {21, 4}, {37, 20}, {38, 4}, {1000, 4 + (1000 - 4) % 17}};
    for (const Case& k : cases) {
        SCOPED_TRACE("stage " + std::to_string(k.stage));
        EXPECT_EQ(c.GetLoopIndex(k.stage), k.position);
    }
    // Stage 21 folds to position 4, which is index 3 in the vector.
    EXPECT_EQ(c.GetStageItemData(21), &c.levels[3]);
}

// Only a StageA run at the very start is skipped. Here StageA comes last, so all six positions
// repeat: stage 7 is position 1 and stage 12 is position 6.
TEST(StageCatalogueTest, ACatalogueThatOpensWithAnotherTypeLoopsOverEveryStage) {
    StageConfigFile c = Catalogue(Join({Stages(StageType::StageC, 4), Stages(StageType::StageA, 2)}));
    EXPECT_EQ(c.LoopStart(), 1);
    EXPECT_EQ(c.GetLoopIndex(7), 1);
    EXPECT_EQ(c.GetLoopIndex(12), 6);
}

// With no other type there is no end of the opening run to loop from. Position 10 is used instead,
// so twelve stages repeat the last three: 13 gives 10, 15 gives 12, and 16 gives 10 again.
TEST(StageCatalogueTest, AnAllStageACatalogueLoopsFromPositionTen) {
    StageConfigFile c = Catalogue(Stages(StageType::StageA, 12));
    EXPECT_EQ(c.GetLoopIndex(13), 10);
    EXPECT_EQ(c.GetLoopIndex(15), 12);
    EXPECT_EQ(c.GetLoopIndex(16), 10);
}

// Reversing adds _Inv to the spline path but leaves the stage point alone. Derby has no default
// spline, and a type outside the enum gives empty paths for both.
TEST(StageCatalogueTest, DefaultSplineAndStagePointPaths) {
    struct Case {
        StageType type;
        bool reverse;
        const char* spline;
        const char* stagePoint;
    } cases[] = {
        {StageType::StageA, false, "Spline/A_Spline", "StagePoint/StagePoint_A"},
        {StageType::StageB, true, "Spline/B_Spline_Inv", "StagePoint/StagePoint_B"},
        {StageType::StageC, true, "Spline/C_Spline_Inv", "StagePoint/StagePoint_C"},
        {StageType::StageD, false, "Spline/D_Spline", "StagePoint/StagePoint_D"},
        {StageType::StageE, true, "Spline/E_Spline_Inv", "StagePoint/StagePoint_E"},
        {StageType::Derby, false, "", "StagePoint/StagePoint_F"},
        {StageType::Derby, true, "", "StagePoint/StagePoint_F"},
        {static_cast<StageType>(9), false, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(StageTypeName(k.type)) + (k.reverse ? " reversed" : ""));
        StageItemConfigData s;
        s.stageType = k.type;
        s.isReverse = k.reverse;
        EXPECT_EQ(s.GetSplinePath(), k.spline);
        EXPECT_EQ(s.GetStagePointPath(), k.stagePoint);
    }
    // Paths written in the stage win over the defaults. The stage is reversed on purpose, to show
    // that no _Inv is added to a named spline.
    StageItemConfigData named;
    named.stageType = StageType::StageC;
    named.isReverse = true;
    named.spline = "Spline/Special";
    named.stagePoint = "StagePoint/Special";
    EXPECT_EQ(named.GetSplinePath(), "Spline/Special");
    EXPECT_EQ(named.GetStagePointPath(), "StagePoint/Special");
}

TEST(StageCatalogueTest, CheckRefusesCataloguesTheMapCannotNumber) {
    // Seven stages: StageA at indexes 0 and 1, StageB at 2 to 4, Derby at 5 and 6. The cases below
    // pick their indexes by this layout, so changing it means changing them.
    const StageConfigFile good = Catalogue(Join({Stages(StageType::StageA, 2), Stages(StageType::StageB, 3), Stages(StageType::Derby, 2)}));
    EXPECT_FALSE(StageConfigFile::Check(good).has_value());

    // Each case makes one change to a good catalogue and names the field and value the report must
    // carry. Values are compared as text, with strings inside quotes.
    struct Case {
        const char* name;
        void (*breakIt)(StageConfigFile&);
        const char* field;
        const char* value;
    } cases[] = {
        {"no stages", [](StageConfigFile& c) { c.levels.clear(); }, "levels", "[]"},
        {"a type comes back after another run", [](StageConfigFile& c) { c.levels[5].stageType = StageType::StageA; },
         "levels[5].stageType", "0"},
        {"a single type",
         [](StageConfigFile& c) {
             // The type changes on all seven stages, so the report points at the whole list and
             // gives its length, not one stage.
             for (auto& s : c.levels) s.stageType = StageType::StageB;
         },
         "levels", "7 stages"},
        {"unknown stage type", [](StageConfigFile& c) { c.levels[6].stageType = static_cast<StageType>(6); }, "levels[6].stageType", "6"},
        {"unknown play mode", [](StageConfigFile& c) { c.levels[0].playMode = static_cast<PlayModeType>(3); }, "levels[0].playMode", "3"},
        {"a Derby stage without its spline", [](StageConfigFile& c) { c.levels[5].spline.clear(); }, "levels[5].spline", "\"\""},
        {"a path leaving the assets folder", [](StageConfigFile& c) { c.levels[1].obstacle = "../secret"; },
         "levels[1].obstacle", "\"../secret\""},
        {"finish before start", [](StageConfigFile& c) { c.levels[2].finishTF = 0.01f; }, "levels[2].finishTF", "0.01"},
        {"unlock group ending before it starts",
         [](StageConfigFile& c) { c.stageUnlockConfigs.push_back({"g", "t", "n", "", 5, 4}); }, "stageUnlockConfigs[0].endLevel", "4"},
        {"unlock group starting at 0",
         [](StageConfigFile& c) { c.stageUnlockConfigs.push_back({"g", "t", "n", "", 0, 4}); }, "stageUnlockConfigs[0].startLevel", "0"},
        {"two groups with one id",
         [](StageConfigFile& c) {
             // The two ranges, 1 to 2 and 3 to 3, are in order and do not overlap, which leaves
             // the shared id as the only thing to refuse.
             c.stageUnlockConfigs.push_back({"g", "t", "n", "", 1, 2});
             c.stageUnlockConfigs.push_back({"g", "t", "n", "", 3, 3});
         },
         "stageUnlockConfigs[1].id", "\"g\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh copy for each case, so one change cannot carry over into the next.
        StageConfigFile broken = good;
        k.breakIt(broken);
        AssetCheck problem = StageConfigFile::Check(broken);
        // Stops here when nothing was refused, since the lines below read through the optional.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->file, "config/LevelConfigFile");
        EXPECT_EQ(problem->field, k.field);
        EXPECT_EQ(problem->value, k.value);
    }
}

class StageCatalogueLoadTest : public testkit::EngineFixture {};

// Stage numbers start at 1, so 0 has no stage. The caller gets a null pointer and an error in the
// log, and has to check for null.
TEST_F(StageCatalogueLoadTest, IndexBelowOneIsAnErrorNotACrash) {
    StageConfigFile c = Catalogue(Join({Stages(StageType::StageA, 2), Stages(StageType::StageB, 2)}));
    EXPECT_EQ(c.GetStageItemData(0), nullptr);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "stage index 0 is out of range"));
}

TEST_F(StageCatalogueLoadTest, ShippedCatalogue) {
    std::shared_ptr<StageConfigFile> c = StageConfigFile::Load();
    ASSERT_NE(c, nullptr);
    // Fatal if it fails, because fixed indexes up to 7 are read right after.
    ASSERT_GE(c->Count(), 45);
    EXPECT_EQ(c->levels[0].stageType, StageType::StageA);
    EXPECT_EQ(c->levels[0].playMode, PlayModeType::Normal) << "stage 1 is the touch tutorial";
    // Index 7 is stage 8, as the vector counts from 0.
    EXPECT_EQ(c->levels[7].playMode, PlayModeType::Normal) << "the third rival joins on stage 8";
    for (const auto& s : c->levels) {
        SCOPED_TRACE(s.name);
        if (s.stageType == StageType::Derby) {
            EXPECT_FALSE(s.spline.empty());
        }
        if (s.playMode != PlayModeType::Normal) {
            EXPECT_FALSE(s.obstacle.empty()) << "jump stages need something to jump";
        }
    }
    EXPECT_GE(c->stageUnlockConfigs.size(), 4u);
    bool singleStageGroup = false;
    // A group may start and end on the same stage. At least one shipped group has to do so, which
    // keeps that case present in real data.
    for (const auto& g : c->stageUnlockConfigs) singleStageGroup = singleStageGroup || g.startLevel == g.endLevel;
    EXPECT_TRUE(singleStageGroup);
}

}  // namespace
