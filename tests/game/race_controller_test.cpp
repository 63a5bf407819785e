// The race controller in its real race scene: the roster and its lanes, stage picks, the tips of new stages,
// the unlock progress, the finish ranking and the rules for leaving a race; and test mode, with the start
// page's test buttons, the gold bar's gift and the debug menu pressed as a finger would.
#include <gtest/gtest.h>

#include <set>

#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "game/GameTestKit.h"
#include "core/debug/DebugLayer2.h"
#include "core/debug/GameTestLayer.h"
#include "game/DebugMenuTemplates.h"
#include "game/GameUIControl.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "stage/StageItemControl.h"
#include "ui/common/UIGoldBar.h"

namespace {

using gametest::GameOptions;
using gametest::GameRun;
using gametest::FreshFolder;
using gametest::ProfileJson;

// The race scene on a stage, waiting on its start page; nobody presses anything.
class RaceScene : public ::testing::Test {
protected:
    // The autopilot is off, so a scene opened here goes no further than its start page by itself.
    // With stage left at 0 the profile decides: Open(8) lays out stage 8, its frontier. The wait
    // for stage_laid_out comes before run->race() is read, as the tests use the laid-out stage at
    // once. A failed ASSERT in here leaves only this helper, not the calling test.
    void Open(int maxLevel, int stage = 0, int gold = 0, std::vector<std::pair<std::string, std::string>> ints = {}) {
        GameOptions o;
        o.autopilot = false;
        o.profileJson = ProfileJson(maxLevel, gold);
        o.stage = stage;
        o.storeInts = std::move(ints);
        run = std::make_unique<GameRun>(o);
        ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0), nullptr);
        race = run->race();
        ASSERT_NE(race, nullptr);
    }
    static float Lane(AvatarScript* a) { return a->MoveControl()->offset_X; }
    static bool Shown(AvatarScript* a) { return a->gameObject().activeSelf(); }
    std::vector<std::string> Tips() {
        std::vector<std::string> out;
        for (const engine::LogRecord* r : run->log().Events("tip_new_stage")) out.push_back(r->fields.value("text", ""));
        return out;
    }

    // Owns the whole game. race points into its current scene, so it is stale once that scene is
    // replaced or run is reset, and has to be read again from run->race().
    std::unique_ptr<GameRun> run;
    GameManager* race = nullptr;
};

// One stage and the roster expected on it. lane1 and lane3 are compared only when that rival is
// shown, so their zeros in the rows without rivals are fillers. Rival 2 is checked for being shown
// but has no expected lane here.
struct LaneCase {
    int stage;
    float player;
    bool rival1, rival2, rival3;
    float lane1, lane3;
};

class Lanes : public RaceScene, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(Lanes, RivalsAndLanesFollowTheStage) {
    const LaneCase& c = GetParam();
    Open(c.stage);
    // Hidden rivals stay in the roster: it holds four avatars even on stage 1, where the player
    // rides alone. The indices are therefore fixed, with the player at 0 and the rivals at 1 to 3.
    ASSERT_EQ(race->avatars.size(), 4u);
    EXPECT_FLOAT_EQ(Lane(race->avatars[0].get()), c.player);
    EXPECT_EQ(Shown(race->avatars[1].get()), c.rival1);
    EXPECT_EQ(Shown(race->avatars[2].get()), c.rival2);
    EXPECT_EQ(Shown(race->avatars[3].get()), c.rival3);
    if (c.rival1) {
        EXPECT_FLOAT_EQ(Lane(race->avatars[1].get()), c.lane1);
    }
    if (c.rival3) {
        EXPECT_FLOAT_EQ(Lane(race->avatars[3].get()), c.lane3);
    }
}

// Stages 7 and 8 sit on either side of a change: at 7 the player rides in the middle at 0 between
// rivals at -2.5 and 2.5; at 8 rival 2 joins, the player moves to 1.2 and the outer lanes widen to
// -3.6 and 3.6.
INSTANTIATE_TEST_SUITE_P(Stages, Lanes,
                         ::testing::Values(LaneCase{1, 0.0f, false, false, false, 0, 0},
                                           LaneCase{2, 0.0f, true, false, true, -2.5f, 2.5f},
                                           LaneCase{6, 0.0f, false, false, false, 0, 0},  // the player alone on a bonus jump stage
                                           LaneCase{7, 0.0f, true, false, true, -2.5f, 2.5f},
                                           LaneCase{8, 1.2f, true, true, true, -3.6f, 3.6f},
                                           LaneCase{30, 1.2f, true, true, true, -3.6f, 3.6f}),
                         [](const auto& info) { return "stage" + std::to_string(info.param.stage); });

TEST_F(RaceScene, RivalsWearThreeDifferentThemesNeverThePlayers) {
    Open(8);
    // Sets drop duplicates, so three rivals leave three names only if no two wear the same
    // material. The player's names are then looked up in the same sets and must not be there.
    // Cloths and horses are compared apart, so a match in either one fails.
    std::set<std::string> jockeys, horses;
    for (size_t i = 1; i < 4; ++i) {
        AvatarScript* a = race->avatars[i].get();
        ASSERT_TRUE(a->smrJockeyCloths && a->smrHorseBody);
        jockeys.insert(a->smrJockeyCloths->sharedMaterial()->name);
        horses.insert(a->smrHorseBody->sharedMaterial()->name);
    }
    EXPECT_EQ(jockeys.size(), 3u);
    EXPECT_EQ(horses.size(), 3u);
    AvatarScript* p = race->avatars[0].get();
    EXPECT_EQ(jockeys.count(p->smrJockeyCloths->sharedMaterial()->name), 0u);
    EXPECT_EQ(horses.count(p->smrHorseBody->sharedMaterial()->name), 0u);
}

TEST_F(RaceScene, PickingStagesOnTheMapRelaysTheRaceAndHidesOrShowsTheRivals) {
    Open(9, 3);
    StageItemControl* first = race->CurrentStage();
    race->SelectStage(3);  // already laid out: nothing changes
    EXPECT_EQ(race->CurrentStage(), first);
    EXPECT_EQ(run->Count("stage_laid_out"), 1u);
    // Stage 1 runs as the move guide and hides rivals 1 and 3. The pick of stage 3 afterwards has
    // to undo both, so nothing of the guide may stick to the race.
    race->SelectStage(1);
    EXPECT_TRUE(race->InMoveGuide());
    EXPECT_FALSE(Shown(race->avatars[1].get()));
    EXPECT_FALSE(Shown(race->avatars[3].get()));
    race->SelectStage(3);
    EXPECT_FALSE(race->InMoveGuide());
    EXPECT_TRUE(Shown(race->avatars[1].get()));
    EXPECT_TRUE(Shown(race->avatars[3].get()));
    EXPECT_FALSE(race->IsNewStage()) << "stage 3 is below the frontier 9";
    EXPECT_EQ(GameMainControl::Instance().SceneData.stageIndex, 3);
}

TEST_F(RaceScene, TheFirstJumpTrainingAndTheThirdRivalEachAnnounceThemselvesOnce) {
    Open(6);
    // The texts read: jump training, race against 3 rivals, jump bonus stage. The picks of 8 and
    // 12 lie above the profile's level 6 and count as new. Stage 6 adds the first text, 8 the
    // second, 12 the third, and the return to 8 adds nothing.
    EXPECT_EQ(Tips(), std::vector<std::string>{"跳跃训练"});
    race->SelectStage(8);
    race->SelectStage(12);  // the next new player-jump stage: a bonus stage now
    race->SelectStage(8);   // the third rival's tip was shown already
    EXPECT_EQ(Tips(), (std::vector<std::string>{"跳跃训练", "与3个对手比赛", "跳跃奖励关卡"}));
}

TEST_F(RaceScene, AnOlderStageShowsNoTips) {
    Open(20, 6);
    EXPECT_TRUE(Tips().empty());
}

TEST_F(RaceScene, ASecondJumpSceneLogsAnErrorAndLoadsOnce) {
    Open(3);
    // No frame runs between the two calls, so the second arrives while the first load is still
    // pending. Both calls log the warning, the second adds the error, and a single reload is
    // recorded.
    race->JumpScene();
    race->JumpScene();
    EXPECT_EQ(run->log().Count(GameManager::kLogLoadWarning), 2);
    EXPECT_EQ(run->log().Count(GameManager::kLogLoadError), 1);
    EXPECT_EQ(run->Count("scene_reload"), 1u);
}

TEST_F(RaceScene, ASecondResetWhileTheInterstitialRunsDoesNothing) {
    Open(4);  // stages 1 to 5 share the first map page: no map is forced open
    // The win is written into the record instead of being raced for. It matters for what OnReset
    // does: a lost race this early reloads without an interstitial, and there would be no request
    // to count.
    race->player->WinRecord.win = true;
    race->OnReset();
    race->OnReset();
    run->Step(2);
    size_t inter = 0;
    for (const engine::LogRecord* r : run->log().Events("ad_requested"))
        inter += r->fields.value("location", "") == "LevelEndInter";
    EXPECT_EQ(inter, 1u);
}

TEST_F(RaceScene, AHiddenRivalGetsAProfileAndAReducedCapButNeverRuns) {
    Open(4);  // stages 1 to 5 share the first map page: no map is forced open
    race->OnTapToPlay();
    const engine::LogRecord* started = run->StepUntilEvent("race_started", 5.0);
    ASSERT_NE(started, nullptr);
    // The player and rivals 1 and 3 run on stage 4. Rival 2 is hidden and must not be counted,
    // although it gets a speed cap too.
    EXPECT_EQ(started->fields.value("racers", 0), 3);
    AvatarScript* hidden = race->avatars[2].get();
    const float playerTop = race->player->moveSpeedLimit().y;
    const float cap = hidden->moveSpeedLimit().y;
    EXPECT_GE(cap, playerTop * GameManager::kRivalCapMin - 1e-3f);
    EXPECT_LE(cap, playerTop * GameManager::kRivalCapMax + 1e-3f);
    run->Step(60);
    EXPECT_FLOAT_EQ(hidden->MoveControl()->MoveDistance(), 0.0f);
    // Of the two running rivals, at least one is held below the player.
    int held = 0;
    for (size_t i : {1u, 3u}) held += race->avatars[i]->moveSpeedLimit().y < playerTop;
    EXPECT_GE(held, 1);
}

TEST_F(RaceScene, TheGameStandsStillWhileInTheBackgroundAndAHeldPressEndsOnReturn) {
    Open(4);  // stages 1 to 5 share the first map page: no map is forced open
    race->OnTapToPlay();
    ASSERT_NE(run->StepUntilEvent("race_started", 5.0), nullptr);
    engine::Engine& e = run->engine();
    // Only the press is queued, never a release, so the finger stays down over the steps that
    // follow. When pointerHeld is false later on, it is the change of focus that ended the press.
    e.QueueInput({engine::InputEvent::Type::PointerDown, {270.0f, 400.0f}, engine::KeyCode::None});
    run->Step(60);
    const float before = race->player->MoveControl()->MoveDistance();
    EXPECT_GT(before, 0.0f) << "the held finger gallops";
    e.SetFocus(false);
    run->Step(120);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(race->player->MoveControl()->MoveDistance(), before) << "no ground covered while away";
    e.SetFocus(true);
    run->Step(2);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(e.input().pointerHeld()) << "the finger that held the press is gone";
    run->Step(30);
    EXPECT_GT(race->player->MoveControl()->MoveDistance(), before) << "the race goes on";
}

TEST_F(RaceScene, TheDebugMenuReachesTheRaceThroughItsHooksWhileTheSceneLives) {
    Open(9, 3);
    GameTestLayer::Hooks& hooks = GameTestLayer::hooks();
    ASSERT_TRUE(hooks.CurrentStageIndexFunc && hooks.SelectStageAction && hooks.AiSpeedRowsFunc);
    EXPECT_EQ(hooks.CurrentStageIndexFunc(), 3);
    hooks.SelectStageAction(5);
    EXPECT_EQ(race->CurrentStage()->StageIndex(), 5);
    const auto rows = hooks.AiSpeedRowsFunc();
    const GameGLDRemoteData& table = *GameMainControl::Instance().GLDRemoteData();
    ASSERT_EQ(rows.size(), table.datas.size());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().level, table.datas.back().Level);
    EXPECT_EQ(rows.back().maxSpeed, table.datas.back().RivalSpeedMax);
    // Between the races, while "loading" stands in, the menu has no race to reach.
    race->JumpScene();
    // The controller is gone once instance() is null, so race must not be touched from here on;
    // only the static hooks are looked at. They have to be cleared with the scene, or a menu press
    // would call into a destroyed controller.
    ASSERT_TRUE(run->StepUntil([&] { return GameManager::instance() == nullptr; }, 5.0));
    EXPECT_FALSE(GameTestLayer::hooks().SelectStageAction);
}

TEST_F(RaceScene, SlowMotionEasesTheTimeScaleAndThePhysicsStepTogether) {
    Open(4);
    race->SlowMo(0.5f);
    run->Step(3);  // part of the 0.1 s tween
    const float midway = engine::Time::timeScale();
    EXPECT_LT(midway, 1.0f);
    EXPECT_GT(midway, 0.5f);
    // The physics step stays 0.02 times the time scale during the tween too, and reaches 0.01 at
    // half speed. Game time and step shrink together, so the physics keeps its number of steps per
    // real second in slow motion.
    EXPECT_NEAR(engine::Time::fixedDeltaTime(), 0.02f * midway, 1e-6f);
    run->Step(10);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.01f);
    race->SlowMo(1.0f);  // a second call replaces the first
    run->Step(10);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

// from and to are expected of the first entry, complete of the last; with a single entry both
// speak of the same group. done lists the ids of the groups already completed.
struct UnlockCase {
    const char* name;
    bool isNew;
    int stage;
    std::vector<std::string> done;
    size_t entries;
    float from, to;
    bool complete;
};

class UnlockList : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(UnlockList, WinningAStageAdvancesEveryOpenGroupThatHoldsIt) {
    StageConfigFile catalogue;
    // Group a spans stages 3 to 6, four in all, so each win is worth a quarter: stage 5 is its
    // third and takes it from 2/4 to 3/4. Group b holds stage 5 alone, so the same win completes
    // it.
    StageUnlockConfigData a, b;
    a.id = "a";
    a.startLevel = 3;
    a.endLevel = 6;
    b.id = "b";
    b.startLevel = 5;
    b.endLevel = 5;
    catalogue.stageUnlockConfigs = {a, b};
    UserProfileData profile;
    profile.unlockList = GetParam().done;
    auto list = GameUIControl::GetUnlockList(catalogue, profile, GetParam().isNew, GetParam().stage);
    ASSERT_EQ(list.size(), GetParam().entries);
    if (list.empty()) return;
    EXPECT_FLOAT_EQ(list[0].fromProgress, GetParam().from);
    EXPECT_FLOAT_EQ(list[0].toProgress, GetParam().to);
    EXPECT_EQ(list.back().isComplete, GetParam().complete);
}

// With stage 5 the first entry is a and the last is b, so the flag is true for b while a still
// stands at 0.75. Once b is listed as done only a is left and the flag turns false. Stage 4 lies
// inside a but is not new, so it moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockList,
    ::testing::Values(UnlockCase{"first_stage_of_a_group", true, 3, {}, 1, 0.0f, 0.25f, false},
                      UnlockCase{"stage_in_two_groups", true, 5, {}, 2, 0.5f, 0.75f, true},
                      UnlockCase{"last_stage_completes", true, 6, {}, 1, 0.75f, 1.0f, true},
                      UnlockCase{"completed_group_skipped", true, 5, {"b"}, 1, 0.5f, 0.75f, false},
                      UnlockCase{"older_stage_advances_nothing", false, 4, {}, 0, 0, 0, false},
                      UnlockCase{"outside_every_group", true, 9, {}, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Four racers of the real templates with records as the ranking finds them.
class Ranking : public RaceScene {};

TEST_F(Ranking, WinnersRankByTheirBrakeLineMomentNotByWhenTheyStopped) {
    Open(9);
    std::vector<AvatarScript*> racers;
    for (auto& a : race->avatars) racers.push_back(a.get());
    // Player stopped first but crossed second; rival 3 crossed first; rival 2 lost.
    racers[0]->WinRecord.win = true;
    racers[0]->WinRecord.time = 200;
    racers[3]->WinRecord.win = true;
    racers[3]->WinRecord.time = 100;
    racers[2]->WinRecord.win = false;
    racers[2]->WinRecord.time = 50;
    racers[1]->WinRecord.win = true;
    racers[1]->WinRecord.time = 300;
    // The list is in the order of stopping: player, rival 2, rival 3, rival 1. By time the winners
    // come out as 100, 200, 300, that is rival 3, player, rival 1, and take places 1 to 3. The
    // loser has the smallest time of all, 50, so a ranking by time alone would put it first.
    std::vector<AvatarScript*> finished = {racers[0], racers[2], racers[3], racers[1]};
    RankWinnersByBrakeLine(finished);
    EXPECT_EQ(racers[3]->WinRecord.winIndex, 1);
    EXPECT_EQ(racers[0]->WinRecord.winIndex, 2);
    EXPECT_EQ(racers[1]->WinRecord.winIndex, 3);
    EXPECT_EQ(racers[2]->WinRecord.winIndex, 0) << "a loser is not ranked";
}

// ---------------------------------------------------------------- test mode

// Profiles stay on the map's first page, where no map is forced open over the start page, and below their
// frontier, where no new-stage tip stands over it.
class DebugMenu : public ::testing::Test {
protected:
    // With maxLevel 0 no profile is handed over and the game starts from what the folder holds,
    // which the reset test uses for its second launch. The default folder is evaluated anew at
    // each call, so two runs share files only when a test passes the same folder.
    void Open(bool debug, int maxLevel, int stage = 0, std::filesystem::path folder = FreshFolder("debug")) {
        GameOptions o;
        o.autopilot = false;
        o.debug = debug;
        if (maxLevel > 0) o.profileJson = ProfileJson(maxLevel, 100);
        o.stage = stage;
        run = std::make_unique<GameRun>(o, std::move(folder));
        ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0), nullptr);
        race = run->race();
        ASSERT_NE(race, nullptr);
        run->Step(60);  // the start page has faded in and takes presses
    }
    // A press on the UI object at `path`, and the frames for what it opens to build itself.
    void Press(const std::string& path) {
        engine::Vector2 at;
        std::string why;
        ASSERT_TRUE(engine::UiClickPoint(path, at, why)) << why;
        ASSERT_TRUE(run->Click(path)) << path;
        run->Step(3);
    }
    // False for an object that does not exist as well as for one that is switched off, itself or
    // through a parent. A test that needs an object to be gone asks FindUiObject directly.
    static bool Shows(const std::string& path) {
        engine::GameObject* go = engine::FindUiObject(path);
        return go && go->activeInHierarchy();
    }
    int Stage() const { return race->CurrentStage()->StageIndex(); }

    std::unique_ptr<GameRun> run;
    GameManager* race = nullptr;
};

TEST_F(DebugMenu, TestButtonsShowOnlyInTestMode) {
    struct Case {
        const char* name;
        bool debug;
    };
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
            // Open gives the profile 100 gold, so the button's gift is 10000.
            EXPECT_EQ(run->StoredProfile()["goldData"]["gold"], 10100) << "the gift is saved";
        }
        EXPECT_FALSE(DebugLayer2::Current());
        // Ends this game before the next is built. Open assigns run only after the new GameRun is
        // constructed, so without this two games would be alive at once and share the singletons.
        run.reset();
    }
}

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
        // The fallback is the opposite of the expected value, so an event that lacks the field
        // fails instead of passing by chance. The result event below is read the same way.
        EXPECT_EQ(finished->fields.value("win", !win), win);
        const engine::LogRecord* result = run->StepUntilEvent("result_opened", 10.0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->fields.value("win", !win), win);
        run.reset();
    }
}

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
    // The config outlives the menu, so its button fields have to be set again by the new build;
    // closing destroyed the buttons they pointed at before.
    EXPECT_TRUE(groups[0].buttonList[0].button) << "the model points at the buttons of the open menu";
}

TEST_F(DebugMenu, ReplaceSwitchesTheRosterAndLeavesTheRace) {
    Open(true, 5, 3);
    Press("DebugMenuButton");
    Press("Replace");
    EXPECT_FALSE(DebugLayer2::Current());
    EXPECT_EQ(run->engine().prefs().GetInt(GameTestLayer::kLoadPlayerNewKey, 0), 1);
    // A lost race below stage 5 reloads without an interstitial: the next race scene has the other roster.
    ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0, 2), nullptr);
    // The reload replaced the controller, so the old pointer is dead. The wait above asks for the
    // second stage_laid_out because Open has already seen the first.
    race = run->race();
    EXPECT_EQ(race->player->gameObject().prefabPath(), "avatar/player");
}

TEST_F(DebugMenu, ResetLeavesAnEmptyStoreThatTheNextLaunchTakesForAFirstLaunch) {
    const std::filesystem::path folder = FreshFolder("reset");
    Open(true, 5, 3, folder);
    // The folder must outlast the first run, since the second launch below opens the same one.
    // That launch is given no profile, so what it finds there is what the reset left.
    run->KeepFolder();
    Press("DebugMenuButton");
    Press("Reset");
    run->Step(2);
    EXPECT_TRUE(run->engine().hasQuit());
    EXPECT_TRUE(run->engine().prefs().Entries().empty());
    run.reset();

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
    DebugLayer2TemplatesData& seven = config.AddDefaultTemplates("Seven");
    // Order 10 brings Seven and the bare group ahead of the stock groups. Between the two, which
    // share the number, the order of adding decides.
    seven.order = 10;
    for (const char* name : {"b1", "b2", "b3", "b4", "b5", "b6", "b7"}) seven.AddButton(name, [] {});
    seven.OnCreateAction = [&created](engine::GameObject* copy) { created += copy != nullptr; };
    config.AddDefaultTemplates("Hidden").AddButton("never", [] {}).ActiveFunc = [] { return false; };
    // A bare button row used as a group template. It carries no DebugLayer2ChildLayer, so it still
    // appears in the menu, but under its object's name, ButtonRow, and without its button.
    DebugLayer2TemplatesData& bare = config.Add("Bare", DebugMenuTemplates::kButtonRowPath);
    bare.order = 10;
    bare.AddButton("lost", [] {});

    ASSERT_TRUE(DebugLayer2::Create());
    run->Step(2);
    engine::RectTransform* content = DebugLayer2::Current()->m_ScrollRect->content.get();
    std::vector<std::string> shown;
    float lastTop = 1.0f;
    for (int i = 0; i < content->transform().childCount(); ++i) {
        engine::GameObject& group = content->transform().GetChild(i)->gameObject();
        auto* layer = group.GetComponent<DebugLayer2ChildLayer>();
        shown.push_back(layer ? layer->textName->text : group.name());
        const float top = engine::RectOf(&group)->anchoredPosition().y;
        EXPECT_LT(top, lastTop) << "each group below the one before";
        lastTop = top;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Seven", "ButtonRow", "Debug", "Stage Test", "Avatar Test", "GLD Test"}));
    EXPECT_EQ(created, 1);

    engine::Transform& sevenGroup = *content->transform().GetChild(0);
    auto* layer = sevenGroup.gameObject().GetComponent<DebugLayer2ChildLayer>();
    EXPECT_EQ(layer->RowCount(), 3);
    std::vector<int> perRow;
    // Rows in the order they were made, each with its buttons in order.
    std::vector<engine::Transform*> rows;
    for (const DebugLayer2ButtonData& b : seven.buttonList) {
        ASSERT_TRUE(b.button) << b.name;
        engine::Transform* row = b.button->transform().parent();
        // A new row is counted when a button's parent differs from the last one seen. Seven
        // buttons give 3, 3, 1; a button put back into an earlier row would open an extra entry
        // and break that list.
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
