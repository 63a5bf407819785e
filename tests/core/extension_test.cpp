// Random picks, remapping, one-axis transform edits, the canvas-group fade, the UI-touch test and frame waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/util/DorraWait.h"
#include "core/util/Extension.h"
#include "core/util/InputExtension.h"
#include "core/util/Maths.h"
#include "core/util/Obj.h"
#include "platform/input/Input.h"
#include "platform/time/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "testkit/EngineFixture.h"

namespace {

// Checks pure helpers by their return values and engine-bound ones by running frames and reading
// the state they change. Random results are judged by properties such as size, membership and
// order, not by fixed values, so those tests hold for whatever sequence the source yields.
// Coroutine tests start a routine on a host component, then advance with Simulate or Step and look
// at the faded group, a counter or the routine's handle. Most edge values sit in case tables,
// where SCOPED_TRACE names the row that failed.
class ExtensionTest : public testkit::EngineFixture {};

// Takes both vectors by value so that sorting leaves the caller's lists alone. Duplicates count:
// {1, 1, 2} and {1, 2, 2} hold the same values but compare unequal once sorted.
bool IsPermutationOf(std::vector<int> a, std::vector<int> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

TEST_F(ExtensionTest, IndexListCountsFromZero) {
    EXPECT_EQ(Extension::IndexList(std::vector<std::string>{}), std::vector<int32_t>{});
    EXPECT_EQ(Extension::IndexList(std::vector<char>{'a', 'b', 'c'}), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ExtensionTest, RandomSubsetsAreDistinctPositionsClampedToTheList) {
    const std::vector<int> list{10, 11, 12, 13, 14};
    struct Case {
        int n;
        size_t expectedSize;
    };
    // A negative count acts like zero, and a count above the list size is cut to it: asking for 9
    // of 5 elements gives 5.
    const Case cases[] = {{-3, 0}, {0, 0}, {1, 1}, {3, 3}, {5, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("n=" + std::to_string(c.n));
        // One draw proves little: picking 3 of 5 with repeats allowed would still give distinct
        // values in 5*4*3/125 = 48% of draws. Twenty draws make such a mistake show.
        for (int draw = 0; draw < 20; ++draw) {
            std::vector<int> picked = Extension::Random(list, c.n);
            ASSERT_EQ(picked.size(), c.expectedSize);
            // The values in the list are all different, so distinct values here also mean distinct
            // positions.
            std::set<int> distinct(picked.begin(), picked.end());
            EXPECT_EQ(distinct.size(), picked.size());
            for (int v : picked) EXPECT_NE(std::find(list.begin(), list.end(), v), list.end());
        }
    }
}

TEST_F(ExtensionTest, FullDrawsAreRandomPermutations) {
    const std::vector<int> list{1, 2, 3, 4, 5, 6};
    std::set<std::vector<int>> orders;
    // Forty draws make 780 pairs, and two uniform permutations agree with chance 1/720, so about
    // one repeat is expected. The limit of 20 distinct orders leaves wide room for luck.
    for (int draw = 0; draw < 40; ++draw) {
        std::vector<int> order = Extension::Random(list, static_cast<int>(list.size()));
        EXPECT_TRUE(IsPermutationOf(order, list));
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 20u);  // 720 possible orders: repeats should be rare
}

TEST_F(ExtensionTest, ShuffleReturnsAPermutationAndLeavesTheInputAlone) {
    const std::vector<int> original{5, 6, 7, 8, 9};
    // Zero loops must still return every element once; whether the order changes is not checked
    // for any count.
    for (int loops : {0, 1, 2, 4}) {
        SCOPED_TRACE("loops=" + std::to_string(loops));
        std::vector<int> list = original;
        std::vector<int> shuffled = Extension::Shuffle(list, loops);
        EXPECT_EQ(list, original);
        EXPECT_TRUE(IsPermutationOf(shuffled, original));
    }
    // Each extra loop draws one more permutation from the same source.
    engine.SeedRandom(7);
    Extension::Shuffle(original, 1);
    // The next number drawn shows how far the call moved the shared random source. Seed and input
    // are the same in both runs, so only the loop count can make the two numbers differ.
    const int afterOne = engine::Random::Range(0, 1000000);
    engine.SeedRandom(7);
    Extension::Shuffle(original, 3);
    const int afterThree = engine::Random::Range(0, 1000000);
    EXPECT_NE(afterOne, afterThree);
}

TEST_F(ExtensionTest, SingleRandomElementsCoverListsAndArrays) {
    const std::vector<int> list{1, 2, 3};
    const int cArray[] = {4, 5, 6};
    const std::array<int, 3> stdArray{7, 8, 9};
    std::set<int> fromList, fromCArray, fromStdArray;
    // With three elements, the chance that 200 uniform draws miss a given one is (2/3)^200, so a
    // missing value points to a range that leaves out an end element.
    for (int i = 0; i < 200; ++i) {
        fromList.insert(Extension::Random(list));
        fromCArray.insert(Extension::Random(cArray));
        fromStdArray.insert(Extension::Random(stdArray));
    }
    EXPECT_EQ(fromList, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(fromCArray, (std::set<int>{4, 5, 6}));
    EXPECT_EQ(fromStdArray, (std::set<int>{7, 8, 9}));
}

TEST(RemapTest, MapsLinearlyAndClampsToTheOutputRange) {
    struct Case {
        const char* name;
        float x, x0, x1, y0, y1;
        float remap, remapClamp;
    };
    // Remap extrapolates and RemapClamp stops at the output ends. For x = 15 over 0..10 the
    // fraction is 1.5, giving 100 + 1.5 * 100 = 250, clamped to 200. Output may descend, so the
    // clamp must work with y0 above y1: -1 becomes 0 for the range 1..0. Reversed input works too:
    // (7.5 - 10) / (0 - 10) = 0.25. When x0 equals x1 there is no fraction to compute, and the
    // result is y0.
    const Case cases[] = {
        {"midpoint", 5, 0, 10, 100, 200, 150, 150},
        {"beyond x1", 15, 0, 10, 100, 200, 250, 200},
        {"below x0", -5, 0, 10, 100, 200, 50, 100},
        {"descending output", 2.5f, 0, 10, 1, 0, 0.75f, 0.75f},
        {"descending output beyond x1", 20, 0, 10, 1, 0, -1, 0},
        {"reversed input", 7.5f, 10, 0, 0, 1, 0.25f, 0.25f},
        {"empty input range", 3, 2, 2, 4, 8, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Extension::Remap(c.x, c.x0, c.x1, c.y0, c.y1), c.remap);
        EXPECT_FLOAT_EQ(Extension::RemapClamp(c.x, c.x0, c.x1, c.y0, c.y1), c.remapClamp);
    }
}

TEST(MathsTest, ClampLimitsIntsAndFloats) {
    EXPECT_EQ(Maths::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Maths::Clamp(-1, 0, 3), 0);
    EXPECT_EQ(Maths::Clamp(2, 0, 3), 2);
    EXPECT_FLOAT_EQ(Maths::Clamp(0.5f, 1.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Maths::Clamp(2.5f, 1.0f, 2.0f), 2.0f);
    // A float inside the limits must come back unrounded; going through int would turn 1.25 into
    // 1.
    EXPECT_FLOAT_EQ(Maths::Clamp(1.25f, 1.0f, 2.0f), 1.25f);
}

TEST_F(ExtensionTest, ObjEditsOneAxisAndKeepsTheOthers) {
    engine::Transform& t = engine::GameObject::Create("o")->transform();
    t.SetLocalPosition({1, 2, 3});
    t.SetLocalScale({4, 5, 6});
    Obj::SetScaleZ(t, 9);
    EXPECT_EQ(t.localScale(), engine::Vector3(4, 5, 9));
    // The position edits build on each other: y becomes 7, then z becomes -1, then adding 0.5
    // makes y 7.5. Each expected vector therefore carries the results of the steps before it.
    Obj::SetLocalPosY(t, 7);
    EXPECT_EQ(t.localPosition(), engine::Vector3(1, 7, 3));
    Obj::SetLocalPosZ(t, -1);
    EXPECT_EQ(t.localPosition(), engine::Vector3(1, 7, -1));
    Obj::AddLocalPosY(t, 0.5f);
    EXPECT_EQ(t.localPosition(), engine::Vector3(1, 7.5f, -1));
    // These two work on a plain vector and return the result, with no transform involved. SetY
    // replaces the 2 with 8, while AddY makes it 2 + 8 = 10.
    EXPECT_EQ(Obj::SetY({1, 2, 3}, 8), engine::Vector3(1, 8, 3));
    EXPECT_EQ(Obj::AddY({1, 2, 3}, 8), engine::Vector3(1, 10, 3));
}

// IAlpha.
class AlphaFadeTest : public testkit::EngineFixture {
protected:
    AlphaFadeTest() {
        host = engine::GameObject::Create("host")->AddComponent<engine::CanvasGroup>();
        // The group sits on a different object from the host that runs the routine, so a test can
        // destroy the group and leave the host in place.
        group = engine::GameObject::Create("group")->AddComponent<engine::CanvasGroup>();
        Step();  // a frame has passed, as when a screen starts a fade
    }
    // Starts the fade on the host and returns its handle, which tells a test whether the routine
    // is still running.
    engine::RoutineHandle Fade(float end, float duration, float delay = 0.0f) {
        return host->StartCoroutine(Extension::IAlpha(group, end, duration, delay));
    }
    engine::CanvasGroup* host;
    engine::CanvasGroup* group;
};

TEST_F(AlphaFadeTest, EndValueDecidesPointerInput) {
    struct Case {
        float end;
        bool blocksBefore;
        bool blocksAfter;
    };
    // An end of 0 turns raycast blocking off and an end of 1 turns it on. Anything between leaves
    // it as it was, which takes two 0.5 rows to show, one for each starting value.
    const Case cases[] = {
        {0.0f, true, false}, {1.0f, false, true}, {0.5f, true, true}, {0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("end=" + std::to_string(c.end) + " blocks before=" + std::to_string(c.blocksBefore));
        // Starts away from all the end values, so every row has a real distance to fade.
        group->alpha = 0.3f;
        group->blocksRaycasts = c.blocksBefore;
        Fade(c.end, 0.2f);
        EXPECT_EQ(group->blocksRaycasts, c.blocksAfter);  // decided before the fade starts
        // Runs past the 0.2 s duration. The comparison after it is exact, so the routine must
        // finish on the end value itself and not merely close to it.
        Simulate(0.3);
        EXPECT_EQ(group->alpha, c.end);
        EXPECT_EQ(group->blocksRaycasts, c.blocksAfter);
    }
}

TEST_F(AlphaFadeTest, FadesOverGameTimeAfterTheDelay) {
    group->alpha = 1.0f;
    // The delay takes 0.5 s and the fade 1 s, so the whole routine needs 1.5 s of game time.
    engine::RoutineHandle fade = Fade(0.0f, 1.0f, 0.5f);
    Simulate(0.4);
    EXPECT_EQ(group->alpha, 1.0f);  // still waiting out the delay
    Simulate(0.6);                  // 0.5 s into the fade
    EXPECT_NEAR(group->alpha, 0.5f, 0.04f);
    engine::Time::SetTimeScale(0.0f);
    const float frozen = group->alpha;
    // One second is longer than the 0.5 s the fade still needs, so a fade that ignored the time
    // scale would reach 0 here.
    Simulate(1.0);
    EXPECT_EQ(group->alpha, frozen);  // game time stands still, so does the fade
    engine::Time::SetTimeScale(1.0f);
    // About 0.5 s of fading is left, and the extra 0.1 s covers rounding to whole frames.
    Simulate(0.6);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(fade.IsRunning());
}

TEST_F(AlphaFadeTest, ZeroDurationSetsTheEndAtOnce) {
    group->alpha = 0.2f;
    // No frame is stepped before the checks, so the routine has to set the value and finish inside
    // the StartCoroutine call.
    engine::RoutineHandle fade = Fade(0.9f, 0.0f);
    EXPECT_EQ(group->alpha, 0.9f);
    EXPECT_FALSE(fade.IsRunning());
}

TEST_F(AlphaFadeTest, StopsQuietlyWhenTheGroupIsDestroyed) {
    group->alpha = 1.0f;
    engine::RoutineHandle fade = Fade(0.0f, 1.0f);
    // Only 0.2 s of the 1 s fade passes before the group goes. A routine that has ended two frames
    // later stopped because of the destruction, not because it was done.
    Simulate(0.2);
    engine::Destroy(group);
    Step(2);
    EXPECT_FALSE(fade.IsRunning());
}

// IsTouchUI.
class TouchUiTest : public testkit::EngineFixture {};

TEST_F(TouchUiTest, TrueOnlyOnTheFrameAPressBeginsOverTheUi) {
    enum class Press { None, MouseDown, MouseHeld, TouchBegan, TouchMoved };
    struct Case {
        const char* name;
        Press press;
        bool hasQuery;
        bool overUi;
        bool expected;
    };
    const Case cases[] = {
        {"mouse down over ui", Press::MouseDown, true, true, true},
        {"mouse down elsewhere", Press::MouseDown, true, false, false},
        {"no press over ui", Press::None, true, true, false},
        {"mouse held over ui", Press::MouseHeld, true, true, false},
        {"touch began over ui", Press::TouchBegan, true, true, true},
        {"touch moved over ui", Press::TouchMoved, true, true, false},
        {"touch began without a ui system", Press::TouchBegan, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row keeps one row's press and UI query out of the next. While it
        // lives, the static Input calls reach it and not the fixture's engine.
        engine::Engine fresh;  // the pointer starts up
        bool overUi = c.overUi;
        // With no query set there is nothing to ask about the UI, and even a touch that has just
        // begun must count as not over it.
        if (c.hasQuery) engine::Input::SetPointerOverUiQuery([&overUi] { return overUi; });
        if (c.press == Press::MouseDown || c.press == Press::MouseHeld)
            fresh.QueueInput({engine::InputEvent::Type::PointerDown, {10, 10}, engine::KeyCode::None});
        // The first frame delivers the queued press, which is the frame a press begins. A second
        // frame without new input turns the same press into a held one.
        fresh.RunHeadlessFrames(c.press == Press::MouseHeld ? 2 : 1);
        if (c.press == Press::TouchBegan || c.press == Press::TouchMoved) {
            engine::Touch touch;
            touch.phase = c.press == Press::TouchBegan ? engine::TouchPhase::Began : engine::TouchPhase::Moved;
            // Touches go straight into the input state after the frame has run, so no later frame
            // can change their phase before the check.
            fresh.input().touches = {touch};
        }
        EXPECT_EQ(InputExtension::IsTouchUI(), c.expected);
    }
}

// WaitForFrame.
class WaitForFrameTest : public testkit::EngineFixture {};

TEST_F(WaitForFrameTest, RunsTheActionAfterThatManyEndsOfFrame) {
    struct Case {
        int frames;
        int stepsUntilRun;
    };
    // Counts of zero and below run the action inside StartCoroutine, before any step.
    const Case cases[] = {{-2, 0}, {0, 0}, {1, 1}, {3, 3}};
    engine::CanvasGroup* host = engine::GameObject::Create("host")->AddComponent<engine::CanvasGroup>();
    for (const Case& c : cases) {
        SCOPED_TRACE("frames=" + std::to_string(c.frames));
        int runs = 0;
        host->StartCoroutine(DorraWait::WaitForFrame(c.frames, [&runs] { ++runs; }));
        // Checks before each step that the action has not run early. For 3 frames the counter must
        // read 0 after zero, one and two steps, and 1 after the third.
        for (int step = 0; step < c.stepsUntilRun; ++step) {
            EXPECT_EQ(runs, 0);
            Step();
        }
        EXPECT_EQ(runs, 1);
        // Further frames show that the action runs once and is not repeated.
        Step(2);
        EXPECT_EQ(runs, 1);
    }
    // Without an action it simply ends.
    engine::RoutineHandle bare = host->StartCoroutine(DorraWait::WaitForFrame(1));
    Step();
    EXPECT_FALSE(bare.IsRunning());
}

}  // namespace
