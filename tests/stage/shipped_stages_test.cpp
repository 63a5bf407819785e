// Every stage the game ships lays out on its track.
#include <gtest/gtest.h>

#include "data/StageConfigFile.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"
#include "stage/StageLayoutCheck.h"
#include "testkit/EngineFixture.h"

namespace {

class ShippedStagesTest : public testkit::EngineFixture {};

TEST_F(ShippedStagesTest, EveryCatalogueStageLaysOut) {
    auto text = engine.resources().LoadText(StageConfigFile::kResourcePath);
    ASSERT_TRUE(text);
    StageConfigFile catalogue;
    ASSERT_TRUE(engine::FromJson(*text, catalogue));
    for (int i = 1; i <= catalogue.Count(); ++i) {
        AssetCheck problem = StageLayoutCheck::CheckStage(GALLOP_SOURCE_ASSETS, catalogue, i);
        EXPECT_FALSE(problem) << problem->Text();
    }
}

}  // namespace
