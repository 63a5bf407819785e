// Test mode in the real game: the start page's test buttons, the gold bar's gift and the debug menu, opened
// and pressed as a finger would, reaching the real race controller and the real store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestKit.h"
#include "core/debug/DebugLayer2.h"
#include "core/debug/GameTestLayer.h"
#include "data/UserProfileData.h"
#include "game/DebugMenuTemplates.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarScript.h"
#include "stage/StageItemControl.h"
#include "ui/common/UIGoldBar.h"

using namespace gametest;

namespace {

// Profiles stay on the map's first page, where no map is forced open over the start page, and below their
// frontier, where no new-stage tip stands over it.
class DebugMenu : public ::testing::Test {
protected:
    // A maxLevel of 0 writes no profile, so the launch reads whatever the folder already holds. A
    // test that opens twice must reset `run` first: the new GameRun is built before the assignment
    // destroys the old one, and two engines would otherwise be alive together.
    void Open(bool debug, int maxLevel, int stage = 0, std::filesystem::path folder = FreshFolder("debug")) {
        GameOptions o;
        o.autopilot = false;
        o.debug = debug;
        if (maxLevel > 0) o.profileJson = ProfileJson(maxLevel, 100);
        o.stage = stage;
        run = std::make_unique<GameRun>(o, std::move(folder));
        // Waits at most 10 seconds of frames, 600 steps, for the first stage; the race controller
        // is fetched only after that.
        ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0), nullptr);
        race = run->race();
        ASSERT_NE(race, nullptr);
        run->Step(60);  // the start page has faded in and takes presses
    }
    // A press on the UI object at `path`, and the frames for what it opens to build itself.
    void Press(const std::string& path) {
        // Click works out the same point but returns only a bool; asking here first puts the
        // reason into the failure message.
        engine::Vector2 at;
        std::string why;
        ASSERT_TRUE(engine::UiClickPoint(path, at, why)) << why;
        ASSERT_TRUE(run->Click(path)) << path;
        // Click only queues the press and the release, so nothing reacts until frames run.
        run->Step(3);
    }
    // False both for an object that does not exist and for one that is inactive or sits under an
    // inactive parent.
    static bool Shows(const std::string& path) {
        engine::GameObject* go = engine::FindUiObject(path);
        return go && go->activeInHierarchy();
    }
    // Reads through `race`, which must therefore belong to the race scene now loaded.
    int Stage() const { return race->CurrentStage()->StageIndex(); }

    std::unique_ptr<GameRun> run;
    // Not owned. A reload of the race scene brings another controller, so a test that causes one
    // has to fetch this again.
    GameManager* race = nullptr;
};

TEST_F(DebugMenu, TestButtonsShowOnlyInTestMode) {
    struct Case {
        const char* name;
        bool debug;
    };
    // The same profile and stage are launched twice with only the debug flag changed, so each
    // difference below comes from that flag.
    for (const Case c : {Case{"shipped settings", false}, Case{"--debug", true}}) {
        SCOPED_TRACE(c.name);
        Open(c.debug, 5, 3);
        EXPECT_EQ(race->TestMode(), c.debug);
        EXPECT_EQ(run->Count("test_mode"), c.debug ? 1u : 0u);
        EXPECT_EQ(Shows("DebugMenuButton"), c.debug);
        EXPECT_EQ(Shows("UI_StartPage/TestGroup"), c.debug);
        EXPECT_EQ(Shows("UI_StartPage/TestGroup/LevelGroup/NextButton"), c.debug) << "fast level change comes with --debug";
        UIGoldBar* bar = engine::FindUiObject("GoldBarRoot/UIGoldBar")->GetComponent<UIGoldBar>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->m_DebugButton->gameObject().activeInHierarchy(), c.debug) << "already in the first race";
        if (c.debug) {
            Press("GoldBarRoot/UIGoldBar/DebugButton");
            // Open stores 100 gold and the gift adds 10000. The value is read from the store, not
            // from the live profile, which shows that the press also saved.
            EXPECT_EQ(run->StoredProfile()["goldData"]["gold"], 10100) << "the gift is saved";
        }
        EXPECT_FALSE(DebugLayer2::Current());
        // Ends this game before the next pass opens another.
        run.reset();
    }
}

// From stage 2 the presses give 1, 1 again at the lower limit, then 2 and 3. The last check shows
// that the game state's stage index moved along with the stage that was laid out.
TEST_F(DebugMenu, StartPageStageButtonsStepThroughTheRaceControllerAndNeverBelowOne) {
    Open(true, 5, 2);
    const std::string level = "UI_StartPage/TestGroup/LevelGroup/";
    Press(level + "PrevButton");
    EXPECT_EQ(Stage(), 1);
    EXPECT_TRUE(race->InMoveGuide()) << "stage 1 laid out as the tutorial";
    Press(level + "PrevButton");
    EXPECT_EQ(Stage(), 1);
    Press(level + "NextButton");
    Press(level + "NextButton");
    EXPECT_EQ(Stage(), 3);
    EXPECT_EQ(GameMainControl::Instance().SceneData.stageIndex, 3);
}

TEST_F(DebugMenu, InstantWinAndLoseFinishThePlayerAndOpenTheResultPage) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "lose");
        Open(true, 5, 4);
        Press(std::string("UI_StartPage/TestGroup/LevelGroup/") + (win ? "WinButton" : "LoseButton"));
        const engine::LogRecord* finished = run->StepUntilEvent("racer_finished", 2.0);
        ASSERT_NE(finished, nullptr);
        EXPECT_TRUE(finished->fields.value("isPlayer", false));
        // The fallback is the opposite of the expected value, so a record without the field fails
        // in both passes.
        EXPECT_EQ(finished->fields.value("win", !win), win);
        const engine::LogRecord* result = run->StepUntilEvent("result_opened", 10.0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->fields.value("win", !win), win);
        run.reset();
    }
}

// Starts on stage 1 so that the first press already meets the lower limit. The buttons here are
// found by their model names alone, without a path.
TEST_F(DebugMenu, TheMenuOpensFromItsButtonAndItsStageButtonsReachTheRace) {
    Open(true, 5, 1);
    Press("DebugMenuButton");
    ASSERT_TRUE(DebugLayer2::Current());
    Press("Stage Pre");
    EXPECT_EQ(Stage(), 1) << "stage 1 stays stage 1";
    Press("Stage Next");
    EXPECT_EQ(Stage(), 2);
    EXPECT_TRUE(DebugLayer2::Current()) << "the menu stays open for the next press";

    Press("StageMap");
    EXPECT_FALSE(DebugLayer2::Current()) << "closed before the map opens";
    EXPECT_TRUE(Shows("UI_StageSelectPopup"));
}

// Closing destroys the menu's objects while the group model in Config stays. The second opening
// has to build new buttons and link the model to them again.
TEST_F(DebugMenu, CloseAndReopenBuildsTheMenuAnew) {
    Open(true, 5, 3);
    Press("DebugMenuButton");
    DebugLayer2* first = DebugLayer2::Current();
    ASSERT_TRUE(first);
    Press("DebugLayer2/Frame/Panel/CloseButton");
    EXPECT_FALSE(DebugLayer2::Current());
    EXPECT_EQ(engine::FindUiObject("DebugLayer2"), nullptr);
    Press("DebugMenuButton");
    ASSERT_TRUE(DebugLayer2::Current());
    const auto& groups = DebugLayer2::Config().templatesList();
    EXPECT_TRUE(groups[0].buttonList[0].button) << "the model points at the buttons of the open menu";
}

TEST_F(DebugMenu, ReplaceSwitchesTheRosterAndLeavesTheRace) {
    Open(true, 5, 3);
    Press("DebugMenuButton");
    Press("Replace");
    EXPECT_FALSE(DebugLayer2::Current());
    // The fallback is 0, so reading 1 proves that the press wrote the key.
    EXPECT_EQ(run->engine().prefs().GetInt(GameTestLayer::kLoadPlayerNewKey, 0), 1);
    // A lost race below stage 5 reloads without an interstitial: the next race scene has the other roster.
    ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0, 2), nullptr);
    // The reload made a new race scene, so the pointer taken in Open no longer names the current
    // controller. Waiting for the second "stage_laid_out" is what tells the new scene from the
    // first, since the log keeps the earlier record.
    race = run->race();
    EXPECT_EQ(race->player->gameObject().prefabPath(), "avatar/player");
}

// Two launches share one folder. The first must keep it, or its destructor would delete the store
// before the second reads it; the second run removes it as usual.
TEST_F(DebugMenu, ResetLeavesAnEmptyStoreThatTheNextLaunchTakesForAFirstLaunch) {
    const std::filesystem::path folder = FreshFolder("reset");
    Open(true, 5, 3, folder);
    run->KeepFolder();
    Press("DebugMenuButton");
    Press("Reset");
    run->Step(2);
    EXPECT_TRUE(run->engine().hasQuit());
    // Checked before the reset, while the engine that owns the store still exists.
    EXPECT_TRUE(run->engine().prefs().Entries().empty());
    run.reset();

    // With maxLevel 0 and stage 0 the test adds nothing to the store, so stage 1, level 1 and no
    // gold come from the emptied store alone.
    Open(false, 0, 0, folder);
    EXPECT_EQ(Stage(), 1) << "a fresh profile opens on the tutorial";
    EXPECT_EQ(GameMainControl::Instance().ProfileData()->maxLevel, 1);
    EXPECT_EQ(GameMainControl::Instance().ProfileData()->gold(), 0);
}

// Groups of the model as the menu shows them: sorted by order, left out by ActiveFunc, three buttons a row.
TEST_F(DebugMenu, GroupsShowInOrderThreeButtonsARowAndOnlyWhenActive) {
    Open(true, 5, 3);
    DebugLayer2Config& config = DebugLayer2::Config();
    int created = 0;
    // `seven`, and `bare` below, are used again after more groups are added and the menu is built,
    // so the config has to keep references to its groups valid.
    DebugLayer2TemplatesData& seven = config.AddDefaultTemplates("Seven");
    seven.order = 10;
    for (const char* name : {"b1", "b2", "b3", "b4", "b5", "b6", "b7"}) seven.AddButton(name, [] {});
    seven.OnCreateAction = [&created](engine::GameObject* copy) { created += copy != nullptr; };
    // Its ActiveFunc always answers false, so neither the group nor its button may appear in the
    // menu.
    config.AddDefaultTemplates("Hidden").AddButton("never", [] {}).ActiveFunc = [] { return false; };
    DebugLayer2TemplatesData& bare = config.Add("Bare", DebugMenuTemplates::kButtonRowPath);
    // The same order as "Seven": equal orders keep the sequence in which the groups were added, so
    // this one is expected second.
    bare.order = 10;
    bare.AddButton("lost", [] {});

    ASSERT_TRUE(DebugLayer2::Create());
    run->Step(2);
    engine::RectTransform* content = DebugLayer2::Current()->m_ScrollRect->content.get();
    std::vector<std::string> shown;
    // Starts above the first group's expected top; from then on each top must be strictly lower
    // than the last, which also catches groups stacked on one spot.
    float lastTop = 1.0f;
    for (int i = 0; i < content->transform().childCount(); ++i) {
        engine::GameObject& group = content->transform().GetChild(i)->gameObject();
        auto* layer = group.GetComponent<DebugLayer2ChildLayer>();
        // A group without the layer component has no title to read, so its object name stands in:
        // "Bare" is listed as "ButtonRow".
        shown.push_back(layer ? layer->textName->text : group.name());
        const float top = engine::RectOf(&group)->anchoredPosition().y;
        EXPECT_LT(top, lastTop) << "each group below the one before";
        lastTop = top;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Seven", "ButtonRow", "Debug", "Stage Test", "Avatar Test", "GLD Test"}));
    EXPECT_EQ(created, 1);

    engine::Transform& sevenGroup = *content->transform().GetChild(0);
    auto* layer = sevenGroup.gameObject().GetComponent<DebugLayer2ChildLayer>();
    // Seven buttons at three a row need three rows, the last one holding a single button.
    EXPECT_EQ(layer->RowCount(), 3);
    std::vector<int> perRow;
    // Rows in the order they were made, each with its buttons in order.
    std::vector<engine::Transform*> rows;
    for (const DebugLayer2ButtonData& b : seven.buttonList) {
        ASSERT_TRUE(b.button) << b.name;
        engine::Transform* row = b.button->transform().parent();
        // A new entry starts whenever the parent differs from the previous button's. A button
        // placed out of sequence would thus add entries and break the expected 3, 3, 1.
        if (rows.empty() || rows.back() != row) {
            rows.push_back(row);
            perRow.push_back(0);
        }
        ++perRow.back();
        EXPECT_EQ(b.button->m_TextButton->text, b.name);
    }
    EXPECT_EQ(perRow, (std::vector<int>{3, 3, 1}));
    EXPECT_FALSE(engine::FindUiObject("never")) << "the hidden group made no buttons";
    EXPECT_FALSE(bare.buttonList[0].button) << "a template without a group layer gets no buttons";
}

}  // namespace
