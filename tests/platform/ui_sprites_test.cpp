// Generated pictures and image fills: shapes land where they are drawn, icons come from the icon font, and
// fill amounts show the right share of an image.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/Image.h"
#include "platform/ui/PixelCanvas.h"
#include "platform/ui/Sprite.h"
#include "testkit/EngineFixture.h"
#include "testkit/SpriteChecks.h"

using namespace engine;

namespace {

TEST(PixelCanvasTest, ShapesCoverTheirInsideWithSmoothEdges) {
    PixelCanvas c(64, 64);
    // The corner's arc has its centre at (16, 16). Pixel (0, 0) is about 22 away, beyond the
    // radius of 16, so it stays empty.
    c.FillRoundedRect({0, 0, 64, 64}, 16, Color::White());
    EXPECT_FLOAT_EQ(c.At(32, 32).a, 1.0f);
    EXPECT_FLOAT_EQ(c.At(0, 0).a, 0.0f) << "the rounded corner is cut away";
    EXPECT_FLOAT_EQ(c.At(32, 0).a, 1.0f) << "the straight edge is not";
    // Somewhere on the corner's arc a pixel is partly covered.
    bool soft = false;
    // Walks the diagonal out of the corner. The arc crosses it at about 16 - 16 * 0.707 = 4.7, so
    // a pixel near there should be partly covered; the exact one is left open.
    for (int i = 0; i < 16; ++i) {
        float a = c.At(i, i).a;
        soft = soft || (a > 0.05f && a < 0.95f);
    }
    EXPECT_TRUE(soft);

    PixelCanvas ring(64, 64);
    // Only the band near radius 30 is painted. The middle stays empty, while pixel (32, 3) has its
    // centre about 28.5 away and lies in the band.
    ring.StrokeCircle({32, 32}, 30, 4, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(ring.At(32, 32).a, 0.0f);
    EXPECT_GT(ring.At(32, 3).a, 0.9f);
    EXPECT_FLOAT_EQ(ring.At(32, 3).r, 1.0f);

    PixelCanvas blend(4, 4);
    // Half-transparent red over opaque blue gives 0.5 of each colour, and the alpha stays at 0.5 +
    // 1 * 0.5 = 1.
    blend.Clear(Color(0, 0, 1, 1));
    blend.FillRoundedRect({0, 0, 4, 4}, 0, Color(1, 0, 0, 0.5f));
    Color mixed = blend.At(1, 1);
    EXPECT_NEAR(mixed.r, 0.5f, 0.01f);
    EXPECT_NEAR(mixed.b, 0.5f, 0.01f);
    EXPECT_NEAR(mixed.a, 1.0f, 0.01f);
}

// A symmetric picture drawn by its half or quarter and mirrored has every byte of the picture drawn whole:
// the soft shadow's eight passes, a raised button's gradient face, and odd sizes whose middle line is shared.
TEST(PixelCanvasTest, ASymmetricPictureDrawnByHalvesMatchesItDrawnWhole) {
    struct Case {
        const char* what;
        int w, h;
        // Says about which axes the picture is symmetric. The flags must match what draw paints,
        // because the mirrored side is never compared with anything but the whole drawing.
        bool mirrorX, mirrorY;
        std::function<void(PixelCanvas&)> draw;
    };
    const Case cases[] = {
        {"soft shadow", 128, 128, true, true,
         [](PixelCanvas& c) {
             // Each pass is 2 units further in on every side with a radius 2 smaller, from 44 down
             // to 30, all around the same centre. The layers add up: eight of alpha 0.07 give
             // about 1 - 0.93^8 = 0.44 in the middle.
             for (int i = 0; i < 8; ++i) {
                 const float inset = static_cast<float>(i) * 2.0f;
                 c.FillRoundedRect({inset, inset, 128 - 2 * inset, 128 - 2 * inset}, 44 - inset, Color(0, 0, 0, 0.07f));
             }
         }},
        {"button face", 128, 128, true, false,
         [](PixelCanvas& c) {
             // All three shapes are centred on x = 64 (4 + 120 / 2, 8 + 112 / 2), but they sit at
             // different heights and the gradient runs from top to bottom, so only the left and
             // right halves match.
             c.FillRoundedRect({4, 12, 120, 112}, 36, Hex("#2A7D27"));
             c.FillRoundedRectGradient({4, 4, 120, 108}, 36, Hex("#7BE05A"), Hex("#3FB33A"));
             c.StrokeRoundedRect({8, 8, 112, 100}, 32, 3, Color(1, 1, 1, 0.35f));
         }},
        {"odd-sized ring on a disc", 9, 7, true, true,
         [](PixelCanvas& c) {
             // The centre of a 9 by 7 picture falls inside column 4 and row 3. These belong to
             // both halves and must be neither painted twice nor skipped.
             c.FillCircle({4.5f, 3.5f}, 3, Color(0.2f, 0.4f, 0.6f, 0.8f));
             c.StrokeCircle({4.5f, 3.5f}, 3.4f, 1, Color(1, 1, 1, 0.5f));
         }},
    };
    for (const Case& k : cases) {
        PixelCanvas whole(k.w, k.h), mirrored(k.w, k.h);
        k.draw(whole);
        // The same function draws both pictures, so any difference comes from the mirroring alone.
        mirrored.DrawSymmetric(k.mirrorX, k.mirrorY, k.draw);
        // Compares exactly, with no tolerance: even a rounding difference between the two halves
        // fails.
        EXPECT_EQ(mirrored.pixels(), whole.pixels()) << k.what;
        // Two blank pictures would be equal too, so some paint is required at the centre or the
        // right edge.
        EXPECT_GT(whole.At(k.w / 2, k.h / 2).a + whole.At(k.w - 1, k.h / 2).a, 0.0f) << k.what << " draws something";
    }
}

TEST(GeneratedSpritesTest, EveryPictureIsRegisteredByNameAndNotBlank) {
    RegisterGeneratedSprites();
    testkit::ExpectDrawnSprites({"white", "circle", "panel", "btn_plain", "btn_round", "bar_fill", "icon_gear",
                                 "icon_map", "icon_home", "icon_sound_on", "icon_sound_off", "icon_vibrate_on",
                                 "icon_vibrate_off", "icon_trophy", "icon_play"});
    EXPECT_GT(GetSprite("btn_plain")->border.x, 0.0f) << "buttons stretch by nine slices";
}

// Looks in the shared registry, so the test also relies on nothing else in the same process having
// registered these names.
TEST(GeneratedSpritesTest, TheEngineDrawsNoneOfTheGamesOwnPictures) {
    RegisterGeneratedSprites();
    for (const char* name : {"coin", "btn_green", "cup_1", "lock", "hand"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SpriteRegistry::Instance().Has(name));
    }
}

TEST(GeneratedSpritesTest, ADrawnPictureIsDrawnOnceWhenFirstAskedFor) {
    int draws = 0;
    // Captures the counter by reference, so each run of the drawing shows up in it, whoever
    // triggers it.
    AddDrawnSprite("test_drawn_once", 16, 8, Vector4(2.0f), [&draws](PixelCanvas& c) {
        ++draws;
        c.Clear(Color::White());
    });
    EXPECT_EQ(draws, 0) << "registering draws nothing";
    EXPECT_TRUE(SpriteRegistry::Instance().Has("test_drawn_once"));
    // The first request runs the drawing. The second must return the same object and leave the
    // counter at 1.
    SpritePtr first = GetSprite("test_drawn_once");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetSprite("test_drawn_once"), first);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(first->width, 16);
    EXPECT_EQ(first->height, 8);
    EXPECT_FLOAT_EQ(first->border.x, 2.0f);
    // (15, 7) is the last pixel of a 16 by 8 picture, so the drawing got the registered size in
    // the right order.
    EXPECT_FLOAT_EQ(first->PixelAt(15, 7).a, 1.0f);
}

TEST(GeneratedSpritesTest, AnUnknownNameIsAnErrorAndNull) {
    // The capture has to exist before the lookup, or the error would be logged unseen.
    LogCapture log;
    EXPECT_FALSE(GetSprite("no_such_picture"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sprite not found: no_such_picture"));
}

class ImageFillTest : public testkit::EngineFixture {};

TEST_F(ImageFillTest, FillAmountShowsTheRightShare) {
    GameObject* go = GameObject::Create("img");
    Image* img = go->AddComponent<Image>();
    img->type = ImageType::Filled;
    struct Case {
        const char* name;
        FillMethod method;
        // The side the fill starts from, whose meaning depends on the method: 0 is left and 1
        // right for horizontal, 0 bottom and 1 top for vertical, and for radial 0 is bottom and 2
        // top.
        int origin;
        bool clockwise;
        float amount;
        // The point asked about, from 0 to 1 across the image with the second value rising
        // upwards. Filled to 0.5 from the bottom, a point at 0.6 is outside; from the top it is
        // inside.
        Vector2 uv;
        bool covered;
    } cases[] = {
        {"horizontal from the left, inside", FillMethod::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, true},
        {"horizontal from the left, past it", FillMethod::Horizontal, 0, true, 0.3f, {0.4f, 0.5f}, false},
        {"horizontal from the right", FillMethod::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, true},
        {"vertical from the bottom", FillMethod::Vertical, 0, true, 0.5f, {0.5f, 0.6f}, false},
        {"vertical from the top", FillMethod::Vertical, 1, true, 0.5f, {0.5f, 0.6f}, true},
        {"radial from the top, clockwise: right side first", FillMethod::Radial360, 2, true, 0.25f, {0.8f, 0.8f}, true},
        {"radial from the top, clockwise: left side later", FillMethod::Radial360, 2, true, 0.25f, {0.2f, 0.8f}, false},
        {"radial from the top, anticlockwise", FillMethod::Radial360, 2, false, 0.25f, {0.2f, 0.8f}, true},
        {"radial from the bottom, three quarters", FillMethod::Radial360, 0, true, 0.75f, {0.9f, 0.45f}, false},
        {"radial from the bottom, three quarters, left", FillMethod::Radial360, 0, true, 0.75f, {0.1f, 0.45f}, true},
        {"amounts above one are full", FillMethod::Horizontal, 0, true, 7.0f, {0.99f, 0.5f}, true},
        {"negative amounts are empty", FillMethod::Horizontal, 0, true, -1.0f, {0.01f, 0.5f}, false},
    };
    // For the radial rows, three quarters clockwise from the bottom pass left, top and end at the
    // right, at height 0.5. The point (0.9, 0.45) is just below that end and uncovered, while
    // (0.1, 0.45) is reached near the end of the first quarter. One image serves all rows, so each
    // row sets all four fill fields.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        EXPECT_EQ(img->FillCovers(c.uv), c.covered);
    }
    // NaN fails every comparison, so an ordinary clamp to 0..1 can let it through; fill() has to
    // turn it into an empty image.
    img->fillAmount = std::nanf("");
    EXPECT_EQ(img->fill(), 0.0f);
    // A simple image ignores the fill settings: it covers its far corner although the amount is
    // still NaN.
    img->type = ImageType::Simple;
    EXPECT_TRUE(img->FillCovers({0.99f, 0.99f}));
}

}  // namespace
