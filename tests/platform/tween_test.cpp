// Easing curves, and tweens driven through real engine frames: timing, loops, callbacks, cancelling and the
// lifetime of the objects they belong to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "testkit/EngineFixture.h"

namespace engine {
namespace {

// ---- Easing curves ----

std::vector<Ease> AllEases() {
    // The cast relies on the Ease values running from 0 to kEaseCount - 1 without gaps. A curve
    // added inside that range joins the parameterised tests below without further edits.
    std::vector<Ease> all;
    for (int i = 0; i < kEaseCount; ++i) all.push_back(static_cast<Ease>(i));
    return all;
}

class EaseCurveTest : public ::testing::TestWithParam<Ease> {};

// The comparisons are exact because tween tests further down demand that a finished tween equals
// its end value bit for bit. Inputs outside 0..1 give the value of the nearer end.
TEST_P(EaseCurveTest, EndsAreExactAndInputIsClamped) {
    Ease e = GetParam();
    EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
    EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
}

// The exact ends must not hide a jump next to them, nor may the two halves of an in-out curve disagree.
TEST_P(EaseCurveTest, ContinuousNearTheEndsAndTheMiddle) {
    Ease e = GetParam();
    // With steps this small, a continuous curve moves far less than the 0.01 tolerance. The
    // tolerance still has to admit a tiny step: a curve of the form 2^(10t - 10), which fits the
    // InExpo value 0.03125 at 0.5, is already about 0.001 just after 0.
    const float h = 1e-4f;
    EXPECT_NEAR(EaseValue(e, h), 0.0f, 0.01f);
    EXPECT_NEAR(EaseValue(e, 1.0f - h), 1.0f, 0.01f);
    EXPECT_NEAR(EaseValue(e, 0.5f - h), EaseValue(e, 0.5f + h), 0.01f);
}

// GoogleTest builds each test's name from EaseName, so those names must be unique, non-empty and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllEases, EaseCurveTest, ::testing::ValuesIn(AllEases()),
                         [](const ::testing::TestParamInfo<Ease>& info) { return std::string(EaseName(info.param)); });

TEST(EaseValue, MatchesTheCurvesAtHandComputedPoints) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The expected values follow from a few relations. An out curve is 1 - in(1 - t), so OutCubic
    // at 0.5 is 1 - 0.125 = 0.875. An in-out curve squeezes the in curve into the first half at
    // half height, so InOutBounce at 0.25 is InBounce(0.5) / 2 = 0.234375 / 2 = 0.1171875.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, (1.0f - std::sqrt(0.5f)) / 2.0f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InOutExpo, 0.75f, 0.984375f},
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutBack, 0.5f, 1.0f - 2.70158f * 0.125f + 1.70158f * 0.25f},
        {Ease::InOutBack, 0.25f, 0.25f * (3.5949095f * 0.5f - 2.5949095f) / 2.0f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InElastic, 0.5f, -0.015625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(EaseValue, BackCurvesOvershootByAboutTenPerCent) {
    float highest = 0.0f;
    float lowest = 0.0f;
    // Sampling in steps of 0.01 can miss the true extreme slightly, hence the 0.002 tolerance. By
    // the formula used in the table above, OutBack peaks near t = 0.58 and InBack dips near t =
    // 0.42.
    for (int i = 1; i < 100; ++i) {
        float t = static_cast<float>(i) / 100.0f;
        highest = std::max(highest, EaseValue(Ease::OutBack, t));
        lowest = std::min(lowest, EaseValue(Ease::InBack, t));
    }
    EXPECT_GT(EaseValue(Ease::OutBack, 0.5f), 1.0f);
    EXPECT_NEAR(highest, 1.1f, 0.002f);
    EXPECT_NEAR(lowest, -0.1f, 0.002f);
}

// ---- Tweens on frames ----

// Everything a value tween reports, in order.
struct Probe {
    std::vector<float> values;
    // One shared log for the setter and the callbacks, so that a test can check their relative
    // order, which separate counters would lose.
    std::vector<std::string> calls;
    int starts = 0;
    int updates = 0;
    int completes = 0;
    // NAN compares unequal to everything, itself included, so a check on the last value fails when
    // nothing was applied instead of passing by accident.
    float last() const { return values.empty() ? NAN : values.back(); }
};

// The lambdas hold the probe by reference, so it must outlive the last frame in which the tween
// can run. The returned handle can be chained further. Setting a callback again replaces the one
// given here, so a test that does so must keep the count itself.
Tween Watch(Probe& p, float from, float to, float duration) {
    return Tweens::Value(from, to, duration,
                         [&p](float v) {
                             p.values.push_back(v);
                             p.calls.push_back("set");
                         })
        .OnStart([&p] {
            ++p.starts;
            p.calls.push_back("start");
        })
        .OnUpdate([&p] {
            ++p.updates;
            p.calls.push_back("update");
        })
        .OnComplete([&p] {
            ++p.completes;
            p.calls.push_back("complete");
        });
}

class TweenTest : public testkit::EngineFixture {
protected:
    // Frames, at 1/60 s each, of the first frame in which `done` holds; -1 if not within `limit` frames.
    int FramesUntil(const std::function<bool()>& done, int limit = 240) {
        // The condition is tested after a step, so the smallest result is 1 even if it held
        // beforehand. The engine is left at the frame that is returned, which lets callers inspect
        // the state of that very frame.
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (done()) return frame;
        }
        return -1;
    }
};

TEST_F(TweenTest, ValueTweenLandsExactlyOnItsEndAndCompletesOnce) {
    Probe p;
    Tween t = Watch(p, 0.1f, 0.7f, 0.5f);
    EXPECT_TRUE(p.values.empty());  // nothing happens before the first frame

    // 15 frames are 0.25 s, half of the duration, so the linear value is 0.1 + 0.6 * 0.5 = 0.4.
    // After 14 more the tween is one frame short of its end and must still be running.
    Step(15);
    EXPECT_NEAR(p.last(), 0.4f, 1e-4f);
    Step(14);
    EXPECT_EQ(p.completes, 0);
    EXPECT_LT(p.last(), 0.7f);
    EXPECT_TRUE(t.IsActive());

    Step(1);  // 30 frames = 0.5 s
    // Exact on purpose: interpolating 0.1 to 0.7 in floats may round, so the final step has to
    // yield the given end value itself.
    EXPECT_EQ(p.last(), 0.7f);
    EXPECT_EQ(p.completes, 1);
    EXPECT_EQ(p.starts, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(t.Elapsed(), 0.5f);

    // The handle is still held here, so this also shows that a live handle does not keep a
    // finished tween running.
    size_t applied = p.values.size();
    Step(30);
    EXPECT_EQ(p.values.size(), applied);
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, ZeroDurationAppliesTheEndOnTheFirstStepInCallbackOrder) {
    Probe p;
    Watch(p, 3.0f, 8.0f, 0.0f);
    Step();
    // The start value 3 is not applied first: the single "set" already carries 8. Subscribers to
    // update and complete can rely on the value having been written before they run.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"start", "set", "update", "complete"}));
    EXPECT_EQ(p.last(), 8.0f);
    Step(5);
    EXPECT_EQ(p.calls.size(), 4u);
}

TEST_F(TweenTest, ALongFrameStopsExactlyOnTheEnd) {
    Probe p;
    Watch(p, 0.0f, 1.0f, 0.25f).SetEase(Ease::OutBack);
    // One frame of 0.3 s passes the 0.25 s duration. The surplus must be cut off before easing,
    // leaving one value, exactly 1, and no overshoot from the OutBack curve.
    engine.Frame(0.3);
    EXPECT_EQ(p.values, std::vector<float>{1.0f});
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, OutBackTweenOvershootsItsEndMidway) {
    Probe p;
    Watch(p, 0.0f, 2.0f, 0.5f).SetEase(Ease::OutBack);
    Step(30);
    // Ten per cent of the range 0..2 puts the peak near 2.2. The bound 2.1 leaves room for frames
    // that fall beside the peak.
    EXPECT_GT(*std::max_element(p.values.begin(), p.values.end()), 2.1f);
    EXPECT_EQ(p.last(), 2.0f);
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, DelayHoldsTheStartAndCarriesTheRestOfTheFrame) {
    Probe p;
    Tween t = Watch(p, 0.0f, 1.0f, 0.5f).SetDelay(0.5f);
    Step(29);
    EXPECT_TRUE(p.calls.empty());
    EXPECT_TRUE(t.IsActive());
    // Elapsed counts the tween's own running time, without the delay.
    EXPECT_EQ(t.Elapsed(), 0.0f);

    Step(1);  // the delay ends in this frame
    EXPECT_EQ(p.starts, 1);
    ASSERT_EQ(p.values.size(), 1u);
    // 30 frames use up the 0.5 s delay with practically nothing left over, so the first value sits
    // at the start. It is compared with a tolerance because a rounding remainder may be carried
    // into the tween.
    EXPECT_NEAR(p.values[0], 0.0f, 1e-4f);

    Step(15);
    EXPECT_NEAR(p.last(), 0.5f, 1e-4f);
    Step(15);
    EXPECT_EQ(p.last(), 1.0f);
    EXPECT_EQ(p.completes, 1);
    EXPECT_EQ(p.starts, 1);
}

TEST_F(TweenTest, PingPongOnceGoesThereAndBackThenCompletes) {
    Probe p;
    // One ping-pong loop is a full cycle of two legs, so it lasts 60 frames here. Reaching 1 after
    // 30 frames is only the turning point and must not complete the tween.
    Watch(p, 0.0f, 1.0f, 0.5f).SetLoops(1, LoopType::PingPong);
    Step(30);
    EXPECT_NEAR(p.last(), 1.0f, 1e-4f);
    EXPECT_EQ(p.completes, 0);
    Step(15);
    EXPECT_NEAR(p.last(), 0.5f, 1e-4f);
    Step(15);
    EXPECT_EQ(p.last(), 0.0f);
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, PingPongCountsThereAndBackCycles) {
    Probe p;
    Watch(p, 0.0f, 1.0f, 0.25f).SetLoops(3, LoopType::PingPong);
    // Three cycles of two 0.25 s legs.
    EXPECT_EQ(FramesUntil([&] { return p.completes > 0; }), 90);
    EXPECT_EQ(p.last(), 0.0f);
}

TEST_F(TweenTest, PingPongCarriesLeftoverTimeIntoTheNextLeg) {
    Probe p;
    Watch(p, 0.0f, 1.0f, 0.25f).SetLoops(-1, LoopType::PingPong);
    // 0.3 s is one 0.25 s leg plus 0.05 s, a fifth of the way back, giving 1 - 0.2 = 0.8. The next
    // frame brings the total to 0.6 s, which is two legs plus 0.1 s: 0.1 / 0.25 = 0.4. Dropping
    // the leftover at a turn would fail both checks.
    engine.Frame(0.3);  // 0.05 s into the way back
    EXPECT_NEAR(p.last(), 0.8f, 1e-5f);
    engine.Frame(0.3);  // 0.1 s into the second way there
    EXPECT_NEAR(p.last(), 0.4f, 1e-5f);
}

TEST_F(TweenTest, EndlessPingPongOscillatesAndNeverCompletes) {
    Probe p;
    Tween t = Watch(p, 0.0f, 1.0f, 0.5f).SetLoops(-1, LoopType::PingPong);
    Simulate(10.0);
    EXPECT_EQ(p.completes, 0);
    EXPECT_TRUE(t.IsActive());

    int turns = 0;
    // A turn shows up as two neighbouring differences of opposite sign. Equal neighbours give a
    // product of zero and are not counted. Twenty legs have nineteen turns between them, hence the
    // lower bound.
    for (size_t i = 2; i < p.values.size(); ++i) {
        float before = p.values[i - 1] - p.values[i - 2];
        float after = p.values[i] - p.values[i - 1];
        if (before * after < 0.0f) ++turns;
    }
    EXPECT_GE(turns, 19);  // twenty 0.5 s legs in 10 s
    EXPECT_GE(*std::min_element(p.values.begin(), p.values.end()), 0.0f);
    EXPECT_LE(*std::max_element(p.values.begin(), p.values.end()), 1.0f);
    EXPECT_NEAR(*std::max_element(p.values.begin(), p.values.end()), 1.0f, 1e-3f);
}

TEST_F(TweenTest, RestartLoopsReplayFromTheStart) {
    Probe p;
    Watch(p, 0.0f, 1.0f, 0.5f).SetLoops(3, LoopType::Restart);
    // The loop count is the total number of plays, not extra repeats: 3 * 30 frames = 90. Three
    // plays contain two drops back to the start, while start and complete are each reported once
    // for the whole tween.
    EXPECT_EQ(FramesUntil([&] { return p.completes > 0; }), 90);
    int restarts = 0;
    for (size_t i = 1; i < p.values.size(); ++i)
        if (p.values[i] < p.values[i - 1]) ++restarts;
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(p.last(), 1.0f);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, VectorAndColourValuesLandOnTheirEnds) {
    Vector3 v(0.0f);
    Color c = Color::Black();
    const Vector3 vTo(0.3f, -7.1f, 2.9f);
    const Color cTo(0.1f, 0.7f, 0.35f, 0.2f);
    Tweens::Value(Vector3(1.0f, 2.0f, 3.0f), vTo, 0.5f, [&v](const Vector3& x) { v = x; }).SetEase(Ease::InOutSine);
    Tweens::Value(Color::White(), cTo, 0.5f, [&c](const Color& x) { c = x; }).SetEase(Ease::OutCubic);
    Step(15);
    // InOutSine is 0.5 at its middle, so x is 1 + (0.3 - 1) * 0.5 = 0.65. OutCubic has reached
    // 0.875 by then, so alpha is 1 - 0.8 * 0.875 = 0.3.
    EXPECT_NEAR(v.x, 0.65f, 1e-4f);
    EXPECT_NEAR(c.a, 1.0f - 0.8f * 0.875f, 1e-4f);
    Step(15);
    EXPECT_EQ(v, vTo);
    EXPECT_EQ(c, cTo);
}

TEST_F(TweenTest, TimeScaleAndRealTime) {
    struct Case {
        const char* name;
        float timeScale;
        bool realTime;
        int framesToComplete;  // -1: never
    };
    const Case cases[] = {
        {"normal", 1.0f, false, 30},
        {"half speed", 0.5f, false, 60},
        {"real time at half speed", 0.5f, true, 30},
        {"real time while frozen", 0.0f, true, 30},
        {"frozen", 0.0f, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetTimeScale(c.timeScale);
        Probe p;
        Tween t = Watch(p, 0.0f, 1.0f, 0.5f).SetRealTime(c.realTime);
        EXPECT_EQ(FramesUntil([&] { return p.completes > 0; }, 120), c.framesToComplete);
        // A frozen tween stays alive and waits: it may apply its start value again and again, but
        // must not move off it.
        if (c.framesToComplete < 0) {
            EXPECT_TRUE(t.IsActive());
            EXPECT_EQ(*std::max_element(p.values.begin(), p.values.end()), 0.0f);
        }
        // The frozen row leaves its tween running, and the probe goes out of scope at the end of
        // this pass. Without the kill, frames of a later pass would write through a dangling
        // reference.
        t.Kill();
    }
    // The time scale is set through a static call, not on this test's tweens, so it is put back to
    // normal before leaving.
    Time::SetTimeScale(1.0f);
}

TEST_F(TweenTest, TransformTweensMoveScaleAndTurnTheirTransform) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        std::function<float(const Transform&)> measure;
        float halfway;
        float end;
    };
    const Quaternion quarterTurn = AngleAxis(90.0f, Vector3(0, 1, 0));
    // The tweens are linear, so the halfway column is the midpoint of start and end. In the Move
    // row the child starts at world x = 10 through its parent and heads for world x = 12, passing
    // 11. If the target were taken as local, it would pass 16 instead.
    const Case cases[] = {
        {"Move (world, under a moved parent)",
         [](Transform& t) { return Tweens::Move(t, Vector3(12.0f, 0.0f, 0.0f), 0.5f); },
         [](const Transform& t) { return t.position().x; }, 11.0f, 12.0f},
        {"LocalMove", [](Transform& t) { return Tweens::LocalMove(t, Vector3(0.0f, 3.0f, 0.0f), 0.5f); },
         [](const Transform& t) { return t.localPosition().y; }, 1.5f, 3.0f},
        {"Scale", [](Transform& t) { return Tweens::Scale(t, Vector3(2.0f), 0.5f); },
         [](const Transform& t) { return t.localScale().z; }, 1.5f, 2.0f},
        {"Rotate", [&](Transform& t) { return Tweens::Rotate(t, quarterTurn, 0.5f); },
         [](const Transform& t) { return Angle(t.rotation(), Quaternion(1, 0, 0, 0)); }, 45.0f, 90.0f},
        {"LocalRotate", [&](Transform& t) { return Tweens::LocalRotate(t, quarterTurn, 0.5f); },
         [](const Transform& t) { return Angle(t.localRotation(), Quaternion(1, 0, 0, 0)); }, 45.0f, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::Create("parent");
        parent->transform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
        GameObject* child = GameObject::Create("child", &parent->transform());
        Tween t = c.make(child->transform());
        Step(15);
        EXPECT_NEAR(c.measure(child->transform()), c.halfway, 0.01f);
        // No SetTarget was called, so this shows that a transform tween is grouped under the
        // transform's GameObject by default.
        EXPECT_TRUE(Tweens::IsTweening(child));
        Step(15);
        EXPECT_NEAR(c.measure(child->transform()), c.end, 1e-3f);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(Tweens::IsTweening(child));
        Destroy(parent);
        Step();
    }
}

TEST_F(TweenTest, TransformTweenReadsItsStartWhenTheDelayEnds) {
    GameObject* go = GameObject::Create("mover");
    Tweens::Move(go->transform(), Vector3(10.0f, 0.0f, 0.0f), 0.5f).SetDelay(0.5f);
    Step(10);
    // Moved 10 frames into the 30-frame delay. The tween must start from this position: 20 frames
    // finish the delay and 15 cover half of the way from 4 to 10, giving 7. A start captured at
    // creation would give 5.
    go->transform().SetPosition(Vector3(4.0f, 0.0f, 0.0f));
    Step(20 + 15);
    EXPECT_NEAR(go->transform().position().x, 7.0f, 0.01f);
}

TEST_F(TweenTest, KillAllStopsEveryTweenOfItsTarget) {
    struct Case {
        const char* name;
        bool complete;
    };
    for (const Case& c : {Case{"cancel", false}, Case{"complete", true}}) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("target");
        GameObject* other = GameObject::Create("other");
        Probe own;
        Probe bystander;
        int delayedCalls = 0;
        Watch(own, 0.0f, 10.0f, 1.0f).SetTarget(go);
        Tweens::Move(go->transform(), Vector3(5.0f, 0.0f, 0.0f), 1.0f);
        Tweens::DelayedCall(go, 0.5f, [&] { ++delayedCalls; });
        Watch(bystander, 0.0f, 1.0f, 1.0f).SetTarget(other);
        Step(15);
        ASSERT_TRUE(Tweens::IsTweening(go));
        float valueAtKill = own.last();

        // The three are the value tween, the move and the pending delayed call, each tied to the
        // object in a different way. With complete set they jump to their ends and report
        // completion, which for a delayed call means making the call. Otherwise they stay where
        // they were after 15 frames, so x is 5 * 0.25 = 1.25.
        EXPECT_EQ(Tweens::KillAll(go, c.complete), 3);
        EXPECT_FALSE(Tweens::IsTweening(go));
        EXPECT_TRUE(Tweens::IsTweening(other));
        Step(60);

        EXPECT_EQ(own.completes, c.complete ? 1 : 0);
        EXPECT_EQ(own.last(), c.complete ? 10.0f : valueAtKill);
        EXPECT_NEAR(go->transform().position().x, c.complete ? 5.0f : 1.25f, 1e-4f);
        EXPECT_EQ(delayedCalls, c.complete ? 1 : 0);
        EXPECT_EQ(bystander.completes, 1);
        Destroy(go);
        Destroy(other);
        Step();
    }
}

TEST_F(TweenTest, FreedTargetStopsItsTweensSilently) {
    GameObject* go = GameObject::Create("doomed");
    Probe p;
    int moveUpdates = 0;
    int moveCompletes = 0;
    Tween value = Watch(p, 0.0f, 1.0f, 0.5f).SetTarget(go);
    Tween move = Tweens::Move(go->transform(), Vector3(1.0f, 0.0f, 0.0f), 0.5f)
                     .OnUpdate([&] { ++moveUpdates; })
                     .OnComplete([&] { ++moveCompletes; });
    // Grouped under another object, but it still writes to the doomed transform.
    GameObject* keeper = GameObject::Create("keeper");
    int scaleUpdates = 0;
    // SetTarget changes the group the tween belongs to, but not the transform it writes to. The
    // tween therefore has to end with the transform, even though its group's object lives on.
    Tween scale = Tweens::Scale(go->transform(), Vector3(3.0f), 0.5f).SetTarget(keeper).OnUpdate([&] { ++scaleUpdates; });
    Step(10);
    Destroy(go);
    Step();  // still there during this frame's tween step, freed at its end
    EXPECT_FALSE(value.IsActive());
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(Tweens::IsTweening(keeper));
    const int scaleUpdatesBefore = scaleUpdates;

    // The counts are taken after the object is freed because its last frame may still have updated
    // the tweens. From here on no callback may run, and being cut off this way is not a
    // completion.
    const int updatesBefore = p.updates;
    const int moveUpdatesBefore = moveUpdates;
    Step(60);
    EXPECT_EQ(p.updates, updatesBefore);
    EXPECT_EQ(moveUpdates, moveUpdatesBefore);
    EXPECT_EQ(scaleUpdates, scaleUpdatesBefore);
    EXPECT_EQ(p.completes, 0);
    EXPECT_EQ(moveCompletes, 0);
}

TEST_F(TweenTest, DelayedCallFiresOnceUnlessItsOwnerIsGone) {
    struct Case {
        const char* name;
        bool withOwner;
        bool destroyOwner;
        bool fires;
    };
    const Case cases[] = {
        {"no owner", false, false, true},
        {"owner alive", true, false, true},
        {"owner destroyed first", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* owner = c.withOwner ? GameObject::Create("owner") : nullptr;
        int calls = 0;
        Tweens::DelayedCall(owner, 0.5f, [&calls] { ++calls; });
        Step(10);
        if (c.destroyOwner) Destroy(owner);
        // 10 + 19 = 29 frames, one short of 0.5 s, so the call must come in the next single step
        // and not before.
        Step(19);
        EXPECT_EQ(calls, 0);
        Step(1);
        EXPECT_EQ(calls, c.fires ? 1 : 0);
        Step(60);
        EXPECT_EQ(calls, c.fires ? 1 : 0);
        // The row that destroyed its owner early must not touch the pointer again, since the
        // object has been freed by now. The step after this lets the deferred destruction happen
        // before the next row.
        if (owner && !c.destroyOwner) Destroy(owner);
        Step();
    }
}

// 0.02 s is a float just under 0.02: summed exactly, 25 frames fall short of 0.5 s by a rounding step.
TEST_F(TweenTest, RoundedFrameTimesDoNotMakeTimingsAFrameLate) {
    int calls = 0;
    Probe p;
    Tweens::DelayedCall(nullptr, 0.5f, [&calls] { ++calls; });
    Watch(p, 0.0f, 1.0f, 0.5f);
    // 24 frames make 0.48 s, so nothing may fire yet. The 25th must count as reaching 0.5 s
    // despite the rounding, for the delay of a call as well as for the duration of a tween.
    for (int frame = 1; frame <= 24; ++frame) engine.Frame(0.02);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(p.completes, 0);
    engine.Frame(0.02);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, CallbackKillingItsOwnTween) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "kill and complete" : "kill");
        Probe p;
        Tween self;
        // The lambda captures the variable, not the handle's value, which is assigned only after
        // the chain returns. That works because callbacks first run in a later Step. This OnUpdate
        // replaces the one from Watch, so it has to count updates itself.
        self = Watch(p, 0.0f, 1.0f, 1.0f).OnUpdate([&] {
            ++p.updates;
            if (p.updates == 5) self.Kill(complete);
        });
        Step(60);
        EXPECT_FALSE(self.IsActive());
        EXPECT_EQ(p.completes, complete ? 1 : 0);
        EXPECT_EQ(p.updates, 5);
        // Killing with completion applies the end value as a sixth entry, yet the update count
        // stays at 5: finishing from inside an update does not call the update callback again.
        ASSERT_EQ(p.values.size(), complete ? 6u : 5u);
        EXPECT_NEAR(p.values[4], 5.0f / 60.0f, 1e-4f);
        if (complete) {
            EXPECT_EQ(p.last(), 1.0f);
        }
    }
}

TEST_F(TweenTest, CallbacksMayKillAndCreateOtherTweensMidStep) {
    Probe later;  // created after the killer, so it comes later in the same step
    Probe spawned;
    int killerUpdates = 0;
    Tween victim;
    Tweens::Value(0.0f, 1.0f, 1.0f, [](float) {}).OnUpdate([&] {
        if (++killerUpdates == 3) {
            victim.Kill();
            // Created while the system is stepping its tweens. With zero duration it would finish
            // at once if it were picked up in the same pass, so an empty log after this step shows
            // that it was left for the next frame.
            Watch(spawned, 0.0f, 1.0f, 0.0f);
        }
    });
    victim = Watch(later, 0.0f, 1.0f, 1.0f);
    Step(3);
    EXPECT_EQ(later.updates, 2);     // killed before its third step
    EXPECT_TRUE(spawned.calls.empty());  // made during this step: first runs next frame
    Step();
    EXPECT_EQ(spawned.completes, 1);
    EXPECT_EQ(later.updates, 2);
}

TEST_F(TweenTest, CompletionThatCompletesItsOwnGroupRunsOnce) {
    GameObject* go = GameObject::Create("group");
    int firstCompletes = 0;
    int secondCompletes = 0;
    int killed = -1;
    float second = 0.0f;
    Tweens::Value(0.0f, 1.0f, 0.25f, [](float) {}).SetTarget(go).OnComplete([&] {
        ++firstCompletes;
        // Runs from the first tween's own completion, at frame 15. That tween has already ended,
        // so it is neither counted nor completed again. The call finds the second tween, jumps it
        // to 4 and returns 1.
        killed = Tweens::KillAll(go, true);
    });
    Tweens::Value(0.0f, 4.0f, 2.0f, [&second](float v) { second = v; }).SetTarget(go).OnComplete([&] {
        ++secondCompletes;
    });
    Step(60);
    EXPECT_EQ(firstCompletes, 1);
    EXPECT_EQ(secondCompletes, 1);
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(second, 4.0f);
    EXPECT_FALSE(Tweens::IsTweening(go));
}

TEST_F(TweenTest, ChainOfZeroLengthTweensAdvancesOneLinkPerFrame) {
    int links = 0;
    // The function refers to itself and to the counter by reference, so both must stay alive while
    // frames run. Each completion creates the next tween, which waits for the following frame.
    // Five frames therefore give five links, with a sixth tween pending.
    std::function<void()> next = [&] {
        // Capped so that a chain spinning inside one frame fails instead of hanging.
        if (++links < 100) Tweens::Value(0.0f, 1.0f, 0.0f, [](float) {}).OnComplete(next);
    };
    Tweens::Value(0.0f, 1.0f, 0.0f, [](float) {}).OnComplete(next);
    Step(5);
    EXPECT_EQ(links, 5);
}

TEST_F(TweenTest, KillWithCompleteBeforeTheStartRunsTheWholeTween) {
    GameObject* go = GameObject::Create("bouncer");
    go->transform().SetPosition(Vector3(2.0f, 0.0f, 0.0f));
    int starts = 0;
    int completes = 0;
    Tween t = Tweens::Move(go->transform(), Vector3(9.0f, 0.0f, 0.0f), 0.5f)
                  .SetDelay(1.0f)
                  .SetLoops(1, LoopType::PingPong)
                  .OnStart([&] { ++starts; })
                  .OnComplete([&] { ++completes; });
    Step(10);
    // The tween is still in its delay and has neither started nor read its start position.
    // Completing it must do both first: the start callback runs, x = 2 is read, and the ping-pong
    // ends there and not at 9. The second kill below finds an ended tween and does nothing.
    t.Kill(true);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(go->transform().position().x, 2.0f);  // a ping-pong ends where it started
    t.Kill(true);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillWithCompleteOnAnEndlessTweenEndsTheCurrentLeg) {
    Probe p;
    Tween t = Watch(p, 0.0f, 1.0f, 0.5f).SetLoops(-1, LoopType::PingPong);
    // 40 frames are about 0.67 s, inside the second leg, which runs from 0.5 s to 1 s and ends at
    // 0. An endless tween has no final loop to jump to, so the end of the current leg is used.
    Step(40);  // on the way back
    t.Kill(true);
    EXPECT_EQ(p.last(), 0.0f);
    EXPECT_EQ(p.completes, 1);
}

TEST_F(TweenTest, HandlesStaySafeAfterTheEnd) {
    Tween empty;
    EXPECT_FALSE(empty.IsActive());
    // Setters on an empty handle still return a handle that can be chained, and have no effect.
    empty.SetEase(Ease::InQuad).SetDelay(1.0f).Kill(true);
    EXPECT_EQ(empty.Elapsed(), 0.0f);

    Probe p;
    Tween t = Watch(p, 0.0f, 1.0f, 0.25f);
    Step(60);  // long over, and dropped by the system
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(t.Elapsed(), 0.25f);
    EXPECT_EQ(t.Progress(), 1.0f);
    t.Kill(true);
    // Changing an ended tween must neither revive it nor attach a new completion. The increment of
    // 100 would make a stray call obvious in the count.
    t.SetLoops(3).OnComplete([&] { p.completes += 100; });
    Step(60);
    EXPECT_EQ(p.completes, 1);

    Tween orphan;
    {
        Engine second;
        // The tween lives in the second engine's system, not in the fixture's. Once that engine is
        // destroyed, the surviving handle must report the tween as inactive and accept a kill
        // without reaching into the system that is gone.
        orphan = TweenSystem::Of(second).Value(0.0f, 1.0f, 1.0f, [](float) {});
        second.RunHeadlessFrames(5);
        EXPECT_TRUE(orphan.IsActive());
    }
    EXPECT_FALSE(orphan.IsActive());
    orphan.Kill(true);
}

// A callback holding its own handle is a cycle through the record; ending the tween must break it.
TEST_F(TweenTest, EndedTweensLetGoOfWhatTheirCallbacksHold) {
    auto token = std::make_shared<int>(0);
    Tween t = Tweens::Value(0.0f, 1.0f, 0.25f, [](float) {});
    // The closure holds the handle by value, so the record owns a callback that refers back to the
    // record. Inside the completion the tween already counts as ended.
    t.OnComplete([t, token] { EXPECT_FALSE(t.IsActive()); });
    // One count is the local variable and one the stored closure, so no extra copy of the callback
    // lingers. The drop to 1 after the last step shows that the closure has been released,
    // although the handle itself is still held.
    EXPECT_EQ(token.use_count(), 2);
    Step(15);
    EXPECT_EQ(token.use_count(), 1);

    // Killed from outside a frame, with a completion that drops the record while it still runs.
    GameObject* go = GameObject::Create("holder");
    Tween u = Tweens::Value(0.0f, 1.0f, 5.0f, [](float) {}).SetTarget(go);
    int completes = 0;
    u.OnComplete([u, token, go, &completes] {
        ++completes;
        Tweens::KillAll(go);
        EXPECT_EQ(*token, 0);  // still readable: the closure outlives its own drop
    });
    Step();
    EXPECT_EQ(token.use_count(), 2);
    // No frame follows before the checks, so the kill itself has to release the closure. The
    // completion calls KillAll on its own group, which must not complete the tween again or
    // destroy the closure while it is still running.
    u.Kill(true);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(TweenTest, OneSystemPerEngineAdvancedOncePerFrame) {
    TweenSystem& a = TweenSystem::Of(engine);
    TweenSystem& b = TweenSystem::Of(engine);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(engine.GetService<TweenSystem>(), &a);
    Probe p;
    Watch(p, 0.0f, 1.0f, 0.5f);
    // Asking for the system twice must not hook it into the frame twice: a doubled step would
    // finish this tween in 15 frames instead of 30. The finished tween is no longer counted as
    // active in the same frame.
    EXPECT_EQ(FramesUntil([&] { return p.completes > 0; }), 30);
    EXPECT_EQ(a.ActiveCount(), 0);
}

}  // namespace
}  // namespace engine
