// Rectangles against the portrait reference on real screens, and how the rectangle and Transform views of a
// UI object stay in step.
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInspector.h"
#include "platform/ui/UiSystem.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

// Checks where anchored rectangles land in screen pixels, and that changes made through the
// Transform and through the rectangle agree. The fixtures create a canvas and place widgets by
// anchors, pivot, size delta and anchored position; tests then compare ScreenRectOf with results
// worked out by hand. One parameterised test repeats a layout on several screen shapes, while the
// others start from 1080 x 1920, where one canvas unit is one pixel. Comparisons allow 0.05 pixel
// for rounding.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 0.05f);
    EXPECT_NEAR(got.y, want.y, 0.05f);
    EXPECT_NEAR(got.width, want.width, 0.05f);
    EXPECT_NEAR(got.height, want.height, 0.05f);
}

class UiFixture : public testkit::EngineFixture {
protected:
    Canvas* MakeCanvas(const char* name = "Canvas") {
        GameObject* go = CreateUIObject(name, nullptr);
        return go->AddComponent<Canvas>();
    }
    // The size is a delta added to the span between the anchors. With equal anchors it is the
    // plain size; with anchors 0 to 1 across a 1080 wide canvas, -100 gives 980. Inside these
    // fixtures this name hides the rectangle type, so the tests write ::engine::Rect for it.
    RectTransform* Rect(const char* name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 pivot, Vector2 size,
                        Vector2 pos) {
        RectTransform* rt = CreateUIRect(name, parent);
        rt->SetAnchors(amin, amax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
};

// One screen with the canvas expected on it. The scale is the smaller of width / 1080 and height /
// 1920, and the canvas size is the screen size divided by that scale.
struct ScreenCase {
    const char* name;
    int width, height;
    float scale;          // expected canvas scale
    float canvasW, canvasH;
};

class UiScreenTest : public UiFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(UiScreenTest, AnchorsPlaceWidgetsOnTheScaledReference) {
    const ScreenCase& c = GetParam();
    engine.SetScreenSize(c.width, c.height);
    Canvas* canvas = MakeCanvas();
    Transform* root = &canvas->transform();
    auto* topRight = Rect("topRight", root, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-40, -60});
    auto* bottomBar = Rect("bottomBar", root, {0, 0}, {1, 0}, {0.5f, 0}, {-100, 300}, {0, 50});
    auto* centre = Rect("centre", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0});
    auto* panel = CreateUIRect("panel", root);
    panel->Stretch({20, 30}, {-20, -30});
    auto* inPanel = Rect("inPanel", &panel->transform(), {0, 1}, {0, 1}, {0, 1}, {100, 100}, {10, -10});
    auto* reference = Rect("reference", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1080, 1920}, {0, 0});
    // No frame is stepped in this test, so layout is run by hand before the canvas scale and size
    // are read.
    UiSystem::Get().LayoutAll();

    const float s = c.scale, W = static_cast<float>(c.width), H = static_cast<float>(c.height);
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-4f);
    EXPECT_NEAR(canvas->size().x, c.canvasW, 0.05f);
    EXPECT_NEAR(canvas->size().y, c.canvasH, 0.05f);
    {
        SCOPED_TRACE("top right corner");
        // Pivot and anchors are the top right corner, so the right edge is 40 units in and the
        // left edge 40 + 200 = 240. At scale 0.5 on 540 x 960 that gives x 420, y 880, size 100 x
        // 50.
        ExpectRect(ScreenRectOf(topRight->gameObject()), {W - 240 * s, H - 160 * s, 200 * s, 100 * s});
    }
    {
        SCOPED_TRACE("bottom bar stretched across");
        // The delta of -100 around a centred pivot leaves 50 units free on each side.
        ExpectRect(ScreenRectOf(bottomBar->gameObject()), {50 * s, 50 * s, W - 100 * s, 300 * s});
    }
    {
        SCOPED_TRACE("centre");
        ExpectRect(ScreenRectOf(centre->gameObject()), {W / 2 - 200 * s, H / 2 - 200 * s, 400 * s, 400 * s});
    }
    {
        SCOPED_TRACE("panel filling the screen with insets");
        ExpectRect(ScreenRectOf(panel->gameObject()), {20 * s, 30 * s, W - 40 * s, H - 60 * s});
    }
    {
        SCOPED_TRACE("child anchored to its panel's top left");
        // The insets add up: 20 + 10 = 30 from the left, and 30 + 10 + 100 = 140 from the top down
        // to the child's lower edge.
        ExpectRect(ScreenRectOf(inPanel->gameObject()), {30 * s, H - 140 * s, 100 * s, 100 * s});
    }
    {
        // Taking the smaller scale keeps the full 1080 x 1920 area visible; a larger one would
        // push part of it off the screen.
        SCOPED_TRACE("the whole reference stays on screen");
        ::engine::Rect r = ScreenRectOf(reference->gameObject());
        EXPECT_GE(r.x, -0.05f);
        EXPECT_GE(r.y, -0.05f);
        EXPECT_LE(r.x + r.width, W + 0.05f);
        EXPECT_LE(r.y + r.height, H + 0.05f);
        // ...and touches the screen on the side that limits it.
        EXPECT_TRUE(std::fabs(r.width - W) < 0.05f || std::fabs(r.height - H) < 0.05f);
    }
}

// On the tablet the height is the limit: 2048 / 1920 equals 1536 / 1440, and the canvas widens to
// 1440. The names become part of the test names, where GoogleTest allows no dots, hence the
// underscore in 9x19_5.
INSTANTIATE_TEST_SUITE_P(Portrait, UiScreenTest,
                         ::testing::Values(ScreenCase{"Phone9x16", 1080, 1920, 1.0f, 1080, 1920},
                                           ScreenCase{"SmallWindow9x16", 540, 960, 0.5f, 1080, 1920},
                                           ScreenCase{"Tall9x19_5", 1080, 2340, 1.0f, 1080, 2340},
                                           ScreenCase{"Tablet3x4", 1536, 2048, 1536.0f / 1440.0f, 1440, 1920}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

class RectTransformTest : public UiFixture {
protected:
    // The size is set before the canvas is made, and at scale 1 the expected rectangles can be
    // written in canvas units.
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        canvas = MakeCanvas();
    }
    Canvas* canvas = nullptr;
};

TEST_F(RectTransformTest, ScreenChangeRefitsTheCanvasOnTheNextFrame) {
    auto* bar = Rect("bar", &canvas->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, 0});
    Step();
    ExpectRect(ScreenRectOf(bar->gameObject()), {0, 1720, 1080, 200});
    engine.SetScreenSize(540, 1170);  // 9:19.5 at half width
    Step();
    // The width limits the scale, 540 / 1080 = 0.5 against 1170 / 1920. The bar's 200 units become
    // 100 pixels below the top edge at 1170.
    EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
    ExpectRect(ScreenRectOf(bar->gameObject()), {0, 1070, 540, 100});
}

TEST_F(RectTransformTest, DirectTransformMovesFoldIntoTheAnchoredPosition) {
    auto* panel = Rect("panel", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 600}, {0, 0});
    auto* child = Rect("child", &panel->transform(), {1, 1}, {1, 1}, {1, 1}, {100, 100}, {-10, -10});
    // A tween or follower moves the Transform itself.
    Vector3 lp = child->transform().localPosition();
    // The move is added to the anchored position: (-10, -10) + (5, -7) = (-5, -17).
    child->transform().SetLocalPosition(lp + Vector3(5, -7, 0));
    EXPECT_EQ(child->anchoredPosition(), Vector2(-5, -17));
    // Growing the parent carries the child with its corner, keeping the folded-in position.
    panel->SetSizeDelta({800, 800});
    // The panel's corner is now at (940, 1360). The child's pivot lies 5 left and 17 below it, and
    // its 100 units of size extend further left and down.
    ExpectRect(ScreenRectOf(child->gameObject()), {540 + 400 - 105, 960 + 400 - 117, 100, 100});
    // Setting the world position (screen pixels) directly lands the pivot there.
    child->transform().SetPosition({100, 200, 0});
    // The pivot is the child's top right corner, so a pivot at (100, 200) puts the lower left at
    // (0, 100).
    ExpectRect(ScreenRectOf(child->gameObject()), {0, 100, 100, 100});
}

TEST_F(RectTransformTest, ReparentKeepingTheWorldPositionKeepsTheScreenRectangle) {
    auto* a = Rect("a", &canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {300, 300}, {100, 100});
    auto* b = Rect("b", &canvas->transform(), {1, 1}, {1, 1}, {1, 1}, {300, 300}, {-50, -50});
    auto* item = Rect("item", &a->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50}, {0, 0});
    ::engine::Rect before = ScreenRectOf(item->gameObject());
    item->transform().SetParent(&b->transform(), true);
    UiSystem::Get().LayoutAll();
    ExpectRect(ScreenRectOf(item->gameObject()), before);
    // Without keeping the world position the anchored values stay and the item sits in its new parent.
    item->transform().SetParent(&a->transform(), false);
    // The first reparenting rewrote the anchored position to hold the item still on screen, so it
    // is zeroed here. The item then lands on the middle of b at (880, 1720).
    item->SetAnchoredPosition({0, 0});
    item->transform().SetParent(&b->transform(), false);
    UiSystem::Get().LayoutAll();
    ExpectRect(ScreenRectOf(item->gameObject()), {1080 - 50 - 150 - 25, 1920 - 50 - 150 - 25, 50, 50});
}

TEST_F(RectTransformTest, OffsetsAndSizeSettersAgreeWithAnchors) {
    auto* r = CreateUIRect("r", &canvas->transform());
    r->Stretch();
    r->SetOffsetMin({10, 20});
    r->SetOffsetMax({-30, -40});
    EXPECT_EQ(r->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(r->offsetMax(), Vector2(-30, -40));
    // Setting one offset must leave the other alone. The size is what remains: 1080 - 10 - 30 =
    // 1040 and 1920 - 20 - 40 = 1860.
    ExpectRect(ScreenRectOf(r->gameObject()), {10, 20, 1040, 1860});
    // The anchors still span the full height, so reaching 500 takes a negative size delta of 500 -
    // 1920 = -1420.
    r->SetSizeWithCurrentAnchors(RectAxis::Vertical, 500);
    EXPECT_NEAR(r->size().y, 500, 1e-3f);
    r->SetSize({200, 100});
    EXPECT_NEAR(r->size().x, 200, 1e-3f);
    EXPECT_NEAR(r->size().y, 100, 1e-3f);
}

TEST_F(RectTransformTest, ScreenPointsMapIntoScaledAndRotatedRectangles) {
    auto* r = Rect("r", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 0});
    r->transform().SetLocalEulerAngles({0, 0, 90});  // now 100 wide and 400 tall on screen
    r->transform().SetLocalScale({2, 1, 1});          // 800 along its own x: 100 x 800 on screen
    struct Case {
        Vector2 screen;
        bool inside;
    } cases[] = {
        {{540, 960}, true}, {{540, 960 + 390}, true}, {{540, 960 + 410}, false},
        {{540 + 45, 960}, true}, {{540 + 60, 960}, false}, {{540 + 250, 960}, false},
    };
    // On screen the half extents are 50 across and 400 up. The point 390 up would fail if the
    // scale were ignored, and the one 250 across would wrongly pass if the rotation were.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
        EXPECT_EQ(r->ContainsScreenPoint(c.screen), c.inside);
    }
    Vector2 local;
    ASSERT_TRUE(r->ScreenPointToLocalPoint({540, 960 + 200}, local));
    EXPECT_NEAR(local.x, 100, 1e-3f);  // 200 pixels up is 100 units along the doubled, turned x axis
    EXPECT_NEAR(local.y, 0, 1e-3f);
    Vector2 back = r->LocalPointToScreenPoint(local);
    EXPECT_NEAR(back.x, 540, 1e-3f);
    EXPECT_NEAR(back.y, 1160, 1e-3f);
}

}  // namespace
