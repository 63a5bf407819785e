// The small UI components: a follower over a world point, a spinner, a flip-book and the safe-area fitters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/UIFollowTarget.h"
#include "core/ui/UIGIF.h"
#include "core/ui/UIRotate.h"
#include "core/ui/SafeArea.h"
#include "platform/app/Log.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

// Drives small UI components through simulated frames on a 1080x1920 screen and compares the
// positions, rotations, sprites and anchors they produce. SetUp makes the canvas that the elements
// hang from, and the fixtures for the flip-book and the safe area build on this one. A test
// usually adds a component, sets its fields, and lets Step or Simulate run the frames before it
// reads the result. The race camera source, the time scale and the log sinks live outside a single
// element, so the tests that change them put them back.
class UiComponentsTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        GameObject* c = CreateUIObject("Canvas", nullptr);
        canvas = c->AddComponent<Canvas>();
    }
    Camera* MakeCamera(const char* tag, Vector3 pos) {
        GameObject* go = GameObject::Create("cam");
        go->SetTag(tag);
        go->transform().SetPosition(pos);
        return go->AddComponent<Camera>();
    }
    // The offset of {100, 200} keeps the element's resting place away from the screen centre, so a
    // follower that moves there, or returns, can be told from one that never moved.
    RectTransform* Element(const char* name) {
        RectTransform* rt = CreateUIRect(name, &canvas->transform());
        rt->SetSizeDelta({80, 80});
        rt->SetAnchoredPosition({100, 200});
        return rt;
    }
    Canvas* canvas = nullptr;
};

TEST_F(UiComponentsTest, FollowerSitsOverItsTargetAndSnapsBackWhenItGoes) {
    MakeCamera("MainCamera", {0, 0, 0});
    GameObject* horse = GameObject::Create("horse");
    horse->transform().SetPosition({0, 0, 10});
    RectTransform* tag = Element("nameTag");
    // Read before the follower is added, because the first Step moves the element off this
    // position.
    Vector3 home = tag->transform().localPosition();
    auto* follow = tag->gameObject().AddComponent<UIFollowTarget>();
    follow->SetFollow(&horse->transform());
    Step();
    EXPECT_EQ(follow->defaultLocalPos, home);
    Vector3 p = tag->transform().position();
    // The target is straight ahead of the camera, so it lands in the middle of the screen: 1080 /
    // 2 and 1920 / 2. The depth of 10 must not leak into z.
    EXPECT_NEAR(p.x, 540, 0.01f);
    EXPECT_NEAR(p.y, 960, 0.01f);
    EXPECT_EQ(p.z, 0.0f);
    // The offset is in the world: one unit up at ten units ahead.
    follow->offset = {0, 1, 0};
    Step();
    // Half the screen height over the tangent of half a 60 degree view is about 1662.8 pixels at
    // one unit of distance. At ten units one world unit covers about 166.3 pixels, so y should be
    // near 1126.3.
    float oneUnit = 960.0f / std::tan(30.0f * Mathf::Deg2Rad) / 10.0f;
    EXPECT_NEAR(tag->transform().position().y, 960 + oneUnit, 0.05f);
    Destroy(horse);
    Step();
    EXPECT_EQ(tag->transform().localPosition(), home) << "back in the frame the target went";
}

// The target is 5 units to the right, straight ahead of the race camera only. Seen from the main
// camera it would be about 831 pixels right of the centre, so x = 540 proves which camera was
// used.
TEST_F(UiComponentsTest, FollowerTakesTheRaceCameraOverTheMainOne) {
    MakeCamera("MainCamera", {0, 0, 0});
    Camera* race = MakeCamera("Untagged", {5, 0, 0});
    UIFollowTarget::SetRaceCameraSource([race] { return race; });
    GameObject* target = GameObject::Create("target");
    target->transform().SetPosition({5, 0, 10});
    RectTransform* tag = Element("tag");
    auto* follow = tag->gameObject().AddComponent<UIFollowTarget>();
    follow->SetFollow(&target->transform());
    Step();
    EXPECT_EQ(follow->gameCam.get(), race);
    EXPECT_NEAR(tag->transform().position().x, 540, 0.01f);
    // Without any camera it stays where it is rather than jumping.
    UIFollowTarget::SetRaceCameraSource(nullptr);
    Destroy(&race->gameObject());
    Destroy(&Camera::main()->gameObject());
    Step();
    // Moved only after the cameras are gone. A follower that still projected its target would have
    // to jump now.
    target->transform().SetPosition({100, 0, 10});
    Vector3 before = tag->transform().position();
    Step();
    EXPECT_EQ(tag->transform().position(), before);
}

// At 90 degrees a second, half a second gives 45 degrees. With the time scale at 0 the angle must
// hold, and the further 405 degrees make 450, which reads as 90.
TEST_F(UiComponentsTest, SpinnerTurnsAtItsRateInGameTime) {
    RectTransform* wheel = Element("wheel");
    wheel->gameObject().AddComponent<UIRotate>()->rotate = {0, 0, 90};
    Simulate(0.5);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 45.0f, 0.5f);
    Time::SetTimeScale(0);
    Simulate(0.5);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 45.0f, 0.5f);
    Time::SetTimeScale(1);
    Simulate(4.5);  // past a full turn: 45 + 405 degrees
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 90.0f, 0.5f);
}

class FlipBookTest : public UiComponentsTest {
protected:
    // The component is filled in between BeginConstruction and EndConstruction, so its image, wait
    // and frames are in place before it starts. That is why the tests can expect frame0 straight
    // after this returns, without a Step.
    UIGIF* MakeGif(int frames, float waitSec) {
        engine.world().BeginConstruction();
        RectTransform* rt = Element("gif");
        image = rt->gameObject().AddComponent<Image>();
        UIGIF* gif = rt->gameObject().AddComponent<UIGIF>();
        gif->img = image;
        gif->waitSec = waitSec;
        for (int i = 0; i < frames; ++i) {
            auto s = std::make_shared<Sprite>();
            s->name = "frame" + std::to_string(i);
            gif->spritesTransition.push_back(s);
        }
        engine.world().EndConstruction();
        return gif;
    }
    // A missing sprite reads as "none", so a comparison fails with a clear text instead of
    // following a null pointer.
    std::string Shown() const { return image->sprite ? image->sprite->name : "none"; }
    Image* image = nullptr;
};

TEST_F(FlipBookTest, ShowsEachFrameInTurnAndWrapsAround) {
    UIGIF* gif = MakeGif(3, 0.5f);
    EXPECT_TRUE(gif->_enable);
    EXPECT_EQ(Shown(), "frame0");
    const char* expected[] = {"frame1", "frame2", "frame0", "frame1"};
    for (const char* name : expected) {
        Simulate(0.5);
        EXPECT_EQ(Shown(), name);
    }
}

TEST_F(FlipBookTest, OneFrameIsSetAgainEveryWait) {
    MakeGif(1, 0.25f);
    // With a single frame the picture never changes, so the sprite is removed to make the next
    // assignment visible.
    image->sprite = nullptr;
    Simulate(0.25);
    EXPECT_EQ(Shown(), "frame0");
}

TEST_F(FlipBookTest, DisablingStopsItAndEnablingStartsOverWithOneSequence) {
    UIGIF* gif = MakeGif(4, 0.5f);
    Simulate(0.5);
    EXPECT_EQ(Shown(), "frame1");
    gif->SetEnabled(false);
    EXPECT_FALSE(gif->_enable);
    // Two whole waits pass while it is off, and the picture must stay on frame1.
    Simulate(1.0);
    EXPECT_EQ(Shown(), "frame1");
    Simulate(0.2);
    // Enabling begins again at frame0 at once; it does not carry on from frame1.
    gif->SetEnabled(true);
    EXPECT_EQ(Shown(), "frame0");
    // Off and on again inside one wait: still one frame every half second.
    Simulate(0.2);
    // The running wait has 0.3 seconds left here. If disabling left the old sequence alive, it
    // would go on changing the picture beside the new one, and the half-second rhythm checked
    // below would break.
    gif->SetEnabled(false);
    gif->SetEnabled(true);
    EXPECT_EQ(Shown(), "frame0");
    Simulate(0.5);
    EXPECT_EQ(Shown(), "frame1");
    Simulate(0.5);
    EXPECT_EQ(Shown(), "frame2");
}

// ---------------------------------------------------------------- safe area

// A phone of 1080x1920 with a notch of 100 px at the top, a home strip of 60 px at the bottom and 40 px of
// rounded corners at each side.
constexpr Rect kNotched{40, 60, 1000, 1760};

class SafeAreaTest : public UiComponentsTest {
protected:
    // Without a parent the panel goes on the canvas. Stretching it to the full parent makes its
    // anchors read as fractions of the screen, which the expected values rely on.
    RectTransform* Panel(const char* name = "panel", Transform* parent = nullptr) {
        RectTransform* rt = CreateUIRect(name, parent ? parent : &canvas->transform());
        rt->Stretch();
        return rt;
    }
    // The tolerance of 1e-5 is about 0.02 pixels on a height of 1920, enough for float rounding
    // but far below one pixel.
    static void ExpectAnchors(const RectTransform* rt, Vector2 min, Vector2 max) {
        EXPECT_NEAR(rt->anchorMin().x, min.x, 1e-5f);
        EXPECT_NEAR(rt->anchorMin().y, min.y, 1e-5f);
        EXPECT_NEAR(rt->anchorMax().x, max.x, 1e-5f);
        EXPECT_NEAR(rt->anchorMax().y, max.y, 1e-5f);
    }
};

TEST_F(SafeAreaTest, TheBindingReportsThePlatformOrTheTestInsets) {
    EXPECT_EQ(SafeAreaBinding::SafeArea(), (Rect{0, 0, 1080, 1920}));
    engine.SetSafeArea(kNotched);
    EXPECT_EQ(SafeAreaBinding::SafeArea(), kNotched);
    // The test insets win over the platform's area. They are kept as distances from the edges: at
    // 540x960, 88 off the top and 68 off the bottom leave y = 68 and a height of 960 - 88 - 68 =
    // 804.
    SafeAreaBinding::SetTestInsets(0, 88, 0, 68);
    engine.SetScreenSize(540, 960);
    EXPECT_EQ(SafeAreaBinding::SafeArea(), (Rect{0, 68, 540, 804})) << "insets follow the screen size";
    SafeAreaBinding::ClearTestInsets();
    EXPECT_EQ(SafeAreaBinding::SafeArea(), (Rect{0, 0, 540, 960}));
}

struct FitCase {
    const char* name;
    int32_t fitMode;
    Vector2 min, max;
};

class FitModes : public SafeAreaTest, public ::testing::WithParamInterface<FitCase> {};

// An edge outside the fit mode keeps its stretched anchor of 0 or 1. For the others the safe
// rectangle is divided by the screen size: the top edge is (60 + 1760) / 1920, about 0.948.
TEST_P(FitModes, OnlyTheEdgesOfTheFitModeFollowTheSafeArea) {
    const FitCase& c = GetParam();
    engine.SetSafeArea(kNotched);
    RectTransform* panel = Panel();
    auto* fitter = panel->gameObject().AddComponent<SafeAreaFitter>();
    // Set before the first Step, so the fit that runs there already uses this mode.
    fitter->_fitMode = c.fitMode;
    Step();
    EXPECT_TRUE(fitter->_alreadyRefreshed);
    ExpectAnchors(panel, c.min, c.max);
}

const FitCase kFitCases[] = {
    {"All", SafeAreaFitter::FIT_MODE_ALL, {40.0f / 1080, 60.0f / 1920}, {1040.0f / 1080, 1820.0f / 1920}},
    {"BottomOnly", SafeAreaFitter::Bottom, {0.0f, 60.0f / 1920}, {1.0f, 1.0f}},
    {"LeftAndTop", SafeAreaFitter::Left | SafeAreaFitter::Top, {40.0f / 1080, 0.0f}, {1.0f, 1820.0f / 1920}},
};
INSTANTIATE_TEST_SUITE_P(Cases, FitModes, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefreshCase {
    const char* name;
    SafeAreaFitter::RefreshMode mode;
    bool followsLaterChanges;
};

class RefreshModes : public SafeAreaTest, public ::testing::WithParamInterface<RefreshCase> {};

// Whatever the mode, one Step is enough for the first fit. The second safe area then separates the
// modes, since only the continuous one may pick it up by itself.
TEST_P(RefreshModes, EachModeFitsAtItsMomentAndOnlyContinuousFollowsLaterChanges) {
    const RefreshCase& c = GetParam();
    engine.SetSafeArea(kNotched);
    RectTransform* panel = Panel();
    auto* fitter = panel->gameObject().AddComponent<SafeAreaFitter>();
    fitter->_refreshMode = c.mode;
    Step();
    ExpectAnchors(panel, {40.0f / 1080, 60.0f / 1920}, {1040.0f / 1080, 1820.0f / 1920});

    engine.SetSafeArea({0, 0, 1080, 1820});  // the notch's strip grows, the rest goes
    Step(2);
    if (c.followsLaterChanges) ExpectAnchors(panel, {0.0f, 0.0f}, {1.0f, 1820.0f / 1920});
    else ExpectAnchors(panel, {40.0f / 1080, 60.0f / 1920}, {1040.0f / 1080, 1820.0f / 1920});

    // The anchors are checked without another Step, so the refit has to happen inside this call.
    engine.SetFocus(true);  // coming back to the app fits whatever the mode
    ExpectAnchors(panel, {0.0f, 0.0f}, {1.0f, 1820.0f / 1920});
}

const RefreshCase kRefreshCases[] = {
    {"OnStart", SafeAreaFitter::RefreshMode::OnStart, false},
    {"AfterStart", SafeAreaFitter::RefreshMode::AfterStart, false},
    {"OnUpdateOnce", SafeAreaFitter::RefreshMode::OnUpdateOnce, false},
    {"OnUpdateContinuously", SafeAreaFitter::RefreshMode::OnUpdateContinuously, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, RefreshModes, ::testing::ValuesIn(kRefreshCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Child anchors are fractions of the parent, so reaching past it takes values below 0 or above 1.
// With the left edge fitted the parent is 1040 pixels wide and starts at 40, which gives the child
// -40 / 1040, about -0.038. Fitted on all sides the parent is 1000 wide, giving -0.04 and 1.04.
TEST_F(SafeAreaTest, AnAntiFittedChildReachesTheScreenEdgesItsParentWasFittedAwayFrom) {
    engine.SetSafeArea(kNotched);
    struct Case {
        int32_t parentFit;
        Vector2 min, max;  // the child's anchors, in its parent's space
    };
    const float w = 1000.0f / 1080, h = 1760.0f / 1920;
    const float l = 40.0f / 1080, b = 60.0f / 1920;
    for (Case c : {Case{SafeAreaFitter::Left, {-l / (1.0f - l), 0.0f}, {1.0f, 1.0f}},
                   Case{SafeAreaFitter::FIT_MODE_ALL, {-l / w, -b / h}, {(1.0f - (l + w)) / w + 1.0f, (1.0f - (b + h)) / h + 1.0f}}}) {
        SCOPED_TRACE(c.parentFit);
        RectTransform* panel = Panel();
        auto* fitter = panel->gameObject().AddComponent<SafeAreaFitter>();
        fitter->_fitMode = c.parentFit;
        RectTransform* backdrop = Panel("backdrop", &panel->transform());
        backdrop->gameObject().AddComponent<SafeAreaChildAntiFitter>();
        Step(2);
        ExpectAnchors(backdrop, c.min, c.max);
        // In screen terms the backdrop covers the whole screen on the anti-fitted edges.
        const Vector2 pMin = panel->anchorMin(), pMax = panel->anchorMax();
        // Maps the child's anchor through the parent's span back to the screen: 0.04 × 0.926
        // cancels the parent's start of 0.037.
        EXPECT_NEAR(pMin.x + backdrop->anchorMin().x * (pMax.x - pMin.x), 0.0f, 1e-5f);
        if (c.parentFit == SafeAreaFitter::FIT_MODE_ALL) {
            EXPECT_NEAR(pMin.y + backdrop->anchorMax().y * (pMax.y - pMin.y), 1.0f, 1e-5f);
        }
    }
}

TEST_F(SafeAreaTest, TheBottomFitterTakesOnlyTheLeftAndBottomInsetsAndLogsEachChange) {
    std::vector<std::string> lines;
    const int sink = Log::AddSink([&](const LogRecord& r) { lines.push_back(r.text); });
    engine.SetSafeArea(kNotched);
    RectTransform* strip = Panel("bottom");
    strip->gameObject().AddComponent<SafeAreaBottom>();
    // Checked before any Step, so adding the component must already fit the strip. The right and
    // top anchors stay at 1 although the safe area is smaller there too.
    ExpectAnchors(strip, {40.0f / 1080, 60.0f / 1920}, {1.0f, 1.0f});
    Step(3);
    // Three frames with the same safe area leave one line. Logging on each frame would give more.
    EXPECT_EQ(lines, std::vector<std::string>{
                         "New safe area applied to bottom: x=40, y=60, w=1000, h=1760 on full extents w=1080, h=1920"});
    engine.SetSafeArea({0, 30, 1080, 1890});
    Step();
    ExpectAnchors(strip, {0.0f, 30.0f / 1920}, {1.0f, 1.0f});
    EXPECT_EQ(lines.size(), 2u);
    // The sink writes into a local vector by reference, so it must go before that vector does.
    Log::RemoveSink(sink);
}

}  // namespace
