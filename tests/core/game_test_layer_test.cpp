// The debug menu model, the game's debug groups and what their buttons do, and the FPS overlay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/DebugLayer2.h"
#include "core/debug/DebugSettings.h"
#include "core/debug/GameSettingTestButton.h"
#include "core/debug/GameTestLayer.h"
#include "core/debug/ShowFPS.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "testkit/EngineFixture.h"

namespace {

// Drives the debug menu without its window: GameTestLayer::Init fills the menu model, and Click
// looks up a button by group and name and runs its callback. Effects are read where they land, in
// PlayerPrefs, the hook callbacks, the log and the engine's quit flag. Hooks connect the buttons
// to screens that may not be open, so buttons are tried with hooks set and unset. The model
// belongs to the current engine, and a nested engine starts with an empty one. The later tests
// cover the model's sorting, the menu window and the FPS overlay.
class GameTestLayerTest : public testkit::EngineFixture {
protected:
    // Calls the stored callback directly, so no window is needed, but Init must have filled the
    // model first. FAIL returns only from this helper: a missing button marks the test as failed,
    // and the test body then carries on.
    void Click(const std::string& group, const std::string& button) {
        for (auto& g : DebugLayer2::Config().templatesList()) {
            if (g.name != group) continue;
            for (auto& b : g.buttonList) {
                if (b.name == button) {
                    b.OnClickAction();
                    return;
                }
            }
        }
        FAIL() << "no button " << group << "/" << button;
    }
};

TEST_F(GameTestLayerTest, InitRegistersTheFourGroupsWithTheirButtons) {
    GameTestLayer::Init();
    struct Expected {
        const char* group;
        std::vector<std::string> buttons;
    };
    const Expected expected[] = {
        {"Debug", {"Reset", "Test StartPage", "FPS"}},
        {"Stage Test", {"StageMap", "Stage Pre", "Stage Next"}},
        {"Avatar Test", {"Replace"}},
        {"GLD Test", {"AI Speed"}},
    };
    const auto& groups = DebugLayer2::Config().templatesList();
    // Must be an ASSERT, because the loop uses the group index to read the expected array, and a
    // longer list would run past its end.
    ASSERT_EQ(groups.size(), std::size(expected));
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(expected[i].group);
        EXPECT_EQ(groups[i].name, expected[i].group);
        EXPECT_EQ(groups[i].templatesName, "layer2_ChildPrefabs");
        std::vector<std::string> names;
        for (auto& b : groups[i].buttonList) {
            names.push_back(b.name);
            // Calling an empty std::function throws, so every registered button needs a callback.
            EXPECT_TRUE(static_cast<bool>(b.OnClickAction));
        }
        EXPECT_EQ(names, expected[i].buttons);
    }
}

TEST_F(GameTestLayerTest, InitReadsTheStoredStartPageFlag) {
    struct Case {
        bool stored;
        int value;
        bool hidden;
    };
    // Only a stored 1 hides the button. A missing key, 0 and even 2 leave it visible, so the flag
    // is a comparison with 1 and not a test for non-zero.
    const Case cases[] = {{false, 0, false}, {true, 1, true}, {true, 0, false}, {true, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored=" + std::to_string(c.stored) + " value=" + std::to_string(c.value));
        engine::Engine fresh;
        // Has to come before Init, which is the call that reads the preference.
        if (c.stored) engine::PlayerPrefs::SetInt("hideTestButtonInStartPage", c.value);
        GameTestLayer::Init();
        EXPECT_EQ(GameTestLayer::hideTestButtonInStartPage(), c.hidden);
    }
}

TEST_F(GameTestLayerTest, TestStartPageFlipsAndStoresTheFlagAndTellsAnOpenStartPage) {
    GameTestLayer::Init();
    Click("Debug", "Test StartPage");  // start page closed: only the flag changes
    EXPECT_TRUE(GameTestLayer::hideTestButtonInStartPage());
    // The fallback of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hideTestButtonInStartPage", -1), 1);

    std::vector<bool> shown;
    GameTestLayer::hooks().ShowStartPageTestAreaAction = [&shown](bool show) { shown.push_back(show); };
    Click("Debug", "Test StartPage");
    Click("Debug", "Test StartPage");
    // The hook receives whether to show the area, which is the opposite of the hide flag. The flag
    // is true before these two clicks, so the first makes it false and reports true, and the
    // second makes it true and reports false.
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    // Three clicks in all have stored 1, then 0, then 1.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hideTestButtonInStartPage", -1), 1);
}

TEST_F(GameTestLayerTest, StageButtonsStepTheStageButNeverBelowOne) {
    GameTestLayer::Init();
    struct Case {
        const char* button;
        int current;
        int selected;
    };
    // Stage Pre stops at 1, so from stage 1 it selects 1 again, while from 5 it selects 4. Stage
    // Next adds one with no upper limit checked here, and from 0 it gives 1.
    const Case cases[] = {{"Stage Pre", 1, 1}, {"Stage Pre", 5, 4}, {"Stage Next", 1, 2}, {"Stage Next", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.current));
        std::vector<int> selections;
        // Both hooks are replaced for each row because they capture that row's locals by reference
        // and must not be called once the row ends.
        GameTestLayer::hooks().CurrentStageIndexFunc = [&c] { return c.current; };
        GameTestLayer::hooks().SelectStageAction = [&selections](int index) { selections.push_back(index); };
        Click("Stage Test", c.button);
        // Comparing the whole vector also requires exactly one selection per click, including the
        // click that stays on stage 1.
        EXPECT_EQ(selections, std::vector<int>{c.selected});
    }
}

// That they close an open menu first is shown with the real menu in the game's tests.
TEST_F(GameTestLayerTest, StageMapAndReplaceReachTheirScreens) {
    GameTestLayer::Init();
    std::vector<std::string> calls;
    auto& hooks = GameTestLayer::hooks();
    hooks.OpenStageMapAction = [&calls] { calls.push_back("open map"); };
    hooks.ResetRaceAction = [&calls] { calls.push_back("reset race"); };

    Click("Stage Test", "StageMap");
    EXPECT_EQ(calls, (std::vector<std::string>{"open map"}));

    calls.clear();
    Click("Avatar Test", "Replace");
    // Replace toggles the stored value between 1 and 0. The key is unset at first, which counts as
    // off, so the first click stores 1 and the second stores 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LoadPlayerNew", -1), 1);
    Click("Avatar Test", "Replace");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LoadPlayerNew", -1), 0);
    // The race is reset on both clicks, whichever way the value was toggled, and the map hook is
    // not called.
    EXPECT_EQ(calls, (std::vector<std::string>{"reset race", "reset race"}));
}

TEST_F(GameTestLayerTest, ButtonsWhoseScreensAreAbsentOnlyDoTheirOwnPart) {
    GameTestLayer::Init();
    // No hook has been set, so each callback has to get past the empty ones without calling them.
    // Replace still stores its preference, since that part needs no screen.
    Click("Stage Test", "StageMap");
    Click("Stage Test", "Stage Next");
    Click("GLD Test", "AI Speed");
    Click("Avatar Test", "Replace");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LoadPlayerNew", -1), 1);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(GameTestLayerTest, TestLabelsShowOnlyInTestModeAndUntilTheMenuHidesThem) {
    struct Case {
        bool testMode;
        bool hidden;
        bool shown;
    };
    // The label shows only when test mode is on and the hide flag is off.
    const Case cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("testMode=" + std::to_string(c.testMode) + " hidden=" + std::to_string(c.hidden));
        DebugSettings::Instance()->SetIsEnabled(c.testMode);
        // The accessor returns a reference, so the flag can be set directly, without a click or a
        // stored preference.
        GameTestLayer::hideTestButtonInStartPage() = c.hidden;
        engine::GameObject* group = engine::GameObject::Create("TestGroup");
        engine::Text* label = engine::GameObject::Create("Name", &group->transform())->AddComponent<engine::Text>();
        // A marker text: if the label is not to be shown, ShowTestLabel must leave it untouched as
        // well as hide the group.
        label->text = "old";
        GameTestLayer::ShowTestLabel(group, label, "草原 3");
        EXPECT_EQ(group->activeSelf(), c.shown);
        EXPECT_EQ(label->text, c.shown ? "草原 3" : "old");
    }
    // The last row's settings still apply here, with test mode on and labels hidden. In that state
    // null pointers must be accepted.
    GameTestLayer::ShowTestLabel(nullptr, nullptr, "nothing to show it on");
}

TEST_F(GameTestLayerTest, AiSpeedWritesTheWholeTableAsOneErrorLine) {
    GameTestLayer::Init();
    // Each row becomes one line in the form "first : second - third", so {1, 10, 12} gives "1 : 10
    // - 12" and a newline. All rows are joined into a single log record.
    GameTestLayer::hooks().AiSpeedRowsFunc = [] {
        return std::vector<GameTestLayer::AiSpeedRow>{{1, 10, 12}, {2, 11, 14}};
    };
    Click("GLD Test", "AI Speed");
    // Guards the reads of the first record below, which would be out of range if nothing had been
    // logged.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log.records[0].text, "1 : 10 - 12\n2 : 11 - 14\n");
}

TEST_F(GameTestLayerTest, ResetDeletesEverySavedKeyAndQuits) {
    GameTestLayer::Init();
    // One integer and one string key, neither written by the debug menu, show that Reset is not
    // limited to the menu's own preferences.
    engine::PlayerPrefs::SetInt("UserProfileData", 3);
    engine::PlayerPrefs::SetString("StageMapSaveData", "{}");
    Click("Debug", "Reset");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("UserProfileData"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("StageMapSaveData"));
    // Quitting is a request recorded on the engine, so the test can read it and keep running.
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(GameTestLayerTest, FpsShowsHidesAndShowsTheSameOverlayAgain) {
    GameTestLayer::Init();
    // Init only registers the button; the overlay is created by the first click.
    EXPECT_EQ(ShowFPS::Instance(), nullptr);
    Click("Debug", "FPS");
    ShowFPS* overlay = ShowFPS::Instance();
    ASSERT_NE(overlay, nullptr);
    Step();  // the overlay makes its labels
    // Counted after the step so that the labels are included. Taken earlier, the final comparison
    // would see them as extra objects.
    const size_t objects = engine.world().ObjectCount();
    EXPECT_EQ(overlay->gameObject().name(), "FPS");
    // The overlay lives in the persistent scene, not in the scene that was open when it was
    // created.
    EXPECT_EQ(engine.world().SceneOf(overlay->gameObject()), engine::World::kPersistentScene);
    EXPECT_TRUE(overlay->gameObject().activeSelf());
    // Hiding deactivates the object without destroying it, which is why the overlay pointer stays
    // usable for the following checks.
    Click("Debug", "FPS");
    EXPECT_FALSE(overlay->gameObject().activeSelf());
    Click("Debug", "FPS");
    EXPECT_EQ(ShowFPS::Instance(), overlay);
    EXPECT_TRUE(overlay->gameObject().activeSelf());
    // Gives a second overlay, if one had been made, a frame to add its labels before the objects
    // are counted again.
    Step();
    EXPECT_EQ(engine.world().ObjectCount(), objects) << "no second overlay";
}

TEST_F(GameTestLayerTest, TheMenuModelBelongsToItsEngine) {
    GameTestLayer::Init();
    {
        // The inner engine becomes the current one while this block lasts, so Config answers with
        // its own empty model. When it is destroyed, the outer engine and its four groups are
        // current again.
        engine::Engine inner;
        EXPECT_TRUE(DebugLayer2::Config().templatesList().empty());
    }
    EXPECT_EQ(DebugLayer2::Config().templatesList().size(), 4u);
}

TEST(DebugLayer2ConfigTest, SortsByOrderHighestFirstAndKeepsTheOrderAddedForTies) {
    DebugLayer2Config config;
    config.AddDefaultTemplates("a");
    // Add returns a reference to the stored entry, so setting the order here changes the model
    // itself and not a copy.
    config.Add("b", "custom").order = 5;
    config.AddDefaultTemplates("c");
    config.AddDefaultTemplates("d").order = 5;
    config.AddDefaultTemplates("e").order = -1;
    std::string sorted;
    for (DebugLayer2TemplatesData* g : config.GetSortList()) sorted += g->name;
    // b and d share order 5 and keep the sequence they were added in, then come a and c with the
    // default order, and e with -1 is last.
    EXPECT_EQ(sorted, "bdace");
    // Read after GetSortList: b is still at index 1, so sorting returns a separate list of
    // pointers and leaves the stored sequence alone.
    EXPECT_EQ(config.templatesList()[1].templatesName, "custom");
    EXPECT_EQ(config.templatesList()[0].templatesName, "layer2_ChildPrefabs");
}

TEST(DebugLayer2ConfigTest, ButtonsAreAppendedInOrder) {
    DebugLayer2Config config;
    // Each button adds a different power of ten, so one run of each gives 1 + 10 + 100 = 111, and
    // a skipped button would leave a zero in its place.
    int clicked = 0;
    config.AddDefaultTemplates("g")
        .AddButton("one", [&clicked] { clicked += 1; })
        .AddButtons({{"two", [&clicked] { clicked += 10; }}, {"three", [&clicked] { clicked += 100; }}});
    const auto& buttons = config.templatesList()[0].buttonList;
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].name, "one");
    EXPECT_EQ(buttons[2].name, "three");
    for (auto& b : buttons) b.OnClickAction();
    EXPECT_EQ(clicked, 111);
}

using DebugLayer2Test = testkit::EngineFixture;

class GameSettingTestButtonTest : public testkit::EngineFixture {
protected:
    // Registers the template under the path the menu loads from, before any test presses the
    // button. Without it, creating the menu fails, as the DebugLayer2Test case shows.
    GameSettingTestButtonTest() {
        // A bare menu window: the game's own look is its layer's business.
        engine.resources().RegisterPrefab(DebugLayer2::kResourcePath, [](engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create("DebugLayer2", parent);
            go->AddComponent<DebugLayer2>();
            return go;
        });
    }
};

TEST_F(GameSettingTestButtonTest, OutsideTestModeItHidesItselfAndInTestModeItOpensOneMenu) {
    for (bool testMode : {false, true}) {
        SCOPED_TRACE(testMode ? "test mode" : "shipped");
        DebugSettings::Instance()->SetIsEnabled(testMode);
        engine::GameObject* go = engine::GameObject::Create("TestButton");
        GameSettingTestButton::Attach(go->AddComponent<engine::Button>());
        // Lets the attached component run a frame before its effect on the object is read.
        Step();
        EXPECT_EQ(go->activeSelf(), testMode);
        // The rest needs the menu to open, which is only expected in test mode.
        if (!testMode) continue;
        go->GetComponent<engine::Button>()->Press();
        DebugLayer2* menu = DebugLayer2::Current();
        ASSERT_NE(menu, nullptr);
        // A second press while the menu is open must keep the existing window, so the pointer
        // stays the same.
        go->GetComponent<engine::Button>()->Press();
        EXPECT_EQ(DebugLayer2::Current(), menu) << "at most one menu";
        DebugLayer2::Close();
        EXPECT_EQ(DebugLayer2::Current(), nullptr);
        DebugLayer2::Close();  // nothing open: nothing happens
    }
}

TEST_F(DebugLayer2Test, WithoutItsTemplateTheMenuDoesNotOpenAndSaysSo) {
    // This fixture registers no template, so Create has nothing to build from. It returns null,
    // logs the missing name and leaves no current menu.
    EXPECT_EQ(DebugLayer2::Create(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Resources: missing template \"DebugLayer2\""));
    EXPECT_EQ(DebugLayer2::Current(), nullptr);
}

class ShowFpsTest : public testkit::EngineFixture {};

TEST_F(ShowFpsTest, MeasuresTheFrameRateOverShortRealTimeWindows) {
    ShowFPS::Show();
    ShowFPS* overlay = ShowFPS::Instance();
    Step();  // Start
    EXPECT_EQ(overlay->style().fontSize, 50);
    EXPECT_EQ(overlay->style().color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(overlay->fpsRect(), (engine::Rect{0, 0, 100, 100}));
    // Starts at y = 100, directly below the first rectangle, which is 100 high.
    EXPECT_EQ(overlay->dtimeRect(), (engine::Rect{0, 100, 100, 100}));
    // Reads zero until the first measuring window is complete.
    EXPECT_EQ(overlay->FPS(), 0.0f);
    Step(3);  // 0.05 s of headless frames: the first window also counts the frame it started in
    // Four frames are counted over 0.05 s, and 4 / 0.05 = 80. The extra one is the frame in which
    // the window started.
    EXPECT_NEAR(overlay->FPS(), 80.0f, 0.01f);
    Step(3);
    // The second window holds just its own three frames: 3 / 0.05 = 60, the true headless rate.
    EXPECT_NEAR(overlay->FPS(), 60.0f, 0.01f);
    EXPECT_NEAR(overlay->FrameDeltaTime(), 1.0f / 60.0f, 1e-4f);
    // rfind with position 0 can only match at the start, so this checks the prefix and leaves the
    // number's format open.
    EXPECT_EQ(overlay->Label().rfind("FPS: ", 0), 0u);
    ShowFPS::Hide();
    Step(30);  // hidden: no frames counted, no updates
    // The last measured value stays readable while the overlay is hidden.
    EXPECT_NEAR(overlay->FPS(), 60.0f, 0.01f);
}

}  // namespace
