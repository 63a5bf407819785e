// The touch tutorial's tip panel on screen: a rounded, see-through backdrop in the upper third with a large
// Chinese tip on it, and nothing there once the tip is gone.
#include <gtest/gtest.h>

#include "RenderTestKit.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/GameGuideUI.h"

namespace {

using engine::Color;

const Color kBackground(0.45f, 0.62f, 0.35f, 1.0f);

class GuideOnScreen : public rendertest::RenderedFixture {};

TEST_F(GuideOnScreen, TheReleaseTipShowsInTheUpperThirdAndGoesAway) {
    engine::Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    cam->backgroundColor = kBackground;
    GameGuideUI* guide = GameGuideUI::Create(nullptr);
    guide->PlayBreak();
    Step();
    engine::RgbaImage image = Capture("guide_tip.png");

    // 540x960 shows the 1080x1920 reference at half size.
    const int centreY = static_cast<int>(GameGuideUI::kPanelCentreY * 0.5f);
    const int halfWidth = static_cast<int>(GameGuideUI::kPanelWidth * 0.25f);
    const int halfHeight = static_cast<int>(guide->m_TipImage->rectTransform()->size().y * 0.25f);
    // The background as drawn, far from the panel.
    const Color bg = image.AtScreen(10, 10);
    ASSERT_TRUE(rendertest::Near(image.AtScreen(530, 950), bg, 0.02f));
    const Color a = GameGuideUI::kBackdropColor;
    const Color backdrop(a.r * a.a + bg.r * (1 - a.a), a.g * a.a + bg.g * (1 - a.a),
                         a.b * a.a + bg.b * (1 - a.a), 1.0f);
    struct Probe {
        const char* what;
        int x, y;
        Color expected;
    };
    const Probe probes[] = {
        {"backdrop, left of the text", 270 - halfWidth + 12, centreY, backdrop},
        {"backdrop, right of the text", 270 + halfWidth - 12, centreY, backdrop},
        {"backdrop, below the text", 270, centreY - halfHeight + 4, backdrop},
        {"the rounded corner left clear", 270 - halfWidth + 1, centreY + halfHeight - 2, bg},
        {"just above the panel", 270, centreY + halfHeight + 3, bg},
        {"the lower two thirds", 270, 300, bg},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(rendertest::Near(image.AtScreen(p.x, p.y), p.expected, 0.04f));
    }
    // The tip's letters: white pixels across the middle of the panel, centred on the screen.
    int white = 0, minX = 540, maxX = 0;
    for (int y = centreY - 30; y <= centreY + 30; ++y)
        for (int x = 270 - halfWidth; x < 270 + halfWidth; ++x) {
            Color c = image.AtScreen(x, y);
            if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) {
                ++white;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    EXPECT_GT(white, 400) << "four large characters";
    EXPECT_NEAR((minX + maxX) / 2.0, 270.0, 6.0);
    EXPECT_GT(maxX - minX, 4 * 30) << "four characters of 36 pixels";

    guide->StopBreak();
    Step();
    engine::RgbaImage after = Capture("guide_tip_gone.png");
    EXPECT_TRUE(rendertest::Near(after.AtScreen(270 - halfWidth + 12, centreY), bg, 0.04f));
    EXPECT_TRUE(rendertest::Near(after.AtScreen(270, centreY), bg, 0.04f));
}

}  // namespace
