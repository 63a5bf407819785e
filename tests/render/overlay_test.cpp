// The 2D layer the UI draws with: batching, clips, opacity and text, counted on the CPU and drawn on screen.
#include <gtest/gtest.h>

#include <iterator>

#include "RenderTestKit.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Font.h"

namespace {

using engine::Color;
using engine::QuadBatch;
using engine::Rect;
using engine::TextRun;

std::shared_ptr<engine::Texture2D> Checker() {
    // Top-left red, top-right green, bottom-left blue, bottom-right white: shows which way up a picture lands.
    auto t = std::make_shared<engine::Texture2D>(2, 2, "checker");
    t->SetPixel(0, 0, 255, 0, 0);
    t->SetPixel(1, 0, 0, 255, 0);
    t->SetPixel(0, 1, 0, 0, 255);
    t->SetPixel(1, 1, 255, 255, 255);
    t->linearFilter = false;
    t->MarkChanged();
    return t;
}

TEST(QuadBatch, ConsecutiveQuadsOfOnePictureShareACall) {
    QuadBatch b;
    b.Begin(540, 960);
    auto picture = Checker();
    b.AddRect(Rect{0, 0, 10, 10}, Color(1, 0, 0));
    b.AddText({"开始", {0, 100}, 40.0f});
    b.AddRect(Rect{0, 0, 10, 10}, Color(0, 1, 0));  // plain colour and letters: still the atlas
    b.AddRect(Rect{0, 0, 10, 10}, Color::White(), engine::TextureView::Of(picture));
    b.AddRect(Rect{0, 0, 10, 10}, Color::White(), engine::TextureView::Of(picture));
    b.AddRect(Rect{0, 0, 10, 10}, Color(0, 0, 1));
    ASSERT_EQ(b.batches().size(), 3u);
    EXPECT_EQ(b.batches()[0].vertexCount, 6u * 4u);
    EXPECT_EQ(b.batches()[1].vertexCount, 12u);
    EXPECT_EQ(b.quadCount(), 7);
}

// Sum of a glyph's coverage where the atlas holds it: what a moved or overwritten letter would change.
int CoverageSum(const engine::GlyphAtlas& atlas, const engine::Glyph& g) {
    int sum = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) sum += atlas.CoverageAt(x, y);
    return sum;
}

TEST(GlyphAtlas, GrowsKeepingItsLettersAndReportsOnlyWhatANewLetterChanged) {
    engine::GlyphAtlas atlas(64, 256);
    std::vector<std::pair<engine::Glyph, int>> placed;
    bool grew = false;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 40; ++cp) {  // distinct letters, each new to the atlas
        atlas.BeginFrame();
        const int size = atlas.size();
        const engine::TextureView before = atlas.texture();
        EXPECT_EQ(before.channels, 1);
        EXPECT_EQ(before.dirtyWidth * before.dirtyHeight, 0) << "nothing new since the frame began";
        const engine::Glyph g = atlas.Get(engine::FontStyle::Regular, 40, cp);
        if (atlas.overflowed()) break;
        ASSERT_TRUE(g.visible);
        const engine::TextureView after = atlas.texture();
        if (atlas.size() == size) {
            // Only the new letter's rectangle is to be uploaded, on top of the version before it.
            EXPECT_EQ(after.dirtySince, before.version);
            EXPECT_EQ(after.dirtyX, g.x);
            EXPECT_EQ(after.dirtyY, g.y);
            EXPECT_EQ(after.dirtyWidth, g.width);
            EXPECT_EQ(after.dirtyHeight, g.height);
        } else {
            grew = true;
            EXPECT_EQ(atlas.size(), 2 * size);
            EXPECT_EQ(after.dirtySince, 0u) << "a grown atlas is uploaded whole";
        }
        placed.emplace_back(g, CoverageSum(atlas, g));
        EXPECT_GT(placed.back().second, 0);
        for (const auto& [old, sum] : placed) ASSERT_EQ(CoverageSum(atlas, old), sum) << "a letter moved or was overwritten";
    }
    EXPECT_TRUE(grew);
    EXPECT_LE(atlas.size(), 256);
    // Full at its largest size: it starts over on the next frame.
    for (char32_t cp = 0x4F00; !atlas.overflowed() && cp < 0x4F00 + 400; ++cp) atlas.Get(engine::FontStyle::Regular, 40, cp);
    ASSERT_TRUE(atlas.overflowed());
    atlas.BeginFrame();
    EXPECT_FALSE(atlas.overflowed());
    EXPECT_EQ(atlas.glyphCount(), 0);
}

// The atlas keeps a letter's inked box only, and where it sits in the line-high raster: every inked pixel of
// the raster is in the box at that offset with its coverage, and the box has ink on each of its four edges.
TEST(GlyphAtlas, KeepsEachLettersInkedBoxAndItsPlaceOnTheLine) {
    struct Case {
        engine::FontStyle style;
        int size;
        char32_t cp;
    };
    const Case cases[] = {
        {engine::FontStyle::Bold, 380, U'3'},      // the countdown: most of its line is blank
        {engine::FontStyle::Regular, 40, U'.'},    // ink in one corner of the line
        {engine::FontStyle::Regular, 40, U'g'},    // a descender
        {engine::FontStyle::Regular, 24, 0x91D1},  // a CJK letter, nearly its whole box
        {engine::FontStyle::Regular, 12, U'-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.cp) << std::dec << " at " << c.size);
        engine::GlyphAtlas atlas(256, 2048);
        const engine::Glyph g = atlas.Get(c.style, c.size, c.cp);
        ASSERT_TRUE(g.visible);
        std::string utf8;
        engine::AppendUtf8(utf8, c.cp);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(engine::FontLibrary::Instance().RenderText(utf8, c.style, c.size, rgba, w, h));
        ASSERT_LE(g.left + g.width, w);
        ASSERT_LE(g.top + g.height, h);
        ASSERT_GE(g.left, 0);
        ASSERT_GE(g.top, 0);
        long inkOutside = 0, mismatched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t a = rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3];
                const bool inside = x >= g.left && x < g.left + g.width && y >= g.top && y < g.top + g.height;
                if (!inside) inkOutside += a != 0;
                else mismatched += atlas.CoverageAt(g.x + x - g.left, g.y + y - g.top) != a;
            }
        EXPECT_EQ(inkOutside, 0);
        EXPECT_EQ(mismatched, 0);
        int topInk = 0, bottomInk = 0, leftInk = 0, rightInk = 0;
        for (int x = 0; x < g.width; ++x) {
            topInk += atlas.CoverageAt(g.x + x, g.y) != 0;
            bottomInk += atlas.CoverageAt(g.x + x, g.y + g.height - 1) != 0;
        }
        for (int y = 0; y < g.height; ++y) {
            leftInk += atlas.CoverageAt(g.x, g.y + y) != 0;
            rightInk += atlas.CoverageAt(g.x + g.width - 1, g.y + y) != 0;
        }
        EXPECT_GT(topInk * bottomInk * leftInk * rightInk, 0) << "a blank edge kept";
    }
}

// Letters of many sizes, mixed as a session asks for them (a big countdown digit among small labels), fill
// most of the atlas before it runs full: a short letter does not take a row as tall as a big one.
TEST(GlyphAtlas, LettersOfMixedSizesFillMostOfItBeforeItRunsFull) {
    engine::GlyphAtlas atlas(256, 1024);
    const int sizes[] = {120, 24, 24, 36, 24, 64, 24, 36, 90, 24, 48, 24};
    long area = 0;
    char32_t cp = 0x4E00;
    for (int i = 0; !atlas.overflowed() && i < 4000; ++i, ++cp) {
        const engine::Glyph& g = atlas.Get(engine::FontStyle::Regular, sizes[i % std::size(sizes)], cp);
        if (g.visible) area += static_cast<long>(g.width) * g.height;
    }
    ASSERT_TRUE(atlas.overflowed());
    EXPECT_EQ(atlas.size(), 1024);
    EXPECT_GT(static_cast<double>(area) / (1024.0 * 1024.0), 0.75);
}

TEST(QuadBatch, ClipsIntersectAndOpacitiesMultiply) {
    QuadBatch b;
    b.Begin(540, 960);
    b.PushClip(Rect{0, 0, 100, 100});
    b.PushClip(Rect{50, 50, 100, 100});
    b.PushOpacity(0.5f);
    b.PushOpacity(0.5f);
    b.AddRect(Rect{0, 0, 10, 10}, Color(1, 1, 1, 0.8f));
    const engine::OverlayVertex& v = b.vertices().front();
    EXPECT_EQ(v.clip, engine::Vector4(50, 50, 100, 100));
    EXPECT_FLOAT_EQ(v.color.a, 0.2f);
    b.PopOpacity();
    b.PopClip();
    b.AddRect(Rect{0, 0, 10, 10}, Color(1, 1, 1, 1));
    EXPECT_EQ(b.vertices().back().clip, engine::Vector4(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(b.vertices().back().color.a, 0.5f);

    // Clips that do not meet, an invisible colour and no opacity draw nothing.
    b.PushClip(Rect{500, 500, 10, 10});
    b.AddRect(Rect{0, 0, 10, 10}, Color::White());
    b.PopClip();
    b.AddRect(Rect{0, 0, 10, 10}, Color(1, 1, 1, 0));
    b.PushOpacity(0.0f);
    b.AddRect(Rect{0, 0, 10, 10}, Color::White());
    EXPECT_EQ(b.quadCount(), 2);
}

TEST(QuadBatch, TextAdvancesLikeTheFontMeasuresAndScalesWithItsMatrix) {
    QuadBatch b;
    b.Begin(540, 960);
    const char* text = "等级12 满级";
    float advance = b.AddText({text, {0, 0}, 30.0f});
    EXPECT_NEAR(advance, engine::FontLibrary::Instance().MeasureWidth(text, engine::FontStyle::Regular, 30), 1e-3f);
    EXPECT_GT(b.quadCount(), 5);  // the space has no picture
    // Under a canvas scaled by a half, the same run is rasterised at 15 px and placed in canvas units.
    TextRun scaled{text, {0, 0}, 30.0f};
    scaled.localToScreen = glm::scale(engine::Matrix4(1.0f), engine::Vector3(0.5f, 0.5f, 1.0f));
    QuadBatch small;
    small.Begin(540, 960);
    float units = small.AddText(scaled);
    float px = engine::FontLibrary::Instance().MeasureWidth(text, engine::FontStyle::Regular, 15);
    EXPECT_NEAR(units, px * 2.0f, 1e-3f);
    EXPECT_LT(small.vertices()[2].position.x, b.vertices()[2].position.x);
}

class OverlayOnScreen : public rendertest::RenderedFixture {};

TEST_F(OverlayOnScreen, QuadsClipsOpacityPicturesAndChineseText) {
    engine::Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
    cam->backgroundColor = Color(0, 0, 0);
    auto checker = Checker();
    engine::RenderWorld::Get().AddOverlay(0, [&](QuadBatch& b) {
        b.AddRect(Rect{20, 800, 200, 100}, Color(1, 0, 0));
        // A mask over the left half of this one.
        b.PushClip(Rect{300, 800, 100, 100});
        b.AddRect(Rect{300, 800, 200, 100}, Color(0, 1, 0));
        b.PopClip();
        b.PushOpacity(0.5f);
        b.AddRect(Rect{20, 650, 200, 100}, Color::White());
        b.PopOpacity();
        b.AddRect(Rect{300, 600, 200, 200}, Color::White(), engine::TextureView::Of(checker));
        b.AddText({"开始游戏 Tap and Hold", {20, 400}, 48.0f, engine::FontStyle::Bold, Color(1, 0.9f, 0.2f)});
    });
    Step();
    engine::RgbaImage image = Capture("overlay_ui.png");
    struct Probe {
        const char* what;
        int x, y;  // screen pixels, origin bottom left
        Color expected;
    };
    const Probe probes[] = {
        {"red rectangle", 120, 850, Color(1, 0, 0)},
        {"masked part shown", 350, 850, Color(0, 1, 0)},
        {"masked part hidden", 450, 850, Color(0, 0, 0)},
        {"half opacity", 120, 700, Color(0.5f, 0.5f, 0.5f)},
        {"picture top left", 350, 750, Color(1, 0, 0)},
        {"picture top right", 450, 750, Color(0, 1, 0)},
        {"picture bottom left", 350, 650, Color(0, 0, 1)},
        {"picture bottom right", 450, 650, Color(1, 1, 1)},
        {"outside", 270, 500, Color(0, 0, 0)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(rendertest::Near(image.AtScreen(p.x, p.y), p.expected, 0.02f));
    }
    // Letters: yellow pixels inside the line box, none just above it.
    auto yellow = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Color c = image.AtScreen(x, y);
                if (c.r > 0.8f && c.g > 0.7f && c.b < 0.4f) ++n;
            }
        return n;
    };
    EXPECT_GT(yellow(20, 330, 520, 400), 1500);
    EXPECT_EQ(yellow(20, 405, 520, 450), 0);
    EXPECT_EQ(window->renderer().stats().overlayBatches, 3);
}

}  // namespace
