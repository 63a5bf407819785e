// Whole races through the real game loop, headless: launch, the start page, the countdown, the race ridden
// by the autopilot, the finish, the result page, the payout, the save and the reload into the next race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "data/GameConfigData.h"
#include "game/GameTestKit.h"
#include "game/GameUIControl.h"
#include "racer/AvatarScript.h"

namespace {

using gametest::GameOptions;
using gametest::GameRun;
using gametest::ProfileJson;

// Runs the whole game and judges it by its structured log: a test sets a starting profile, steps
// until a named event appears, then compares the event's fields with expected values and the
// stored profile. A won race logs stage_laid_out, race_started, result_opened, gold_paid and
// scene_reload in that order, and saved progress is read after the reload. The autopilot rides
// unless a test turns it off and clicks, presses back or calls the race object itself. Locations
// lists the places of the requested ads of one kind in log order, so an empty list means that none
// was requested.
std::vector<std::string> Locations(GameRun& run, const std::string& kind) {
    std::vector<std::string> out;
    for (const engine::LogRecord* r : run.log().Events("ad_requested"))
        if (r->fields.value("kind", "") == kind) out.push_back(r->fields.value("location", ""));
    return out;
}

TEST(RaceLoop, FirstLaunchPlaysTheTutorialOnStageOneWithTimeFrozenAndReleasedByTheGuides) {
    GameOptions o;
    GameRun run(o);
    // Game time is frozen while a tutorial tip waits for the finger, and runs again once it is answered.
    bool frozen = false;
    bool resumedAfterFreeze = false;
    // Looks at the time scale once a frame. frozen stays true once set, so resumedAfterFreeze can
    // turn true only on a running frame that follows a frozen one.
    const int watcher = run.engine().AddSystem(engine::FramePhase::LateUpdate, [&] {
        if (engine::Time::timeScale() == 0.0f) frozen = true;
        else if (frozen) resumedAfterFreeze = true;
    });
    const engine::LogRecord* laid = run.StepUntilEvent("stage_laid_out", 10.0);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->fields.value("index", 0), 1) << "a fresh profile opens on the touch tutorial";
    const engine::LogRecord* started = run.StepUntilEvent("race_started", 20.0);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->fields.value("racers", 0), 1) << "no rivals on the tutorial";
    const engine::LogRecord* result = run.StepUntilEvent("result_opened", 120.0);
    ASSERT_NE(result, nullptr);
    // The flags are judged up to the opening of the result page; a freeze after it does not count.
    run.engine().RemoveSystem(watcher);
    EXPECT_TRUE(frozen) << "a guide froze game time";
    EXPECT_TRUE(resumedAfterFreeze) << "the player's gesture released it";
    EXPECT_TRUE(result->fields.value("win", false));
    ASSERT_NE(run.StepUntilEvent("scene_reload", 30.0), nullptr);
    EXPECT_TRUE(Locations(run, "interstitial").empty()) << "the tutorial never shows an interstitial";
    // Stage 1 was won, so the stored profile must already point at stage 2.
    EXPECT_EQ(run.StoredProfile().value("maxLevel", 0), 2);
}

TEST(RaceLoop, AnIdealWinOnStageTwoPaysTheRewardTimesTheSlotRateAndAdvancesToStageThree) {
    GameOptions o;
    // Starts with 40 gold so that the amount paid and the new total differ and can be checked
    // apart.
    o.profileJson = ProfileJson(2, 40);
    GameRun run(o);
    const engine::LogRecord* result = run.StepUntilEvent("result_opened", 120.0);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->fields.value("win", false));
    const int rank = result->fields.value("rank", 0);
    const float rate = result->fields.value("goldRate", 0.0f);
    EXPECT_GE(rank, 1);
    EXPECT_GT(rate, 1.0f) << "the ideal rider stops on a rated slot";
    // The reward is computed from the tuning the running game has loaded, so new prices or rates
    // need no change here.
    const GameConfigData& config = *GameMainControl::Instance().ConfigData();
    // The slot rate is applied to the reward, itself already a whole number, and the product is
    // cut again. The order matters, since cutting once at the end could give a different amount.
    const int expected = static_cast<int>(rate * static_cast<float>(config.GetMissionReward(2, rank, 1)));
    EXPECT_EQ(result->fields.value("gold", -1), expected);
    const engine::LogRecord* paid = run.StepUntilEvent("gold_paid", 30.0);
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->fields.value("amount", -1), expected);
    EXPECT_EQ(paid->fields.value("total", -1), 40 + expected);
    ASSERT_NE(run.StepUntilEvent("scene_reload", 30.0), nullptr);
    nlohmann::json saved = run.StoredProfile();
    EXPECT_EQ(saved.value("maxLevel", 0), 3);
    EXPECT_EQ(saved["goldData"].value("gold", -1), 40 + expected);
    // The next race opens on stage 3.
    const engine::LogRecord* next = run.StepUntilEvent("stage_laid_out", 20.0, 2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->fields.value("index", 0), 3);
}

TEST(RaceLoop, ARivalThatCrossedTheBrakeLineFirstIsRankedFirst) {
    GameOptions o;
    o.profileJson = ProfileJson(40, 0);  // an un-upgraded player against the full-speed rival of stage 40
    GameRun run(o);
    const engine::LogRecord* result = run.StepUntilEvent("result_opened", 120.0);
    ASSERT_NE(result, nullptr);
    const engine::LogRecord* ranked = run.log().FindEvent("ranked");
    ASSERT_NE(ranked, nullptr);
    // Crossing times by racer name, taken from winning finishes only; a racer that ran through has
    // no place in the ranking.
    std::map<std::string, int64_t> crossed;
    for (const engine::LogRecord* r : run.log().Events("racer_finished"))
        if (r->fields.value("win", false)) crossed[r->fields.value("racer", "")] = r->fields.value("time", int64_t{0});
    const std::vector<std::string> order = ranked->fields["winners"].get<std::vector<std::string>>();
    // With fewer than two winners there would be no order to check.
    ASSERT_GE(order.size(), 2u);
    EXPECT_NE(order.front(), "player") << "the rival was across the line first";
    // Neighbours must have strictly rising times, which proves the whole list is sorted by the
    // moment of crossing.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(crossed[order[i - 1]], crossed[order[i]]) << order[i];
    const auto player = std::find(order.begin(), order.end(), "player");
    ASSERT_NE(player, order.end());
    // The rank shown to the player counts from 1, so index 1 in the list of winners is rank 2.
    EXPECT_EQ(result->fields.value("rank", 0), static_cast<int>(player - order.begin()) + 1);
}

struct LossCase {
    int stage;
    bool retryInter;
};

// Runs the same lost race once for each LossCase, so that the stages on both sides of the limit
// share one set of checks.
class LostRace : public ::testing::TestWithParam<LossCase> {};

TEST_P(LostRace, ReloadsWithARetryInterstitialOnlyFromStageFive) {
    GameOptions o;
    o.profileJson = ProfileJson(GetParam().stage, 0);
    o.mode = AutopilotMode::Hold;  // never lets go: runs through the park area
    GameRun run(o);
    const engine::LogRecord* result = run.StepUntilEvent("result_opened", 120.0);
    ASSERT_NE(result, nullptr);
    // The defaults here are failing values: a result event that lacks win or rank cannot pass as a
    // loss.
    EXPECT_FALSE(result->fields.value("win", true));
    EXPECT_EQ(result->fields.value("rank", -1), 0);
    ASSERT_NE(run.StepUntilEvent("scene_reload", 60.0), nullptr);
    std::vector<std::string> inter = Locations(run, "interstitial");
    if (GetParam().retryInter) {
        // Compares the whole list, so a second interstitial or another location fails as well.
        EXPECT_EQ(inter, std::vector<std::string>{"RetryInter"});
    } else {
        EXPECT_TRUE(inter.empty());
    }
    EXPECT_EQ(run.StoredProfile().value("maxLevel", 0), GetParam().stage) << "a loss does not advance";
}

// Stages 4 and 5 are the last without and the first with the retry interstitial. The generator
// names the cases stage4 and stage5, as test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stages, LostRace, ::testing::Values(LossCase{4, false}, LossCase{5, true}),
                         [](const auto& info) { return "stage" + std::to_string(info.param.stage); });

TEST(RaceLoop, AWinCollectedWithTheRewardedMultiplierReloadsWithoutAnInterstitial) {
    GameOptions o;
    // A loss on stage 5 does show an interstitial, so the empty list at the end is not due to a
    // stage too low for one.
    o.profileJson = ProfileJson(5, 0);
    o.collect = GameAutopilot::Collect::Rewarded;
    GameRun run(o);
    const engine::LogRecord* result = run.StepUntilEvent("result_opened", 120.0);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->fields.value("win", false));
    // The gold on the result page is the amount before the wheel. A base of 150 may thus be paid
    // as 300 up to 750.
    const int base = result->fields.value("gold", 0);
    const engine::LogRecord* paid = run.StepUntilEvent("gold_paid", 60.0);
    ASSERT_NE(paid, nullptr);
    const int amount = paid->fields.value("amount", 0);
    EXPECT_GE(amount, 2 * base) << "the wheel multiplies by 2 to 5";
    EXPECT_LE(amount, 5 * base);
    ASSERT_NE(run.StepUntilEvent("scene_reload", 30.0), nullptr);
    EXPECT_EQ(Locations(run, "rewarded"), std::vector<std::string>{"MultipleCash"});
    EXPECT_TRUE(Locations(run, "interstitial").empty());
}

TEST(RaceLoop, AJumpStagePaysFiftyForEveryClearedBox) {
    GameOptions o;
    o.profileJson = ProfileJson(6, 0);
    o.storeInts = {{"JumpGuide", "1"}};  // the jump tutorial is done
    GameRun run(o);
    const engine::LogRecord* laid = run.StepUntilEvent("stage_laid_out", 10.0);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->fields.value("playMode", -1), 1);
    const engine::LogRecord* result = run.StepUntilEvent("result_opened", 120.0);
    ASSERT_NE(result, nullptr);
    const size_t jumps = run.Count("racer_jump_success");
    // Without this the sum below would also hold for a race in which no box was cleared.
    EXPECT_GT(jumps, 0u);
    const engine::LogRecord* paid = run.StepUntilEvent("gold_paid", 30.0);
    ASSERT_NE(paid, nullptr);
    // The bonus is added to the result page's gold and not multiplied by the slot rate: 4 cleared
    // boxes add 200.
    const int expectedJumpGold = 50 * static_cast<int>(jumps);
    EXPECT_EQ(paid->fields.value("amount", 0), expectedJumpGold + result->fields.value("gold", 0));
}


// Upgrades on the start page of stage 3, pressed as a finger would.
class Upgrades : public ::testing::Test {
protected:
    void Open(int gold) {
        GameOptions o;
        // Without the autopilot nothing starts the race, so the start page stays open for the
        // clicks.
        o.autopilot = false;
        o.profileJson = ProfileJson(3, gold);
        run = std::make_unique<GameRun>(o);
        ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0), nullptr);
        run->Step(120);  // the upgrade panel slides in
    }
    static constexpr const char* kSpeedButton = "UI_StartPage/UpgradePanel/LevelUpItem_speed/AddButton";
    // Created in Open, because the starting gold must be in the options before the game is
    // launched.
    std::unique_ptr<GameRun> run;
};

TEST_F(Upgrades, ASpeedLevelBoughtWithGoldIsPaidAndSaved) {
    Open(5000);
    ASSERT_TRUE(run->Click(kSpeedButton));
    const engine::LogRecord* bought = run->StepUntilEvent("upgrade_bought", 2.0);
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->fields.value("kind", ""), "speed");
    EXPECT_EQ(bought->fields.value("level", 0), 2);
    EXPECT_EQ(bought->fields.value("by", ""), "gold");
    // The price is taken from the event, so the test does not depend on the table; it must be
    // above 0, or the gold check below would prove nothing.
    const int price = bought->fields.value("price", -1);
    EXPECT_GT(price, 0);
    // Read without another step, so the purchase must be saved by the time its event has been
    // waited for.
    nlohmann::json saved = run->StoredProfile();
    EXPECT_EQ(saved.value("speedLevel", 0), 2);
    EXPECT_EQ(saved["goldData"].value("gold", -1), 5000 - price);
}

TEST_F(Upgrades, ASpeedLevelEarnedByARewardedAdCostsNothing) {
    // With an empty wallet the same button asks for a rewarded ad instead of taking gold.
    Open(0);
    run->Step(60);  // the ad has loaded
    ASSERT_TRUE(run->Click(kSpeedButton));
    ASSERT_NE(run->StepUntilEvent("ad_requested", 2.0), nullptr);
    EXPECT_EQ(run->log().FindEvent("ad_requested")->fields.value("location", ""), "UpgradeSpeed");
    run->Step(90);  // the ad's countdown
    // The ad has to be closed before the level is granted, which is why the wait for
    // upgrade_bought comes after this click.
    ASSERT_TRUE(run->Click("SdkRewardedAd/CloseButton"));
    const engine::LogRecord* bought = run->StepUntilEvent("upgrade_bought", 2.0);
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->fields.value("by", ""), "rewarded");
    nlohmann::json saved = run->StoredProfile();
    EXPECT_EQ(saved.value("speedLevel", 0), 2);
    EXPECT_EQ(saved["goldData"].value("gold", -1), 0);
}

// The back key on each screen: the start page quits, the play page leaves for home, the result page keeps it,
// a popup closes.
TEST(BackKey, OnThePlayPageLeavesForHomeThroughItsInterstitial) {
    GameOptions o;
    o.profileJson = ProfileJson(7, 0);
    // The rider that never lets go keeps the race running by itself while the test waits to press
    // back.
    o.mode = AutopilotMode::Hold;
    GameRun run(o);
    ASSERT_NE(run.StepUntilEvent("race_started", 20.0), nullptr);
    run.Step(60);
    run.PressBack();
    ASSERT_NE(run.StepUntilEvent("scene_reload", 10.0), nullptr);
    EXPECT_EQ(Locations(run, "interstitial"), std::vector<std::string>{"BackInter"});
    // Leaving a race reloads the scene; the app itself must go on running.
    EXPECT_EQ(run.log().FindEvent("app_quit"), nullptr);
}

TEST(BackKey, OnTheResultPageDoesNothing) {
    GameOptions o;
    o.profileJson = ProfileJson(4, 0);  // on the first map page: no map is forced open
    o.autopilot = false;
    GameRun run(o);
    ASSERT_NE(run.StepUntilEvent("stage_laid_out", 10.0), nullptr);
    run.race()->OnTapToPlay();
    ASSERT_NE(run.StepUntilEvent("race_started", 5.0), nullptr);
    // Ends the race as a loss at once, so the result page opens without a ride.
    run.race()->FinishPlayerNow(false);
    ASSERT_NE(run.StepUntilEvent("result_opened", 10.0), nullptr);
    run.Step(30);
    run.PressBack();
    // Gives a delayed reload or quit a full 60 frames to show up before the checks that nothing
    // happened.
    run.Step(60);
    EXPECT_EQ(run.Count("scene_reload"), 0u);
    EXPECT_EQ(run.log().FindEvent("app_quit"), nullptr);
    EXPECT_NE(engine::FindUiObject("UI_ResultPage"), nullptr);
}

TEST(BackKey, OnAPopupClosesItAndLeavesTheGameRunning) {
    GameOptions o;
    o.profileJson = ProfileJson(4, 0);  // on the first map page: no map is forced open
    o.autopilot = false;
    GameRun run(o);
    ASSERT_NE(run.StepUntilEvent("stage_laid_out", 10.0), nullptr);
    run.race()->ShowSettingsPopup();
    run.Step(30);
    // Proves the popup was open; otherwise its absence after the back key would mean nothing.
    ASSERT_NE(engine::FindUiObject("UI_SettingPopup"), nullptr);
    run.PressBack();
    run.Step(30);
    EXPECT_EQ(engine::FindUiObject("UI_SettingPopup"), nullptr);
    EXPECT_EQ(run.log().FindEvent("app_quit"), nullptr);
}

TEST(BackKey, OnTheStartPageQuits) {
    GameOptions o;
    o.autopilot = false;
    GameRun run(o);
    ASSERT_NE(run.StepUntilEvent("stage_laid_out", 10.0), nullptr);
    // Lets the start page settle before the key is pressed.
    run.Step(30);
    run.PressBack();
    run.Step(3);
    EXPECT_NE(run.log().FindEvent("app_quit"), nullptr);
}

TEST(RaceLoop, AHundredRacesInOneProcessLeaveNoGrowthInObjects) {
    GameOptions o;
    o.profileJson = ProfileJson(9, 0);
    GameRun run(o);
    auto objects = [&] { return run.engine().world().ObjectCount(); };
    // The first three races are a warm-up, so objects created once and then kept are part of the
    // baseline and not counted as growth.
    ASSERT_TRUE(run.StepUntil([&] { return run.autopilot()->racesDone() >= 3; }, 600.0));
    // Both counts are taken at a race start, the 4th and the 101st, so the scene is in the same
    // state each time.
    run.StepUntilEvent("race_started", 20.0, 4);
    const size_t early = objects();
    ASSERT_TRUE(run.StepUntil([&] { return run.autopilot()->racesDone() >= 100; }, 100 * 60.0));
    run.StepUntilEvent("race_started", 20.0, 101);
    // Allows 2% of growth, since races differ a little in what they lay out: a baseline of 1000
    // objects may become 1020. A leak of a single object per race would add about 97.
    EXPECT_LE(objects(), early + early / 50) << "objects after 100 races against after 3";
}

}  // namespace
