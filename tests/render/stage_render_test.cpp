// What a player sees of a laid-out stage: the start line down the track, and the park area from above.
#include <gtest/gtest.h>

#include "data/StageConfigFile.h"
#include "platform/json/JsonRecord.h"
#include "render/RenderTestKit.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"

namespace {

class StageRenderTest : public rendertest::RenderedFixture {
protected:
    void SetUp() override {
        RenderedFixture::SetUp();
        StageTemplates::RegisterStagePrefabs(engine.resources());
        auto text = engine.resources().LoadText(StageConfigFile::kResourcePath);
        ASSERT_TRUE(text);
        ASSERT_TRUE(engine::FromJson(*text, catalogue));
        StageRaceContext::Get().catalogue = &catalogue;
    }

    StageItemControl* Lay(int index) {
        StageItemControl* s = StageItemControl::Create(catalogue.GetStageItemData(index), index);
        StageRaceContext::Get().currentStage = s;
        return s;
    }

    StageConfigFile catalogue;
};

TEST_F(StageRenderTest, StartLineDownTheTrack) {
  // Stage 2 races on dirt, stage 3 on turf.
  for (int index : {2, 3}) {
    SCOPED_TRACE(index);
    StageItemControl* s = Lay(index);
    ASSERT_TRUE(s && s->stagePoint && s->stagePoint->startLine);
    engine::Transform& start = s->stagePoint->startLine->transform();
    // Behind and above the start, looking down the track as the race camera will.
    engine::Vector3 eye = start.position() - start.forward() * 9.0f + engine::Vector3(0, 5.0f, 0);
    engine::Camera* cam = MakeCamera(eye, start.position() + start.forward() * 25.0f, 60.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;  // as the race camera does
    Step();
    engine::RgbaImage image = Capture("stage_start_line_" + std::to_string(index) + ".png");
    EXPECT_GT(rendertest::DistinctColors(image), 200) << "a scene, not a flat picture";
    // The start stripe across the track right ahead of the camera is light; the sky fills the top.
    engine::Color stripe = rendertest::PixelAt(image, *cam, start.position());
    EXPECT_GT(stripe.r + stripe.g + stripe.b, 2.2f) << "the white start line";
    // The sky meets the fog at the horizon and deepens to the environment's sky colour overhead.
    const engine::RenderSettings& rs = engine::RenderSettings::Get();
    ASSERT_GT(rs.skyColor.a, 0.0f);
    engine::Vector3 level = start.forward();
    level.y = 0.0f;
    engine::Vector3 horizon = cam->WorldToScreenPoint(eye + glm::normalize(level) * 5000.0f);
    ASSERT_GT(horizon.y, 0.0f);
    ASSERT_LT(horizon.y + 12.0f, static_cast<float>(kHeight));
    engine::Color low = image.AtScreen(kWidth / 2, static_cast<int>(horizon.y) + 6);
    EXPECT_TRUE(rendertest::Near(low, rs.fogColor, 0.12f)) << "fog colour just above the horizon";
    engine::Color top = image.AtScreen(kWidth / 2, kHeight - 5);
    EXPECT_LT(rendertest::ColorDistance(top, rs.skyColor), rendertest::ColorDistance(rs.fogColor, rs.skyColor) * 0.6f)
        << "the sky colour overhead";
    engine::Destroy(&s->gameObject());
    engine::Destroy(&cam->gameObject());
    Step();
  }
}

TEST_F(StageRenderTest, ParkAreaSlotsInTheirColours) {
    StageItemControl* s = Lay(9);
    ASSERT_TRUE(s && s->stagePoint && s->stagePoint->parkArea);
    StageParkArea& park = *s->stagePoint->parkArea;
    ASSERT_GE(park.m_ParkItems.size(), 3u);
    engine::Transform& finish = s->stagePoint->finishLine->transform();
    engine::Vector3 middle = finish.position() - finish.forward() * (park.areaSize / 2);
    engine::Camera* cam = MakeCamera(middle + engine::Vector3(0, 40.0f, 0.01f), middle, 50.0f);
    Step(2);
    engine::RgbaImage image = Capture("stage_park_area.png");
    int matched = 0;
    for (auto& slot : park.m_ParkItems) {
        engine::Color want = slot->SurfaceColor();
        // A quarter of the way across, clear of the label in the middle.
        engine::Vector3 at = slot->transform().position() + slot->transform().right() * 3.0f;
        engine::Color got = rendertest::PixelAt(image, *cam, at);
        // Lit from above, a slot keeps its hue: the brightest channel of the surface stays the brightest.
        auto brightest = [](const engine::Color& c) { return c.r >= c.g && c.r >= c.b ? 0 : (c.g >= c.b ? 1 : 2); };
        if (brightest(got) == brightest(want)) ++matched;
    }
    EXPECT_GE(matched, static_cast<int>(park.m_ParkItems.size()) - 1);
}

}  // namespace
