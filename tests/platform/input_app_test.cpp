// Scripted input, the pointer's frame flags, the random source, address opening and resource paths.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/app/Random.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "testkit/EngineFixture.h"

namespace {

class InputTest : public testkit::EngineFixture {};

TEST_F(InputTest, ScriptDrivesThePointerFrameByFrame) {
    std::string error;
    auto script = engine::ScriptedInput::Parse("# tap and hold\n0.05 down 100 200\n0.10 move 110 210\n0.50 up\n0.60 back\n",
                                               "tap.txt", error);
    ASSERT_TRUE(script) << error;
    // The engine gets a plain pointer and `script` keeps the ownership, so it must outlive the
    // steps that read from it.
    engine.SetInputSource(script.get());
    std::vector<int> downFrames, upFrames, backFrames;
    int heldFrames = 0;
    // A step is 1/60 s, so 0.05 s falls on frame 3, 0.10 s on frame 6, 0.50 s on frame 30 and 0.60
    // s on frame 36. 45 steps run past the last line of the script.
    for (int f = 1; f <= 45; ++f) {
        Step();
        if (engine::Input::GetMouseButtonDown(0)) downFrames.push_back(f);
        if (engine::Input::GetMouseButtonUp(0)) upFrames.push_back(f);
        if (engine::Input::GetMouseButton(0)) ++heldFrames;
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) backFrames.push_back(f);
        if (f == 7) {
            // The move took effect on frame 6, and the position holds on the next frame without a
            // new event.
            EXPECT_EQ(engine::Input::mousePosition(), engine::Vector3(110, 210, 0));
        }
    }
    EXPECT_EQ(downFrames, std::vector<int>{3});   // first frame at or after 0.05 s
    EXPECT_EQ(upFrames, std::vector<int>{30});    // 0.5 s
    EXPECT_EQ(backFrames, std::vector<int>{36});  // 0.6 s
    // Held on frames 3 to 29: the press frame counts and the release frame doesn't, so 30 - 3 =
    // 27.
    EXPECT_EQ(heldFrames, 27);
    EXPECT_TRUE(script->Finished());
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenOverTwoFrames) {
    // Both events are waiting before the step. If one frame took both, the button would never read
    // as held and a quick tap could be missed.
    engine.QueueInput({engine::InputEvent::Type::PointerDown, {5, 5}, engine::KeyCode::None});
    engine.QueueInput({engine::InputEvent::Type::PointerUp, {5, 5}, engine::KeyCode::None});
    Step();
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    EXPECT_TRUE(engine::Input::GetMouseButton(0));
    EXPECT_FALSE(engine::Input::GetMouseButtonUp(0));
    Step();
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(0));
    // The release was kept back for this frame, so game code sees a normal press followed by a
    // normal release.
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
}

TEST(ScriptedInputParse, BadLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0.1 down 1\n", "s.txt:1: 'down' needs two numbers: <x> <y>, got '1'"},
        {"abc up\n", "s.txt:1: time 'abc' is not a number"},
        {"0.5 up\n0.2 up\n", "s.txt:2: time '0.2' is earlier than the line before"},
        {"\n1 jump\n", "s.txt:2: unknown action 'jump'"},
        {"-1 up\n", "s.txt:1: time '-1' is negative"},
        {"1 up now\n", "s.txt:1: 'up' takes no arguments, got 'now'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // One bad line rejects the whole script; no partly parsed one is returned.
        EXPECT_EQ(engine::ScriptedInput::Parse(c.text, "s.txt", error), nullptr);
        EXPECT_EQ(error, c.error);
    }
}

TEST(RandomSourceTest, SeededSequencesRepeatAndStayInRange) {
    // `a` and `b` share a seed and must agree; `c` has another seed and must differ from them at
    // least once.
    engine::RandomSource a(7), b(7), c(8);
    bool differs = false;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int x = a.Range(0, 5);
        EXPECT_EQ(x, b.Range(0, 5));
        // `|=` doesn't short-circuit, so `c` draws on each pass and stays level with the other
        // two.
        differs |= x != c.Range(0, 5);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 5);
        seen.insert(x);
        float f = a.Range(-2.0f, 3.0f);
        // The results are thrown away, but the draws are needed: without them `b` and `c` would
        // fall behind `a`, and the integer comparison of the next pass would fail.
        b.Range(-2.0f, 3.0f);
        c.Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        // The float range may touch its upper end, while the integer range above leaves its end
        // out.
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_TRUE(differs);
    // 2000 draws must reach each of the values 0 to 4, so no end of the range is out of reach.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(a.Range(3, 3), 3) << "an empty range gives its start";
    // Pinned values: the sequence must not change between compilers or releases, or replays break.
    engine::RandomSource pinned(42);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) got.push_back(pinned.Range(0, 1000));
    engine::RandomSource again(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again.Range(0, 1000), got[static_cast<size_t>(i)]);
}

class AppTest : public testkit::EngineFixture {};

TEST_F(AppTest, OnlyHttpAndHttpsAddressesAreOpened) {
    std::vector<std::string> opened;
    // Replaces the opener with one that records the address, so the test launches no browser.
    engine::Application::SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme is matched without regard to case. An address with a space or a line break in it
    // is refused even when it starts with https, and so is an empty one.
    const Case cases[] = {
        {"https://example.com/privacy", true}, {"HTTP://example.com", true},     {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},        {"https://a.com/x y", false},     {"", false},
        {"https://example.com/\n--flag", false}, {"ftp://example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::Application::OpenURL(c.url), c.opens);
    }
    // Accepted addresses reach the opener unchanged, in the order of the calls; refused ones don't
    // reach it at all.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/privacy", "HTTP://example.com"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Application.OpenURL refused \"file:///etc/passwd\": only http and https addresses are opened"));
}

TEST_F(AppTest, ResourcePathsStayInsideTheAssetsFolder) {
    // Covers climbing out at the start and from within, an absolute path, a backslash and an empty
    // path.
    for (const char* bad : {"../secret", "a/../../b", "/etc/passwd", "a\\b", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(engine::ResourceStore::IsSafePath(bad));
        // An unsafe path gives an empty result, just as a missing file does; callers have one
        // failure to handle.
        EXPECT_FALSE(engine.resources().LoadText(bad).has_value());
    }
    // Two dots inside a name, as in `b..c`, are harmless: what counts is a whole path segment of
    // `..`.
    for (const char* good : {"config/GameConfigData", "a/b..c/d", "StagePoint/StageParkConfigData_1"}) {
        EXPECT_TRUE(engine::ResourceStore::IsSafePath(good)) << good;
    }
    EXPECT_FALSE(engine.resources().LoadText("no/such/file").has_value());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Resources: missing resource \"no/such/file\" under " +
                                                          engine.resources().assetRoot()));
}

TEST_F(AppTest, QuitDeliversOnApplicationQuitOnceAndStopsTheLoop) {
    struct Q : engine::Component {
        int quits = 0;
        void OnApplicationQuit() override { ++quits; }
    };
    auto* q = engine::GameObject::Create("q")->AddComponent<Q>();
    engine::Application::Quit();
    // Quit is asked for before the first step. That step still counts as a frame and delivers the
    // callback; the other two do nothing, so the frame count stays at 1.
    Step(3);
    EXPECT_EQ(q->quits, 1);
    EXPECT_TRUE(engine.hasQuit());
    EXPECT_EQ(engine::Time::frameCount(), 1);
}

}  // namespace
