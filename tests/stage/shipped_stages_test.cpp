// Every stage the game ships lays out on its track.
#include <gtest/gtest.h>

#include "data/StageConfigFile.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"
#include "stage/StageLayoutCheck.h"
#include "testkit/EngineFixture.h"

namespace {

// Runs StageLayoutCheck::CheckStage from both sides: over the whole shipped catalogue, where no
// stage may report a problem, and over small made-up catalogues that must be refused. An
// AssetCheck that tests true carries a problem, so the first test expects false and the second
// true. The shipped half needs the fixture's engine to load the catalogue text, while the refusal
// half builds its records in memory.
class ShippedStagesTest : public testkit::EngineFixture {};

TEST_F(ShippedStagesTest, EveryCatalogueStageLaysOut) {
    auto text = engine.resources().LoadText(StageConfigFile::kResourcePath);
    ASSERT_TRUE(text);
    StageConfigFile catalogue;
    ASSERT_TRUE(engine::FromJson(*text, catalogue));
    // Stage numbers start at 1, so the last one equals Count().
    for (int i = 1; i <= catalogue.Count(); ++i) {
        AssetCheck problem = StageLayoutCheck::CheckStage(GALLOP_SOURCE_ASSETS, catalogue, i);
        // The message is evaluated only on failure, so an empty result is never dereferenced;
        // EXPECT lets the remaining stages still be checked.
        EXPECT_FALSE(problem) << problem->Text();
    }
}

}  // namespace

namespace {

// The check refuses the stages a player could not race.
TEST(StageLayoutCheckTest, RefusesUnraceableStages) {
    engine::Log::SetStderrEnabled(false);
    struct Case {
        const char* name;
        float startTF, finishTF;
        const char* obstacle;
        const char* spline;
        const char* expected;  // part of the problem text
    };
    const Case cases[] = {
        {"finish in a bend", 0.05f, 0.75f, "", "", "does not lie on a straight"},
        {"boxes behind the start", 0.40f, 0.55f, "Obstacle/Obstacle_A_01", "", "a box stands at race distance"},
        {"brake line before the start", 0.49f, 0.50f, "", "", "lies before the start"},
        {"missing track", 0.05f, 0.5f, "", "Spline/Nowhere", "no template at this path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageConfigFile catalogue;
        StageItemConfigData r;
        r.name = "Probe";
        r.stageType = StageType::StageA;
        r.startTF = c.startTF;
        r.finishTF = c.finishTF;
        r.obstacle = c.obstacle;
        r.spline = c.spline;
        // Tests the first character, so any non-empty obstacle path selects Jump_All.
        r.playMode = *c.obstacle ? PlayModeType::Jump_All : PlayModeType::Normal;
        catalogue.levels = {r, r};
        catalogue.levels[1].stageType = StageType::StageB;
        AssetCheck problem = StageLayoutCheck::CheckStage(GALLOP_SOURCE_ASSETS, catalogue, 1);
        ASSERT_TRUE(problem);
        // Matching the text catches a stage refused for the wrong reason.
        EXPECT_NE(problem->Text().find(c.expected), std::string::npos) << problem->Text();
    }
    engine::Log::SetStderrEnabled(true);
}

}  // namespace
