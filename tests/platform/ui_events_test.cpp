// The event system: hit tests front to back, clicks through overlapping panels and canvas groups, masks,
// drags that take a press away from a button, the pointer-over-UI answer, and the scripted click.
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiInspector.h"
#include "platform/ui/UiSystem.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

// Drives the UI event system through real queued input and checks which button reacts. The fixture
// puts one canvas on a 1080 x 1920 screen, and its helpers build images and counting buttons on
// it. A test queues pointer events, steps the engine so that they are routed by hit testing, and
// then compares click counters, tints or the pointer-over-UI answer. Later events often build on
// the press, counters and group settings left by earlier ones, so the order of steps within a test
// matters.
class UiEventsTest : public testkit::EngineFixture {
protected:
    // At 1080 x 1920 the canvas scale is 1, so the numbers given to Panel can be passed to Tap as
    // screen pixels. Another screen size would break that match.
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        GameObject* go = CreateUIObject("Canvas", nullptr);
        canvas = go->AddComponent<Canvas>();
    }

    // A panel (an image) centred at (x, y) in canvas units from the lower left.
    Image* Panel(const char* name, Transform* parent, float x, float y, float w, float h) {
        // Both anchors sit on the parent's lower left corner, so the position counts from there
        // and the size delta is the full size. Under a nested parent, (x, y) is relative to that
        // parent, not to the canvas.
        RectTransform* rt = CreateUIRect(name, parent);
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetSizeDelta({w, h});
        rt->SetAnchoredPosition({x, y});
        return rt->gameObject().AddComponent<Image>();
    }
    // The listener keeps a reference to the caller's counter, so the counter must outlive the last
    // click the button can receive. The button goes on the same object as the image, which gives
    // it something to be hit on.
    Button* MakeButton(const char* name, Transform* parent, float x, float y, float w, float h, int& clicks) {
        Image* img = Panel(name, parent, x, y, w, h);
        Button* b = img->gameObject().AddComponent<Button>();
        b->onClick.AddListener([&clicks] { ++clicks; });
        return b;
    }
    // A press and release at one point, each in its own frame.
    void Tap(Vector2 p) {
        engine.QueueInput({InputEvent::Type::PointerDown, p, KeyCode::None});
        Step();
        engine.QueueInput({InputEvent::Type::PointerUp, p, KeyCode::None});
        Step();
    }
    Transform* root() { return &canvas->transform(); }
    Canvas* canvas = nullptr;
};

TEST_F(UiEventsTest, ClickGoesToTheFrontmostTargetAndNotThroughIt) {
    int backClicks = 0, frontClicks = 0;
    // The back button covers x 240 to 840 and the front one 440 to 840, so x = 700 hits both, 300
    // only the back one, and 1000 neither.
    MakeButton("back", root(), 540, 960, 600, 600, backClicks);
    MakeButton("front", root(), 640, 960, 400, 400, frontClicks);  // overlaps the back button's right half
    Tap({700, 960});   // both are under it: the later sibling is in front
    Tap({300, 960});   // only the back button
    Tap({1000, 300});  // nothing
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
}

TEST_F(UiEventsTest, APanelInFrontSwallowsTheClickUnlessItTakesNoPointerInput) {
    int clicks = 0;
    MakeButton("button", root(), 540, 960, 300, 150, clicks);
    Image* cover = Panel("cover", root(), 540, 960, 1080, 1920);
    struct Case {
        const char* name;
        bool raycastTarget;
        bool groupBlocks;
        bool clickExpected;
    } cases[] = {
        {"a plain cover swallows the press", true, true, false},
        {"a decoration that catches nothing lets it through", false, true, true},
        {"a group without pointer input lets it through", true, false, true},
    };
    // The group sits on the cover, a sibling of the button, so its settings affect only the
    // cover's own hits. Either switch turned off is enough to let the press reach the button
    // behind.
    CanvasGroup* group = cover->gameObject().AddComponent<CanvasGroup>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cover->raycastTarget = c.raycastTarget;
        group->blocksRaycasts = c.groupBlocks;
        // The counter is reset for each case so that a click from one row can't satisfy the next.
        clicks = 0;
        Tap({540, 960});
        EXPECT_EQ(clicks, c.clickExpected ? 1 : 0);
    }
}

TEST_F(UiEventsTest, CanvasGroupsRuleTheirWholeSubtree) {
    int clicks = 0;
    RectTransform* page = CreateUIRect("page", root());
    // Page and inner are stretched over the canvas, so the button's position inside inner is still
    // its screen position.
    page->Stretch();
    CanvasGroup* pageGroup = page->gameObject().AddComponent<CanvasGroup>();
    RectTransform* inner = CreateUIRect("inner", &page->transform());
    inner->Stretch();
    Button* b = MakeButton("b", &inner->transform(), 540, 960, 300, 150, clicks);

    pageGroup->blocksRaycasts = false;
    Tap({540, 960});
    EXPECT_EQ(clicks, 0) << "no pointer input anywhere below the page's group";
    EXPECT_FALSE(UiSystem::Get().Raycast({540, 960}));

    // A nested group that ignores its parents takes input again.
    CanvasGroup* innerGroup = inner->gameObject().AddComponent<CanvasGroup>();
    innerGroup->ignoreParentGroups = true;
    Tap({540, 960});
    EXPECT_EQ(clicks, 1);

    // The nested group must follow its parent again and the page must catch hits again. Otherwise
    // the missing click below would not prove that interactable alone stops it.
    innerGroup->ignoreParentGroups = false;
    pageGroup->blocksRaycasts = true;
    pageGroup->interactable = false;
    Tap({540, 960});
    EXPECT_EQ(clicks, 1) << "hit, but not interactable";
    EXPECT_FALSE(b->IsInteractable());
    pageGroup->alpha = 0.5f;
    innerGroup->alpha = 0.5f;
    // Group alphas multiply down the tree, 0.5 * 0.5 = 0.25, on top of the disabled tint that the
    // button has because its page is not interactable.
    EXPECT_NEAR(b->GetComponent<Image>()->DrawColor().a, 0.25f * b->colors.disabledColor.a, 1e-5f);
}

TEST_F(UiEventsTest, AClickNeedsPressAndReleaseOnTheSameButton) {
    int aClicks = 0, bClicks = 0;
    MakeButton("a", root(), 300, 960, 200, 200, aClicks);
    MakeButton("b", root(), 800, 960, 200, 200, bClicks);
    // Button a covers x 200 to 400 and b 700 to 900. The release lands on b, which never saw the
    // press, so neither button may count a click.
    engine.QueueInput({InputEvent::Type::PointerDown, {300, 960}, KeyCode::None});
    Step();
    engine.QueueInput({InputEvent::Type::PointerMove, {800, 960}, KeyCode::None});
    Step();
    engine.QueueInput({InputEvent::Type::PointerUp, {800, 960}, KeyCode::None});
    Step();
    EXPECT_EQ(aClicks, 0);
    EXPECT_EQ(bClicks, 0);
    // Sliding out and back in before the release still clicks.
    engine.QueueInput({InputEvent::Type::PointerDown, {300, 960}, KeyCode::None});
    Step();
    engine.QueueInput({InputEvent::Type::PointerMove, {800, 960}, KeyCode::None});
    Step();
    // The move back and the release share one frame, so they must be handled in queue order for
    // the release to find the pointer over a again.
    engine.QueueInput({InputEvent::Type::PointerMove, {310, 950}, KeyCode::None});
    engine.QueueInput({InputEvent::Type::PointerUp, {310, 950}, KeyCode::None});
    Step();
    EXPECT_EQ(aClicks, 1);
}

TEST_F(UiEventsTest, ButtonLooksFollowPressAndInteractable) {
    int clicks = 0;
    Button* b = MakeButton("b", root(), 540, 960, 200, 200, clicks);
    Image* look = b->GetComponent<Image>();
    // One frame runs before the first look is compared, so the button can apply its normal tint.
    Step();
    EXPECT_EQ(look->tint(), b->colors.normalColor);
    engine.QueueInput({InputEvent::Type::PointerDown, {540, 960}, KeyCode::None});
    Step();
    EXPECT_EQ(look->tint(), b->colors.pressedColor);
    engine.QueueInput({InputEvent::Type::PointerUp, {540, 960}, KeyCode::None});
    Step();
    EXPECT_EQ(look->tint(), b->colors.normalColor);
    b->interactable = false;
    Tap({540, 960});
    EXPECT_EQ(look->tint(), b->colors.disabledColor);
    // The single click comes from the press and release above; the tap on the disabled button
    // added none. A scripted Press is refused as well and reports it by returning false.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->Press());
}

TEST_F(UiEventsTest, HigherSortingOrderCanvasIsInFront) {
    int lowClicks = 0, highClicks = 0;
    GameObject* overlayGo = CreateUIObject("Overlay", nullptr);
    Canvas* overlay = overlayGo->AddComponent<Canvas>();
    overlay->sortingOrder = 10;
    MakeButton("high", &overlay->transform(), 540, 960, 200, 200, highClicks);
    MakeButton("low", root(), 540, 960, 200, 200, lowClicks);  // later in creation, lower in sorting
    Tap({540, 960});
    EXPECT_EQ(highClicks, 1);
    EXPECT_EQ(lowClicks, 0);
    // Hiding the overlay takes its button out of hit testing, so the same tap now reaches the
    // lower canvas.
    overlayGo->SetActive(false);
    Tap({540, 960});
    EXPECT_EQ(lowClicks, 1);
}

TEST_F(UiEventsTest, MasksClipHitsToTheirRectangle) {
    Image* viewport = Panel("viewport", root(), 540, 960, 400, 400);
    viewport->gameObject().AddComponent<Mask>();
    int clicks = 0;
    // The mask covers x 340 to 740. The button is centred in it at screen x 540 and covers 40 to
    // 1040, so x = 1000 is on the button but clipped away.
    MakeButton("wide", &viewport->transform(), 200, 200, 1000, 100, clicks);  // pokes out both sides
    Tap({540, 960});
    Tap({1000, 960});  // on the button, outside the mask
    EXPECT_EQ(clicks, 1);
    std::vector<UiDrawItem> draw;
    UiSystem::Get().CollectDrawList(draw);
    // The list holds the viewport's own image first and the button's image second. The button
    // carries the mask's rectangle as its clip, starting at 540 - 200 = 340.
    ASSERT_EQ(draw.size(), 2u);
    EXPECT_TRUE(draw[1].clipped);
    EXPECT_NEAR(draw[1].clip.x, 340, 0.01f);
    EXPECT_NEAR(draw[1].clip.width, 400, 0.01f);
}

TEST_F(UiEventsTest, ADragOnAScrollListTakesThePressAwayFromItsButton) {
    Image* view = Panel("view", root(), 540, 960, 600, 600);
    view->gameObject().AddComponent<Mask>();
    ScrollRect* scroll = view->gameObject().AddComponent<ScrollRect>();
    RectTransform* content = CreateUIRect("content", &view->transform());
    // The content hangs from the top edge of the view and takes its width. At 2000 units against a
    // 600 unit view it leaves 1400 to scroll, so a drag of 120 is not cut short by the end of the
    // list.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 2000});
    scroll->content = content;
    // Without inertia the content stays where the finger left it, so its position can be compared
    // with the travel.
    scroll->inertia = false;
    int clicks = 0;
    RectTransform* cell = CreateUIRect("cell", &content->transform());
    cell->SetAnchors({0, 1}, {1, 1});
    cell->SetPivot({0.5f, 1});
    cell->SetSizeDelta({0, 200});
    cell->gameObject().AddComponent<Image>();
    cell->gameObject().AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

    // This is the middle of the cell, which covers y 1060 to 1260 while the list is unscrolled.
    Vector2 onCell{540, 1160};
    engine.QueueInput({InputEvent::Type::PointerDown, onCell, KeyCode::None});
    Step();
    engine.QueueInput({InputEvent::Type::PointerMove, onCell + Vector2(0, 120), KeyCode::None});
    Step();
    EXPECT_TRUE(scroll->dragging());
    engine.QueueInput({InputEvent::Type::PointerUp, onCell + Vector2(0, 120), KeyCode::None});
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(content->anchoredPosition().y, 120, 1.0f) << "dragged up by the finger's travel";
    // A tap that stays within the threshold is a click.
    UiSystem::Get().dragThreshold = 10;
    // The list must be scrolled back first: moved up by 120, the cell would start at y 1180 and
    // the tap at 1160 would miss it.
    content->SetAnchoredPosition({0, 0});
    Tap(onCell);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, PointerOverUiIsTheEventSystemsAnswerForTheFrame) {
    // The panel covers y 1550 to 1850, so 1700 is on it and 400 is well below. The pointer stays
    // pressed throughout, which shows that the answer follows its present position and not where
    // the press began.
    Image* panel = Panel("panel", root(), 540, 1700, 1080, 300);
    engine.QueueInput({InputEvent::Type::PointerDown, {540, 1700}, KeyCode::None});
    Step();
    EXPECT_TRUE(Input::IsPointerOverUi());
    engine.QueueInput({InputEvent::Type::PointerMove, {540, 400}, KeyCode::None});
    Step();
    EXPECT_FALSE(Input::IsPointerOverUi()) << "the 3D scene sees the finger below the panel";
    panel->raycastTarget = false;
    engine.QueueInput({InputEvent::Type::PointerMove, {540, 1700}, KeyCode::None});
    Step();
    EXPECT_FALSE(Input::IsPointerOverUi());
}

TEST_F(UiEventsTest, ScriptedClickPressesTheObjectAtAPath) {
    RegisterUiScriptVerbs();
    RectTransform* page = CreateUIRect("UI_ResultPage", root());
    page->Stretch();
    int clicks = 0;
    MakeButton("btn_collect", &page->transform(), 900, 300, 200, 120, clicks);
    std::string error;
    auto script = ScriptedInput::Parse("0.05 click UI_ResultPage/btn_collect\n"
                                       "0.2 click UI_ResultPage/btn_missing\n",
                                       "test.txt", error);
    ASSERT_TRUE(script) << error;
    engine.SetInputSource(script.get());
    // Half a second covers both script times, 0.05 and 0.2. The missing target is logged with its
    // script name and line number.
    Simulate(0.5);
    // The engine was given a plain pointer to the script, so it is detached before the local owner
    // goes out of scope.
    engine.SetInputSource(nullptr);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "test.txt:2: click UI_ResultPage/btn_missing: no UI object at 'UI_ResultPage/btn_missing'"));
    // A path may start below the canvas, or be just the object's name, and still find the same
    // object. UiPathOf gives the full path from the root.
    EXPECT_EQ(FindUiObject("Canvas/UI_ResultPage/btn_collect"), FindUiObject("UI_ResultPage/btn_collect"));
    EXPECT_EQ(UiPathOf(*FindUiObject("btn_collect")), "Canvas/UI_ResultPage/btn_collect");
    Vector2 at;
    // With the page hidden, the button has no point to click, and the error text must say why.
    page->gameObject().SetActive(false);
    EXPECT_FALSE(UiClickPoint("UI_ResultPage/btn_collect", at, error));
    EXPECT_NE(error.find("not active"), std::string::npos);
}

}  // namespace
