// The UI on screen: images (colour, sprites, sliced, filled), texts laid out as measured, masks, canvas-group
// opacity, sibling and canvas order, drawn through the overlay by the null renderer (counted) and the
// OpenGL renderer (a picture checked where the layout puts things).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RenderTestKit.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/Material.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "ui/GameSprites.h"
#include "platform/ui/TextFormat.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiSystem.h"
#include "platform/tween/Tween.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::QuadBatch;
using engine::Rect;
using engine::RectTransform;
using engine::Text;
using engine::Transform;
using engine::Vector2;

constexpr int kScreenW = 540;
constexpr int kScreenH = 960;
// 540x960 shows the 1080x1920 reference at half size: one canvas unit is half a pixel.
constexpr float kScale = 0.5f;

// A rectangle at (x, y) from its parent's lower-left corner, in canvas units.
RectTransform* At(Transform* parent, const char* name, float x, float y, float w, float h) {
    RectTransform* rt = engine::CreateUIRect(name, parent);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({w, h});
    rt->SetAnchoredPosition({x, y});
    return rt;
}

Image* AddImage(RectTransform* rt, const Color& c, const char* sprite = nullptr,
                engine::ImageType type = engine::ImageType::Simple) {
    Image* img = rt->gameObject().AddComponent<Image>();
    img->color = c;
    if (sprite) img->sprite = engine::GetSprite(sprite);
    img->type = type;
    return img;
}

Text* AddText(RectTransform* rt, std::string s, int size, const Color& c, engine::TextAnchor align,
              engine::FontStyle style = engine::FontStyle::Regular) {
    Text* t = rt->gameObject().AddComponent<Text>();
    t->text = std::move(s);
    t->fontSize = size;
    t->color = c;
    t->alignment = align;
    t->fontStyle = style;
    return t;
}

GameObject* MakeCanvas(const char* name, int sortingOrder) {
    GameObject* go = engine::CreateUIObject(name, nullptr);
    go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

// Where the screen's parts stand, in screen pixels (origin bottom left), for the checks.
namespace screenpx {
const Rect kPanel{45, 750, 450, 150};
const Rect kBar{70, 630, 400, 30};  // filled up to x = 70 + 0.6 * 400 = 310
const Rect kRadial{350, 500, 120, 120};
const Rect kButton{120, 410, 300, 80};
const Rect kGroup{45, 280, 200, 100};
const Rect kGroupChild{95, 300, 100, 60};
const Rect kViewport{280, 150, 220, 250};
const Rect kFooter{0, 0, 540, 40};
}  // namespace screenpx

const Color kSceneBackground(0.15f, 0.25f, 0.45f);
const Color kTitleColor(0.1f, 0.15f, 0.6f);
const Color kBarFill(0.2f, 0.8f, 0.3f);
const Color kRowColors[2] = {Color(0.9f, 0.35f, 0.3f), Color(0.3f, 0.5f, 0.9f)};
constexpr int kRows = 10;
constexpr float kRowPitch = 110.0f;  // 100 tall and 10 apart, in canvas units

struct Screen {
    engine::ScrollRect* list = nullptr;
    RectTransform* content = nullptr;
    Image* radial = nullptr;
    engine::CanvasGroup* group = nullptr;
};

// The start screen in small: a title panel with the level, the coins, a progress bar, a radial timer, the
// start button, a half-faded panel, a masked list of ten rows, a footer and a second canvas on top.
Screen BuildScreen() {
    RegisterGameSprites();  // coin and button faces are the game's pictures
    Screen s;
    // Made first but sorted above the main canvas.
    GameObject* top = MakeCanvas("TopCanvas", 10);
    AddImage(At(&top->transform(), "badge", 40, 1740, 120, 120), Color(1, 0, 1));

    GameObject* canvas = MakeCanvas("MainCanvas", 0);
    Transform* root = &canvas->transform();

    RectTransform* panel = At(root, "panel", 90, 1500, 900, 300);
    AddImage(panel, Color::White(), "panel", engine::ImageType::Sliced);
    RectTransform* level = engine::CreateUIRect("level", &panel->transform());
    level->Stretch();
    AddText(level, engine::Format("等级{0}", 12), 72, kTitleColor, engine::TextAnchor::MiddleCenter,
            engine::FontStyle::Bold);

    AddImage(At(root, "coin", 140, 1380, 96, 96), Color::White(), "coin");
    AddText(At(root, "coins", 260, 1380, 500, 96), "金币 " + engine::GroupThousands(1250), 56, Color::White(),
            engine::TextAnchor::MiddleLeft);

    AddImage(At(root, "bar_bg", 140, 1260, 800, 60), Color::White(), "bar_bg", engine::ImageType::Sliced);
    Image* fill = AddImage(At(root, "bar_fill", 140, 1260, 800, 60), kBarFill, "white", engine::ImageType::Filled);
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0.6f;

    s.radial = AddImage(At(root, "radial", 700, 1000, 240, 240), Color(1.0f, 0.6f, 0.1f), "circle", engine::ImageType::Filled);
    s.radial->fillMethod = engine::FillMethod::Radial360;
    s.radial->fillOrigin = static_cast<int>(engine::RadialOrigin::Top);
    s.radial->fillClockwise = true;
    s.radial->fillAmount = 0.25f;  // the top-right quarter

    RectTransform* button = At(root, "start_button", 240, 820, 600, 160);
    AddImage(button, Color::White(), "btn_green", engine::ImageType::Sliced);
    button->gameObject().AddComponent<engine::Button>();
    RectTransform* label = engine::CreateUIRect("label", &button->transform());
    label->Stretch();
    AddText(label, "开始比赛", 64, Color::White(), engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);

    RectTransform* group = At(root, "faded", 90, 560, 400, 200);
    AddImage(group, Color::White(), "white");
    s.group = group->gameObject().AddComponent<engine::CanvasGroup>();
    s.group->alpha = 0.5f;
    RectTransform* inner = At(&group->transform(), "faded_inner", 100, 40, 200, 120);
    AddImage(inner, Color(1, 0, 0));
    inner->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0.5f;  // a quarter in all

    RectTransform* view = At(root, "list", 560, 300, 440, 500);
    AddImage(view, Color(0.05f, 0.05f, 0.1f));
    view->gameObject().AddComponent<engine::Mask>();
    s.list = view->gameObject().AddComponent<engine::ScrollRect>();
    s.content = engine::CreateUIRect("content", &view->transform());
    s.content->SetAnchors({0, 1}, {1, 1});
    s.content->SetPivot({0.5f, 1});
    s.content->SetSizeDelta({0, kRowPitch * kRows - 10});
    s.content->SetAnchoredPosition({0, 0});
    s.list->content = s.content;
    for (int i = 0; i < kRows; ++i) {
        RectTransform* row = engine::CreateUIRect("row_" + std::to_string(i), &s.content->transform());
        row->SetAnchors({0, 1}, {1, 1});
        row->SetPivot({0.5f, 1});
        row->SetSizeDelta({0, 100});
        row->SetAnchoredPosition({0, -kRowPitch * static_cast<float>(i)});
        AddImage(row, kRowColors[i % 2]);
        RectTransform* name = engine::CreateUIRect("name", &row->transform());
        name->Stretch({20, 0}, {0, 0});
        AddText(name, engine::Format("第{0}名", i + 1), 48, Color::White(), engine::TextAnchor::MiddleLeft);
    }

    // Sibling order: the later square covers the earlier one.
    AddImage(At(root, "back_square", 880, 1740, 120, 120), Color(0, 0, 1));
    AddImage(At(root, "front_square", 920, 1700, 120, 120), Color(1, 1, 0));
    // Under the top canvas' badge.
    AddImage(At(root, "under_badge", 40, 1740, 120, 120), Color(0, 1, 1));
    AddImage(At(root, "footer", 0, 0, 1080, 80), Color::White());
    return s;
}

// What each object of the screen puts in the overlay, in quads of six vertices.
struct ExpectedQuads {
    const char* object;
    int quads;
};
const ExpectedQuads kExpected[] = {
    {"badge", 1},
    {"panel", 9},         // nine-slice
    {"level", 4},         // 等级12
    {"coin", 1},
    {"coins", 7},         // 金币 1,250 without the space
    {"bar_bg", 9},
    {"bar_fill", 1},
    {"radial", 1},        // two triangles: the quarter runs through one corner
    {"start_button", 9},
    {"label", 4},         // 开始比赛
    {"faded", 1},
    {"faded_inner", 1},
    {"list", 1},
    {"row_0", 1}, {"row_1", 1}, {"row_2", 1}, {"row_3", 1}, {"row_4", 1},  // the fifth is cut by the mask
    {"name", 15},         // 第N名 on the five rows in view
    {"back_square", 1},
    {"front_square", 1},
    {"under_badge", 1},
    {"footer", 1},
};
int ExpectedTotal() {
    int n = 0;
    for (const ExpectedQuads& e : kExpected) n += e.quads;
    return n;
}

// Quads each named object puts in the overlay, drawing the UI's own list item by item.
std::map<std::string, int> QuadsByObject() {
    std::vector<engine::UiDrawItem> items;
    engine::UiSystem::Get().CollectDrawList(items);
    engine::UiDrawer drawer;
    std::map<std::string, int> out;
    for (const engine::UiDrawItem& item : items) {
        QuadBatch b;
        b.Begin(kScreenW, kScreenH);
        if (drawer.DrawItem(item, b)) out[item.graphic->gameObject().name()] += static_cast<int>(b.vertices().size() / 6);
    }
    return out;
}

// Colour and opacity alike (the kit's colour distance looks at colour only).
bool SameColour(const Color& a, const Color& b) {
    return rendertest::ColorDistance(a, b) < 1e-4f && std::fabs(a.a - b.a) < 1e-4f;
}

bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    auto cross = [](Vector2 o, Vector2 u, Vector2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

bool Covered(const std::vector<engine::OverlayVertex>& v, Vector2 p) {
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        if (InTriangle(p, v[i].position, v[i + 1].position, v[i + 2].position)) return true;
    return false;
}

// ---- Headless: what the null renderer counts, and the drawing rules piece by piece ----

class UiDrawHeadless : public testkit::EngineFixture {
protected:
    void SetUp() override {
        engine.SetScreenSize(kScreenW, kScreenH);
        renderer = static_cast<engine::NullRenderer*>(
            engine::InstallRenderer(engine, std::make_shared<engine::NullRenderer>()));
        RegisterGameSprites();  // coin and button faces are the game's pictures
    }
    const QuadBatch& Overlay() const { return renderer->lastFrame().overlay; }
    // The vertices of one object's graphic in the last frame, found by its colour.
    std::vector<engine::OverlayVertex> VerticesColoured(const Color& rgba) const {
        std::vector<engine::OverlayVertex> out;
        for (const engine::OverlayVertex& v : Overlay().vertices())
            if (SameColour(v.color, rgba)) out.push_back(v);
        return out;
    }
    // One graphic drawn on its own, in screen pixels; its letters go into `atlas` when one is given.
    QuadBatch DrawOnly(const engine::Graphic* g, engine::GlyphAtlas* atlas = nullptr) {
        std::vector<engine::UiDrawItem> items;
        engine::UiSystem::Get().CollectDrawList(items);
        QuadBatch b;
        b.Begin(kScreenW, kScreenH);
        if (atlas) b.SetAtlas(atlas);
        // The engine's own drawer, which keeps what it made for earlier frames.
        engine::UiDrawer& drawer = engine::UiDrawing::Find(engine)->drawer();
        for (const engine::UiDrawItem& item : items)
            if (item.graphic == g) drawer.DrawItem(item, b);
        return b;
    }
    engine::NullRenderer* renderer = nullptr;
};

TEST_F(UiDrawHeadless, TheStartScreenCountsWhatEachPartDraws) {
    Screen s = BuildScreen();
    Step();
    std::map<std::string, int> counted = QuadsByObject();
    for (const ExpectedQuads& e : kExpected) {
        SCOPED_TRACE(e.object);
        EXPECT_EQ(counted[e.object], e.quads);
    }
    // Rows below the viewport are left out whole, not merely clipped away on screen.
    for (int i = 5; i < kRows; ++i) EXPECT_EQ(counted.count("row_" + std::to_string(i)), 0u) << i;
    EXPECT_EQ(Overlay().quadCount(), ExpectedTotal());
    EXPECT_EQ(renderer->stats().overlayQuads, ExpectedTotal());
    EXPECT_EQ(engine::UiDrawing::Find(engine)->itemsDrawn(), 27);

    // Scrolled to the end, the last rows show instead and the first ones go.
    s.list->SetVerticalNormalizedPosition(0.0f);
    Step();
    counted = QuadsByObject();
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(counted.count("row_" + std::to_string(i)), i >= 5 ? 1u : 0u);
    }
    EXPECT_EQ(counted["name"], 3 * 4 + 4);  // 第6名 .. 第9名 and 第10名 (the sixth row is cut by the mask)
}

TEST_F(UiDrawHeadless, OrderOpacityAndClipsRideOnTheVertices) {
    BuildScreen();
    Step();
    // Group opacity multiplies down: the panel at a half, the one inside it at a quarter.
    auto white = VerticesColoured(Color(1, 1, 1, 0.5f));
    auto red = VerticesColoured(Color(1, 0, 0, 0.25f));
    ASSERT_EQ(white.size(), 6u);
    ASSERT_EQ(red.size(), 6u);
    EXPECT_FLOAT_EQ(white[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(red[0].color.a, 0.25f);

    // Rows carry the viewport's clip; what is outside any mask carries none.
    const Rect& vp = screenpx::kViewport;
    auto row = VerticesColoured(kRowColors[0]);
    ASSERT_FALSE(row.empty());
    for (const engine::OverlayVertex& v : row) {
        EXPECT_NEAR(v.clip.x, vp.x, 0.01f);
        EXPECT_NEAR(v.clip.y, vp.y, 0.01f);
        EXPECT_NEAR(v.clip.z, vp.x + vp.width, 0.01f);
        EXPECT_NEAR(v.clip.w, vp.y + vp.height, 0.01f);
    }
    EXPECT_EQ(white[0].clip, engine::OverlayVertex{}.clip);

    // Drawing order: canvases by sorting order (the badge's canvas was made first), siblings in order.
    const auto& all = Overlay().vertices();
    auto firstIndexOf = [&](const Color& c) {
        for (size_t i = 0; i < all.size(); ++i)
            if (SameColour(all[i].color, c)) return static_cast<long>(i);
        return -1L;
    };
    EXPECT_EQ(firstIndexOf(Color(1, 0, 1)), static_cast<long>(all.size()) - 6);
    EXPECT_LT(firstIndexOf(Color(0, 1, 1)), firstIndexOf(Color(1, 0, 1)));
    EXPECT_LT(firstIndexOf(Color(0, 0, 1)), firstIndexOf(Color(1, 1, 0)));
    EXPECT_LT(firstIndexOf(Color(1, 1, 1, 0.5f)), firstIndexOf(Color(1, 0, 0, 0.25f)));
}

TEST_F(UiDrawHeadless, DrawnOnlyWhileTheUiHasSomethingToShow) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    Image* img = AddImage(At(&canvas->transform(), "box", 0, 0, 200, 200), Color(1, 0, 0));
    Step();
    EXPECT_EQ(Overlay().quadCount(), 1);
    ASSERT_EQ(Overlay().vertices().size(), 6u);
    // Canvas units to screen pixels: 200 units are 100 pixels.
    float maxX = 0.0f;
    for (const auto& v : Overlay().vertices()) maxX = std::max(maxX, v.position.x);
    EXPECT_NEAR(maxX, 100.0f, 1e-3f);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"inactive object", [&] { img->gameObject().SetActive(false); }, [&] { img->gameObject().SetActive(true); }},
        {"disabled image", [&] { img->SetEnabled(false); }, [&] { img->SetEnabled(true); }},
        {"clear colour", [&] { img->color.a = 0.0f; }, [&] { img->color.a = 1.0f; }},
        {"group at zero", [&] { canvas->AddComponent<engine::CanvasGroup>()->alpha = 0.0f; },
         [&] { engine::Destroy(canvas->GetComponent<engine::CanvasGroup>()); }},
        {"off the screen", [&] { engine::RectOf(img)->SetAnchoredPosition({-400, 0}); }, [&] { engine::RectOf(img)->SetAnchoredPosition({0, 0}); }},
        {"disabled canvas", [&] { canvas->GetComponent<engine::Canvas>()->SetEnabled(false); },
         [&] { canvas->GetComponent<engine::Canvas>()->SetEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Step();
        EXPECT_EQ(Overlay().quadCount(), 0);
        c.undo();
        Step();
        EXPECT_EQ(Overlay().quadCount(), 1);
    }
}

struct FillCase {
    const char* name;
    engine::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
};

class UiFill : public UiDrawHeadless, public ::testing::WithParamInterface<FillCase> {};

// Drawn coverage is exactly what the image's own fill test accepts, on a rectangle twice as wide as tall.
TEST_P(UiFill, DrawnCoverageMatchesTheFillTest) {
    const FillCase& fc = GetParam();
    GameObject* canvas = MakeCanvas("Canvas", 0);
    RectTransform* rt = At(&canvas->transform(), "fill", 100, 200, 800, 400);  // screen 50..450 x 100..300
    Image* img = AddImage(rt, Color::White(), "circle", engine::ImageType::Filled);
    img->fillMethod = fc.method;
    img->fillOrigin = fc.origin;
    img->fillClockwise = fc.clockwise;
    img->fillAmount = fc.amount;
    Step();
    QuadBatch b = DrawOnly(img);
    const Rect screen{50, 100, 400, 200};
    int mismatches = 0, covered = 0;
    // A grid offset from the fill's edges (which fall on tenths, quarters and the diagonals' ends).
    for (int j = 0; j < 37; ++j)
        for (int i = 0; i < 37; ++i) {
            Vector2 uv((static_cast<float>(i) + 0.37f) / 37.0f, (static_cast<float>(j) + 0.61f) / 37.0f);
            Vector2 p(screen.x + uv.x * screen.width, screen.y + uv.y * screen.height);
            bool drawn = Covered(b.vertices(), p);
            covered += drawn;
            if (drawn != img->FillCovers(uv)) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_NEAR(static_cast<float>(covered) / (37.0f * 37.0f), img->fill(), 0.03f);
    // The picture follows the shape: each vertex samples the sprite where it stands (v counted from the top).
    for (const engine::OverlayVertex& v : b.vertices()) {
        Vector2 uv((v.position.x - screen.x) / screen.width, (v.position.y - screen.y) / screen.height);
        EXPECT_NEAR(v.texCoord.x, uv.x, 1e-4f);
        EXPECT_NEAR(v.texCoord.y, 1.0f - uv.y, 1e-4f);
    }
    if (img->fill() <= 0.0f) {
        EXPECT_TRUE(b.empty());
    }
}

const FillCase kFillCases[] = {
    {"HorizontalFromLeft", engine::FillMethod::Horizontal, 0, true, 0.6f},
    {"HorizontalFromRight", engine::FillMethod::Horizontal, 1, true, 0.3f},
    {"VerticalFromBottom", engine::FillMethod::Vertical, 0, true, 0.5f},
    {"VerticalFromTop", engine::FillMethod::Vertical, 1, true, 0.25f},
    {"RadialBottomClockwiseQuarter", engine::FillMethod::Radial360, 0, true, 0.25f},
    {"RadialTopAnticlockwise", engine::FillMethod::Radial360, 2, false, 0.6f},
    {"RadialLeftClockwiseNearlyFull", engine::FillMethod::Radial360, 3, true, 0.93f},
    {"RadialRightAnticlockwiseSliver", engine::FillMethod::Radial360, 1, false, 0.07f},
    {"RadialFull", engine::FillMethod::Radial360, 0, true, 1.0f},
    {"Empty", engine::FillMethod::Radial360, 0, true, 0.0f},
    {"BeyondOneIsFull", engine::FillMethod::Horizontal, 0, true, 1.7f},
};
INSTANTIATE_TEST_SUITE_P(Fills, UiFill, ::testing::ValuesIn(kFillCases),
                         [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST_F(UiDrawHeadless, SlicedCornersKeepTheirSizeAndShrinkWhenTheRectangleIsSmall) {
    // "bar_bg" is 64x32 with 16 units of border all round.
    struct Case {
        const char* what;
        Vector2 size;         // canvas units
        int quads;
        float cornerWidth;    // screen pixels
        float cornerHeight;
    };
    const Case cases[] = {
        {"roomy", {400, 200}, 9, 8.0f, 8.0f},
        {"no room for the middle row", {400, 32}, 6, 8.0f, 8.0f},
        {"narrower than both borders", {20, 200}, 6, 5.0f, 8.0f},
    };
    GameObject* canvas = MakeCanvas("Canvas", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* rt = At(&canvas->transform(), "sliced", 100, 100, c.size.x, c.size.y);
        Image* img = AddImage(rt, Color::White(), "bar_bg", engine::ImageType::Sliced);
        Step();
        QuadBatch b = DrawOnly(img);
        ASSERT_EQ(b.quadCount(), c.quads);
        // The first quad is the lower-left corner: its picture is the sprite's 16x16 corner.
        const auto& v = b.vertices();
        float x0 = v[0].position.x, y0 = v[0].position.y, x1 = v[2].position.x, y1 = v[2].position.y;
        EXPECT_NEAR(x1 - x0, c.cornerWidth, 1e-3f);
        EXPECT_NEAR(y1 - y0, c.cornerHeight, 1e-3f);
        EXPECT_NEAR(v[2].texCoord.x, 0.25f, 1e-4f);
        EXPECT_NEAR(v[2].texCoord.y, 0.5f, 1e-4f);
        engine::Destroy(&img->gameObject());
        Step();
    }
    // Without borders a sliced image is one stretched quad.
    Image* plain = AddImage(At(&canvas->transform(), "plain", 0, 0, 300, 300), Color::White(), "circle", engine::ImageType::Sliced);
    Step();
    EXPECT_EQ(DrawOnly(plain).quadCount(), 1);
}

TEST_F(UiDrawHeadless, PreserveAspectFitsThePictureByThePivot) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    RectTransform* rt = At(&canvas->transform(), "coin", 0, 0, 400, 200);  // screen 0..200 x 0..100
    rt->SetPivot({0.0f, 0.0f});
    Image* img = AddImage(rt, Color::White(), "coin");
    img->preserveAspect = true;
    Step();
    QuadBatch b = DrawOnly(img);
    ASSERT_EQ(b.quadCount(), 1);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& v : b.vertices()) {
        x0 = std::min(x0, v.position.x);
        x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y);
        y1 = std::max(y1, v.position.y);
    }
    // A square picture in a 2:1 rectangle: full height, half the width, at the pivot's side.
    EXPECT_NEAR(x0, 0.0f, 1e-3f);
    EXPECT_NEAR(x1, 100.0f, 1e-3f);
    EXPECT_NEAR(y1 - y0, 100.0f, 1e-3f);
}

struct TextCase {
    const char* name;
    engine::TextAnchor alignment;
    const char* text;
    float width;  // canvas units
    int lines;
    float degrees = 0.0f;  // the text's own turn
};

class UiTextDraw : public UiDrawHeadless, public ::testing::WithParamInterface<TextCase> {};

// Letters stand inside the line boxes the layout measured, line by line, in the text's colour and size;
// upright texts land on whole pixels, turned ones follow their matrix.
TEST_P(UiTextDraw, LettersLandWhereTheLayoutPutsTheLines) {
    const TextCase& tc = GetParam();
    GameObject* canvas = MakeCanvas("Canvas", 0);
    RectTransform* rt = At(&canvas->transform(), "text", 100, 600, tc.width, 600);
    rt->transform().SetLocalEulerAngles({0, 0, tc.degrees});
    const Color colour(0.9f, 0.8f, 0.1f);
    Text* text = AddText(rt, tc.text, 40, colour, tc.alignment);
    Step();
    engine::TextLayout layout = text->Layout();
    ASSERT_EQ(static_cast<int>(layout.lines.size()), tc.lines);
    QuadBatch b = DrawOnly(text);

    engine::FontLibrary& fonts = engine::FontLibrary::Instance();
    int letters = 0;
    for (const auto& line : layout.lines)
        for (char32_t cp : engine::DecodeUtf8(line.text)) letters += cp != ' ';
    ASSERT_EQ(b.quadCount(), letters);

    const engine::Matrix4 m = rt->transform().localToWorldMatrix();
    auto toScreen = [&](Vector2 local) { return Vector2(m * engine::Vector4(local.x, local.y, 0.0f, 1.0f)); };
    const Vector2 along = glm::normalize(toScreen({1, 0}) - toScreen({0, 0}));
    const Vector2 up = glm::normalize(toScreen({0, 1}) - toScreen({0, 0}));
    // Upright letters are snapped to the pixel grid: half a pixel either way, on both axes.
    const float placement = tc.degrees == 0.0f ? 0.71f : 0.02f;
    const int pixelSize = static_cast<int>(std::lround(40 * kScale));
    size_t quad = 0;
    std::set<int> rows;
    for (const auto& line : layout.lines) {
        SCOPED_TRACE(line.text);
        const Vector2 start = toScreen(line.topLeft);
        float pen = 0.0f;
        for (char32_t cp : engine::DecodeUtf8(line.text)) {
            if (cp != ' ') {
                const auto* v = &b.vertices()[quad * 6];
                // Lower left, upper left, upper right: the letter's inked box hangs from the line's top, as far
                // right of the pen and down from the top as the glyph says.
                const engine::Glyph& g = engine::GlyphAtlas::Shared().Get(engine::FontStyle::Regular, pixelSize, cp);
                const Vector2 inkOffset(static_cast<float>(g.left) / kScale, -static_cast<float>(g.top) / kScale);
                EXPECT_LE(glm::length(v[1].position - toScreen(line.topLeft + Vector2(pen, 0) + inkOffset)), placement);
                EXPECT_NEAR(glm::length(v[1].position - v[0].position), static_cast<float>(g.height), 1.01f);
                EXPECT_LE(glm::dot(v[2].position - start, along), line.width * kScale + 2.0f);
                EXPECT_EQ(v[0].color, colour);
                rows.insert(static_cast<int>(std::lround(glm::dot(v[1].position, up) + static_cast<float>(g.top))));
                ++quad;
            }
            pen += fonts.Advance(engine::FontStyle::Regular, 40, cp);
        }
        // The pen ends where the layout measured the line.
        EXPECT_NEAR(pen, line.width, 1e-3f);
    }
    EXPECT_EQ(static_cast<int>(rows.size()), tc.lines);
}

const TextCase kTextCases[] = {
    {"UpperLeft", engine::TextAnchor::UpperLeft, "等级12", 600, 1},
    {"MiddleCenter", engine::TextAnchor::MiddleCenter, "金币 1,250", 600, 1},
    {"LowerRight", engine::TextAnchor::LowerRight, "开始比赛", 600, 1},
    {"WrappedChinese", engine::TextAnchor::UpperCenter, "点击屏幕开始比赛，冲向终点赢取金币", 300, 3},
    {"WrappedWords", engine::TextAnchor::MiddleRight, "Tap and hold to run faster", 200, 3},
    {"Turned", engine::TextAnchor::UpperLeft, "开始比赛 Go", 600, 1, 30.0f},
};
INSTANTIATE_TEST_SUITE_P(Alignments, UiTextDraw, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST_F(UiDrawHeadless, TextOutsideItsMaskIsLeftOutLineByLine) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    RectTransform* view = At(&canvas->transform(), "view", 0, 0, 600, 40);
    view->gameObject().AddComponent<engine::Mask>();
    // Lines of about 58 units from the view's top down: the first reaches into the view, the rest hang below.
    RectTransform* rt = At(&view->transform(), "text", 0, -460, 600, 500);
    Text* text = AddText(rt, "第一行\n第二行\n第三行", 40, Color::White(), engine::TextAnchor::UpperLeft);
    Step();
    EXPECT_EQ(DrawOnly(text).quadCount(), 3);
    // Raised above the mask altogether: nothing.
    rt->SetAnchoredPosition({0, 300});
    Step();
    EXPECT_TRUE(DrawOnly(text).empty());
}

TEST_F(UiDrawHeadless, AMaterialTintsAndGreysOut) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    Image* img = AddImage(At(&canvas->transform(), "icon", 0, 0, 200, 200), Color(1, 0, 0), "btn_green");
    Image* plain = AddImage(At(&canvas->transform(), "plain", 300, 0, 200, 200), Color(0.2f, 0.6f, 1.0f));
    auto grey = std::make_shared<engine::Material>("UI/Grey", engine::ShaderKind::Unlit);
    grey->SetFloat(engine::kUiSaturationProperty, 0.0f);
    auto tint = std::make_shared<engine::Material>("UI/Tint", engine::ShaderKind::Unlit);
    tint->SetColor(Color(0.5f, 1.0f, 1.0f, 0.5f));
    Step();
    engine::TextureView normal = DrawOnly(img).batches().front().texture;

    img->material = grey;
    plain->material = grey;
    Step();
    QuadBatch b = DrawOnly(img);
    ASSERT_EQ(b.quadCount(), 1);
    const Color c = b.vertices()[0].color;
    EXPECT_NEAR(c.r, 0.299f, 1e-3f);
    EXPECT_NEAR(c.g, 0.299f, 1e-3f);
    EXPECT_NEAR(c.b, 0.299f, 1e-3f);
    // The picture itself loses its green: a grey copy with the same coverage.
    engine::TextureView greyed = b.batches().front().texture;
    ASSERT_TRUE(greyed.valid());
    EXPECT_NE(greyed.key(), normal.key());
    const engine::Sprite& sprite = *engine::GetSprite("btn_green");
    size_t mid = (static_cast<size_t>(sprite.height / 2) * static_cast<size_t>(sprite.width) + static_cast<size_t>(sprite.width / 2)) * 4;
    EXPECT_EQ(greyed.pixels[mid], greyed.pixels[mid + 1]);
    EXPECT_EQ(greyed.pixels[mid + 1], greyed.pixels[mid + 2]);
    EXPECT_GT(sprite.pixels[mid + 1], sprite.pixels[mid]);  // it was green
    EXPECT_EQ(greyed.pixels[mid + 3], sprite.pixels[mid + 3]);
    // The copy is made once, not every frame.
    Step();
    EXPECT_EQ(DrawOnly(img).batches().front().texture.key(), greyed.key());
    const Color p = DrawOnly(plain).vertices()[0].color;
    EXPECT_NEAR(p.r, p.b, 1e-4f);

    img->material = tint;
    Step();
    const Color t = DrawOnly(img).vertices()[0].color;
    EXPECT_EQ(t, Color(0.5f, 0.0f, 0.0f, 0.5f));
}

TEST_F(UiDrawHeadless, OneDrawerPerEngineAndNoneAfterIt) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    engine::UiDrawing* d = engine::UiDrawing::Find(engine);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(&engine::UiDrawing::Install(engine), d);
    // An overlay added by someone else with a higher order draws over the UI.
    AddImage(At(&canvas->transform(), "box", 0, 0, 100, 100), Color(1, 0, 0));
    engine::RenderWorld::Get().AddOverlay(engine::kUiOverlayOrder + 1,
                                          [](QuadBatch& b) { b.AddRect(Rect{0, 0, 10, 10}, Color(0, 1, 0)); });
    Step();
    ASSERT_EQ(Overlay().quadCount(), 2);
    EXPECT_EQ(Overlay().vertices()[0].color, Color(1, 0, 0));
    EXPECT_EQ(Overlay().vertices()[6].color, Color(0, 1, 0));
}

// ---- Texts whose size animates ----

// Over a continuous range of sizes a scaled text covers, the sizes rasterised stay a few rungs, and each is
// near the size drawn: never magnified past a fifth nor shrunk past a rung. At rest it is the size itself.
TEST(AnimatedTextRasterSize, AContinuousSweepCollapsesOntoAFewRungsNearTheSizeCovered) {
    for (float rest : {12.0f, 64.4f, 64.6f, 100.0f, 380.0f}) {
        SCOPED_TRACE(rest);
        EXPECT_EQ(engine::AnimatedTextRasterSize(rest, rest), std::lround(rest));
        std::set<int> sizes;
        for (float covered = 2.5f * rest; covered >= 1.0f; covered -= 0.01f) {
            const int raster = engine::AnimatedTextRasterSize(covered, rest);
            sizes.insert(raster);
            if (covered < 4.0f) continue;  // a few pixels: rounding to whole sizes dominates
            EXPECT_LE(static_cast<float>(raster), covered * engine::kTextRasterRung + 0.5f) << covered;
            EXPECT_LE(covered, static_cast<float>(raster) * engine::kMaxTextMagnify + 0.5f) << covered;
        }
        // One size per rung from 2.5 times the rest size down to a pixel, and the rest size itself.
        const int rungs = static_cast<int>(std::ceil(std::log(2.5f * rest) / std::log(engine::kTextRasterRung))) + 1;
        EXPECT_LE(static_cast<int>(sizes.size()), rungs);
        EXPECT_EQ(sizes.count(static_cast<int>(std::lround(rest))), 1u);
    }
}

// A one-letter text at 200 canvas units: 100 pixels at this screen's half scale.
constexpr int kSweepFontSize = 200;
constexpr float kSweepRestPixels = kSweepFontSize * kScale;

struct ScaleSweepCase {
    const char* name;
    float from, to;  // the tweened scale
    float seconds;
    engine::Ease ease;
    int loops;          // ping-pong cycles; 1 runs one way
    bool onParent;      // the tween scales a panel that holds the text
    int maxRasters;     // letter sizes the whole animation may rasterise
};

class UiTextScaleSweep : public UiDrawHeadless, public ::testing::WithParamInterface<ScaleSweepCase> {};

// Frame by frame the letter is drawn at the size it covers, from a handful of rasterised sizes where drawing
// each frame's own size would rasterise one per frame.
TEST_P(UiTextScaleSweep, RasterisesAFewSizesAndDrawsEachFrameAtItsOwn) {
    const ScaleSweepCase& tc = GetParam();
    GameObject* canvas = MakeCanvas("Canvas", 0);
    RectTransform* panel = At(&canvas->transform(), "panel", 200, 800, 600, 600);
    RectTransform* rt = At(&panel->transform(), "digit", 0, 0, 600, 600);
    Text* text = AddText(rt, "3", kSweepFontSize, Color::White(), engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    Transform& scaled = tc.onParent ? panel->transform() : rt->transform();
    scaled.SetLocalScale(engine::Vector3(tc.from));
    engine::Tweens::Scale(scaled, engine::Vector3(tc.to), tc.seconds)
        .SetEase(tc.ease)
        .SetLoops(tc.loops, engine::LoopType::PingPong);

    engine::GlyphAtlas atlas;
    // The digit's inked height at rest, rasterised on its own.
    engine::GlyphAtlas rest;
    const float restHeight = static_cast<float>(rest.Get(engine::FontStyle::Bold, static_cast<int>(kSweepRestPixels), U'3').height);
    const int frames = static_cast<int>(tc.seconds * 60.0f) * (tc.loops > 1 ? 2 * tc.loops : 1);
    std::set<int> coveredSizes;  // what drawing each frame's own size would have rasterised
    for (int f = 0; f < frames; ++f) {
        Step();
        const float scale = scaled.localScale().y;
        // A letter that grew the atlas made the frame's texture coordinates stale: drawn again, as a frame is.
        const int atlasSize = atlas.size();
        QuadBatch b = DrawOnly(text, &atlas);
        if (atlas.size() != atlasSize) b = DrawOnly(text, &atlas);
        if (scale * kSweepRestPixels < 4.0f) continue;  // a speck at the end of a shrink
        SCOPED_TRACE(testing::Message() << "frame " << f << ", scale " << scale);
        ASSERT_EQ(b.quadCount(), 1);
        coveredSizes.insert(static_cast<int>(std::lround(scale * kSweepRestPixels)));
        const engine::OverlayVertex* v = b.vertices().data();
        const float height = v[1].position.y - v[0].position.y;
        EXPECT_NEAR(height, restHeight * scale, 1.0f + 0.02f * restHeight * scale);
        const float texels = (v[0].texCoord.y - v[1].texCoord.y) * static_cast<float>(atlas.size());
        EXPECT_LE(height / texels, engine::kMaxTextMagnify + 0.02f) << "a small raster blown up";
        EXPECT_LE(texels / height, engine::kTextRasterRung + 0.02f) << "a large raster squeezed";
    }
    EXPECT_LE(atlas.glyphCount(), tc.maxRasters);
    EXPECT_GT(static_cast<int>(coveredSizes.size()), tc.maxRasters) << "the sweep is too short to show anything";
}

const ScaleSweepCase kScaleSweepCases[] = {
    // Full size down to nothing: a rung at most from 100 pixels down to one.
    {"ShrinkToNothing", 1.0f, 0.0f, 2.0f, engine::Ease::Linear, 1, false, 28},
    // The countdown digit: the curve skips most small rungs in its last few frames.
    {"CountdownDigit", 1.0f, 0.0f, 0.55f, engine::Ease::InExpo, 1, false, 12},
    // A popup panel popping in past its size and settling.
    {"PopInOvershoots", 0.4f, 1.0f, 1.0f, engine::Ease::OutBack, 1, true, 7},
    // A pulse up to a fifth larger keeps the size at rest.
    {"PulseAFifthUp", 1.0f, 1.2f, 0.8f, engine::Ease::InOutSine, 3, false, 1},
    {"GrowsPastAFifth", 1.0f, 2.5f, 1.5f, engine::Ease::Linear, 1, true, 6},
};
INSTANTIATE_TEST_SUITE_P(Sweeps, UiTextScaleSweep, ::testing::ValuesIn(kScaleSweepCases),
                         [](const ::testing::TestParamInfo<ScaleSweepCase>& i) { return std::string(i.param.name); });

struct StillTextCase {
    const char* name;
    float scale;            // the text's own, set and left
    bool moving = false;    // a move tween runs on it meanwhile
    bool pulseEnded = false;  // a scale tween brought it to `scale` and finished
};

class UiStillTextSize : public UiDrawHeadless, public ::testing::WithParamInterface<StillTextCase> {};

// Texts no scale tween is animating are rasterised at exactly the size they cover and drawn one to one on
// whole pixels, whatever scale they were left at.
TEST_P(UiStillTextSize, IsRasterisedAtTheSizeItCoversAndDrawnOneToOne) {
    const StillTextCase& tc = GetParam();
    GameObject* canvas = MakeCanvas("Canvas", 0);
    RectTransform* rt = At(&canvas->transform(), "digit", 200, 800, 600, 600);
    Text* text = AddText(rt, "3", kSweepFontSize, Color::White(), engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    Transform& t = rt->transform();
    if (tc.pulseEnded) {
        engine::Tweens::Scale(t, engine::Vector3(tc.scale), 0.2f);
        Simulate(0.5);
    } else {
        t.SetLocalScale(engine::Vector3(tc.scale));
    }
    if (tc.moving) engine::Tweens::LocalMove(t, t.localPosition() + engine::Vector3(300, 0, 0), 5.0f);
    Step();
    ASSERT_FLOAT_EQ(t.localScale().y, tc.scale);

    engine::GlyphAtlas atlas;
    const QuadBatch b = DrawOnly(text, &atlas);
    ASSERT_EQ(b.quadCount(), 1);
    ASSERT_EQ(atlas.glyphCount(), 1);
    // The one letter rasterised is the one at the size covered: asking for it again adds nothing.
    const int covered = static_cast<int>(std::lround(kSweepRestPixels * tc.scale));
    const engine::Glyph g = atlas.Get(engine::FontStyle::Bold, covered, U'3');
    EXPECT_EQ(atlas.glyphCount(), 1) << "rasterised at another size than " << covered;
    const engine::OverlayVertex* v = b.vertices().data();
    EXPECT_FLOAT_EQ(v[1].position.y - v[0].position.y, static_cast<float>(g.height));
    EXPECT_FLOAT_EQ(v[2].position.x - v[1].position.x, static_cast<float>(g.width));
    EXPECT_FLOAT_EQ(v[0].position.x, std::round(v[0].position.x));
    EXPECT_FLOAT_EQ(v[1].position.y, std::round(v[1].position.y));
}

const StillTextCase kStillTextCases[] = {
    {"AtItsSize", 1.0f},
    {"LeftLarger", 2.6f},  // like the result page's place pictures
    {"LeftSmaller", 0.37f},
    {"MovingNotScaled", 1.0f, true},
    {"AfterAPulseEnded", 1.13f, false, true},
};
INSTANTIATE_TEST_SUITE_P(Still, UiStillTextSize, ::testing::ValuesIn(kStillTextCases),
                         [](const ::testing::TestParamInfo<StillTextCase>& i) { return std::string(i.param.name); });

// ---- On screen ----

class UiOnScreen : public rendertest::RenderedFixture {};

TEST_F(UiOnScreen, StartScreenWithChineseTextFillsGroupsAndAMaskedList) {
    engine::Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    cam->backgroundColor = kSceneBackground;
    // A box in the scene half under the footer: the UI covers the 3D scene.
    Place(engine::CreateBox(), Mat(Color(0.9f, 0.1f, 0.1f)), {-1.8f, -5.2f, 0.0f}, "box")->transform().SetLocalScale({1.2f, 1.2f, 1.2f});
    BuildScreen();
    Step();
    engine::RgbaImage image = Capture("ui_screen.png");
    ASSERT_EQ(image.width, kScreenW);
    ASSERT_EQ(image.height, kScreenH);

    // Neither blank nor uniform.
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    EXPECT_GT(rendertest::ShareOfPixelsUnlike(image, kSceneBackground, 0.03f), 0.25);
    EXPECT_LT(rendertest::ShareOfPixelsUnlike(image, kSceneBackground, 0.03f), 0.9);
    // The same quads as the null renderer counts.
    EXPECT_EQ(window->renderer().stats().overlayQuads, ExpectedTotal());

    auto over = [](const Color& top, float alpha, const Color& under) {
        return Color(top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
                     top.b * alpha + under.b * (1 - alpha), 1.0f);
    };
    const Color bg = kSceneBackground;
    const Color halfWhite = over(Color::White(), 0.5f, bg);
    const Color barBack = over(Color(0.1f, 0.1f, 0.15f), 0.7f, bg);  // "bar_bg" in the middle
    struct Probe {
        const char* what;
        int x, y;
        Color expected;
    };
    const Probe probes[] = {
        {"bar: filled part", 200, 645, kBarFill},
        {"bar: just inside the fill", 305, 645, kBarFill},
        {"bar: just past the fill", 316, 645, barBack},
        {"bar: unfilled part", 420, 645, barBack},
        {"radial: the filled quarter", 440, 590, Color(1.0f, 0.6f, 0.1f)},
        {"radial: the quarter before it", 380, 590, bg},
        {"radial: the lower half", 440, 530, bg},
        {"group: half-opacity panel", 60, 300, halfWhite},
        {"group: a quarter inside it", 145, 330, over(Color(1, 0, 0), 0.25f, halfWhite)},
        {"mask: first row inside the viewport", 480, 375, kRowColors[0]},
        {"mask: fifth row above the viewport's edge", 480, 160, kRowColors[0]},
        {"mask: fifth row below the viewport's edge", 480, 140, bg},
        {"mask: where the later rows would be", 400, 100, bg},
        {"mask: the viewport between two rows", 480, 347, Color(0.05f, 0.05f, 0.1f)},
        {"siblings: the later square on top", 480, 885, Color(1, 1, 0)},
        {"siblings: the earlier square", 445, 915, Color(0, 0, 1)},
        {"canvases: the higher sorting order on top", 30, 885, Color(1, 0, 1)},
        {"footer over the scene's box", 120, 20, Color::White()},
        {"outside everything", 520, 470, bg},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(rendertest::Near(image.AtScreen(p.x, p.y), p.expected, 0.03f));
    }
    // The box shows above the footer, lit red.
    Color box = rendertest::PixelAt(image, *cam, {-1.8f, -4.85f, -0.6f});
    EXPECT_GT(box.r, box.g + 0.2f);
    EXPECT_GT(cam->WorldToScreenPoint({-1.8f, -4.85f, -0.6f}).y, 45.0f);

    // Letters: white pixels on the button, centred as measured; dark blue ones on the title panel.
    auto bounds = [&](const Rect& r, auto&& match, int& count) {
        Rect out{1e9f, 1e9f, -1e9f, -1e9f};
        count = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                if (match(image.AtScreen(x, y))) {
                    ++count;
                    out.x = std::min(out.x, static_cast<float>(x));
                    out.y = std::min(out.y, static_cast<float>(y));
                    out.width = std::max(out.width, static_cast<float>(x));
                    out.height = std::max(out.height, static_cast<float>(y));
                }
        return out;  // min x, min y, max x, max y
    };
    int n = 0;
    Rect inner{screenpx::kButton.x + 20, screenpx::kButton.y + 12, screenpx::kButton.width - 40, screenpx::kButton.height - 24};
    Rect label = bounds(inner, [](const Color& c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }, n);
    EXPECT_GT(n, 300);
    EXPECT_NEAR((label.x + label.width) * 0.5f, screenpx::kButton.x + screenpx::kButton.width * 0.5f, 3.0f);
    // Four letters of 32 pixels measured: the drawn run spans nearly that.
    EXPECT_NEAR(label.width - label.x, 4 * 32.0f, 12.0f);
    Rect panelInside{screenpx::kPanel.x + 25, screenpx::kPanel.y + 25, screenpx::kPanel.width - 50, screenpx::kPanel.height - 50};
    Rect title = bounds(panelInside, [](const Color& c) { return rendertest::ColorDistance(c, kTitleColor) < 0.06f; }, n);
    EXPECT_GT(n, 300);
    EXPECT_NEAR((title.x + title.width) * 0.5f, screenpx::kPanel.x + screenpx::kPanel.width * 0.5f, 3.0f);
    EXPECT_NEAR((title.y + title.height) * 0.5f, screenpx::kPanel.y + screenpx::kPanel.height * 0.5f, 6.0f);
    // Row labels show inside the viewport only.
    // (Above the footer and below the start button, whose label is white too.)
    Rect rows = bounds(Rect{285, 41, 60, 365}, [](const Color& c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }, n);
    EXPECT_GT(n, 100);
    EXPECT_GE(rows.y, screenpx::kViewport.y);
    EXPECT_LE(rows.height, screenpx::kViewport.y + screenpx::kViewport.height);
    // Coins: white letters right of the coin.
    bounds(Rect{130, 690, 250, 48}, [](const Color& c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }, n);
    EXPECT_GT(n, 150);
}

}  // namespace
