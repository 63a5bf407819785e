// The local ads SDK's overlays as a player sees them: a rewarded ad counting down over the game.
#include <gtest/gtest.h>

#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/UiInspector.h"
#include "render/RenderTestKit.h"

namespace {

class SdkOverlayRenderTest : public rendertest::RenderedFixture {};

TEST_F(SdkOverlayRenderTest, ARewardedAdCoversTheGame) {
    engine::RegisterGeneratedSprites();
    std::string error;
    std::string folder = rendertest::OutputDir() + "/sdk_save";
    // With a load delay of zero the ad can become ready within the 0.1 s simulated below. A failed
    // install ends the test here, before the SDK is fetched and used.
    ASSERT_TRUE(engine::InstallLocalPublisherSdk(engine, folder, {{"--sdk-load-delay", "0"}}, error)) << error;
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    sdk.SetUp();
    Simulate(0.1);
    ASSERT_TRUE(sdk.IsRewardedAdReady());
    // The game behind: a lit box the ad must hide.
    engine::Camera* cam = MakeCamera({0, 2, -6}, {0, 0, 0});
    // The box spans -1 to 1 on each axis, so its face towards the camera at z = -6 lies at z = -1,
    // and the pixel check below samples that face's centre.
    Place(engine::CreateBox({2, 2, 2}), Mat(engine::Color(0.9f, 0.2f, 0.2f)), {0, 0, 0});
    int completions = 0;
    bool reward = false;
    ASSERT_TRUE(sdk.ShowRewardedAd("MultipleCash", [&](bool earned) {
        // Counts each call whatever `earned` says, so a zero later rules out an unrewarded ending
        // as well as a rewarded one.
        ++completions;
        reward = earned;
    }));
    Simulate(1.0);
    engine::RgbaImage image = Capture("sdk_rewarded_ad.png");
    EXPECT_GT(rendertest::DistinctColors(image), 20) << "a labelled overlay, not a flat fill";
    engine::Color overBox = rendertest::PixelAt(image, *cam, {0, 0, -1});
    EXPECT_FALSE(rendertest::Near(overBox, engine::Color(0.9f, 0.2f, 0.2f), 0.25f)) << "the ad covers the game";
    EXPECT_EQ(completions, 0) << "still counting down";
    EXPECT_NE(engine::FindUiObject("SdkRewardedAd"), nullptr);
}

}  // namespace
