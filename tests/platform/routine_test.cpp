// Timed sequences: waits in game and real time, frames, end of frame, conditions, children, stopping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Routine;

// The component whose routines the tests start. They leave marks as they go, so the list shows
// both how far a routine got and in which frame.
struct Host : engine::Component {
    std::vector<std::string> marks;
    // Joins the label and the current frame number, so "after@31" means that the line was reached
    // in frame 31.
    void Mark(const std::string& m) { marks.push_back(m + "@" + std::to_string(engine::Time::frameCount())); }

    Routine Waits(float seconds) {
        Mark("begin");
        co_await engine::WaitForSeconds(seconds);
        Mark("after");
    }
    Routine RealWaits(float seconds) {
        co_await engine::WaitForSecondsRealtime(seconds);
        Mark("real");
    }
    Routine Frames() {
        Mark("f0");
        co_await engine::NextFrame();
        Mark("f1");
        co_await engine::NextFrame();
        Mark("f2");
    }
    Routine EndOfFrame() {
        co_await engine::WaitForEndOfFrame();
        Mark("eof");
        co_await engine::WaitForEndOfFrame();
        Mark("eof2");
    }
    bool flag = false;
    Routine Until() {
        // The lambda reads flag through this when the condition is tested, so a test can release
        // the routine by setting the field from outside.
        co_await engine::WaitUntil([this] { return flag; });
        Mark("until");
    }
    Routine Child() {
        Mark("child-begin");
        co_await engine::WaitForSeconds(0.1f);
        Mark("child-end");
    }
    Routine Instant() {
        Mark("instant");
        co_return;
    }
    Routine Parent() {
        // Awaiting another routine holds this one until that one ends. Child brings a real wait,
        // Instant finishes without waiting, and the parent has to go on after both.
        co_await Child();
        Mark("parent-after-child");
        co_await Instant();
        Mark("parent-after-instant");
    }
};

class RoutineTest : public testkit::EngineFixture {
protected:
    Host* host = engine::GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, RunsAtOnceUntilItsFirstWaitThenResumesWhenGameTimeHasPassed) {
    Step();  // frame 1
    host->StartCoroutine(host->Waits(0.5f));
    ASSERT_EQ(host->marks, (std::vector<std::string>{"begin@1"}));
    // At 1/60 s a frame, 0.45 s is 27 frames and the later 0.05 s is 3, so the frame count goes 1,
    // 28, 31.
    Simulate(0.45);  // up to frame 28: 0.4667 s
    EXPECT_EQ(host->marks.size(), 1u);
    Simulate(0.05);  // frame 31 reaches 0.5167 >= 0.0167 + 0.5
    ASSERT_EQ(host->marks.size(), 2u);
    EXPECT_EQ(host->marks[1], "after@31");
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeWaits) {
    host->StartCoroutine(host->Waits(0.2f));
    host->StartCoroutine(host->RealWaits(0.2f));
    engine::Time::SetTimeScale(0.0f);
    Simulate(1.0);
    // The two marks are "begin", written when Waits started, and "real". "after" must still be
    // missing although a full second of real time went by.
    EXPECT_EQ(host->marks.size(), 2u);
    EXPECT_EQ(host->marks[1].substr(0, 5), "real@");
    engine::Time::SetTimeScale(1.0f);
    Simulate(0.25);
    EXPECT_EQ(host->marks.size(), 3u);
}

TEST_F(RoutineTest, OneFrameWaitsAndEndOfFrame) {
    Step();
    // Both start after frame 1 has ended, so the first end of frame they can meet is that of frame
    // 2. Within a frame, the mark after NextFrame comes before the one at the end.
    host->StartCoroutine(host->Frames());
    host->StartCoroutine(host->EndOfFrame());
    EXPECT_EQ(host->marks, (std::vector<std::string>{"f0@1"}));
    Step();
    Step();
    EXPECT_EQ(host->marks, (std::vector<std::string>{"f0@1", "f1@2", "eof@2", "f2@3", "eof2@3"}));
}

TEST_F(RoutineTest, UntilConditionAndChildRoutines) {
    host->StartCoroutine(host->Until());
    Step(3);
    EXPECT_TRUE(host->marks.empty());
    host->flag = true;
    Step();
    ASSERT_EQ(host->marks.size(), 1u);
    host->marks.clear();
    host->StartCoroutine(host->Parent());
    Simulate(0.2);
    std::vector<std::string> names;
    for (auto& m : host->marks) names.push_back(m.substr(0, m.find('@')));
    EXPECT_EQ(names, (std::vector<std::string>{"child-begin", "child-end", "parent-after-child", "instant",
                                               "parent-after-instant"}));
    // The parent continues in the same frame its child ends.
    EXPECT_EQ(host->marks[1].substr(host->marks[1].find('@')), host->marks[2].substr(host->marks[2].find('@')));
}

TEST_F(RoutineTest, StoppedByHandleByDeactivationAndByDestruction) {
    auto h = host->StartCoroutine(host->Waits(0.1f));
    EXPECT_TRUE(h.IsRunning());
    host->StopCoroutine(h);
    EXPECT_FALSE(h.IsRunning());
    Simulate(0.2);
    EXPECT_EQ(host->marks.size(), 1u);

    host->marks.clear();
    host->StartCoroutine(host->Waits(0.1f));
    // Switching the object back on does not revive the routine: the one mark left is "begin".
    host->gameObject().SetActive(false);
    host->gameObject().SetActive(true);
    Simulate(0.2);
    EXPECT_EQ(host->marks.size(), 1u) << "deactivating the owner stops its routines";

    host->gameObject().SetActive(false);
    EXPECT_FALSE(host->StartCoroutine(host->Waits(0.1f)).IsRunning()) << "an inactive object cannot start one";
    host->gameObject().SetActive(true);

    auto h2 = host->StartCoroutine(host->Waits(0.1f));
    engine::Destroy(&host->gameObject());
    // Destruction waits for the end of the frame, so a step is needed first. After it host is
    // gone, while the handle can still be asked.
    Step();
    EXPECT_FALSE(h2.IsRunning());
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopAllFromInsideARoutineIsSafe) {
    struct SelfStopper : engine::Component {
        int after = 0;
        Routine Run() {
            co_await engine::NextFrame();
            // Stops the routine whose own body is running at this moment. It must not get past its
            // next wait, and the remaining steps give it time to do so if it were still scheduled.
            StopAllCoroutines();
            co_await engine::NextFrame();
            ++after;
        }
    };
    auto* s = engine::GameObject::Create("s")->AddComponent<SelfStopper>();
    s->StartCoroutine(s->Run());
    Step(3);
    EXPECT_EQ(s->after, 0);
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

}  // namespace
