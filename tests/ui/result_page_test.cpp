// The result page: what a won and a lost race show, the wheel's zones and multipliers, what each way of
// collecting pays and saves, a failed rewarded ad, the retry buttons and the swallowed back key.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "ads/CommonRvButton.h"
#include "data/PlayerPlayedHistory.h"
#include "platform/ui/Sprite.h"
#include "racer/PlayerWinRecord.h"
#include "ui/common/UIGoldBar.h"
#include "ui/framework/BackKeyListenerBase.h"
#include "ui/result/GameResultPage.h"
#include "ui/result/MultiplierWheel.h"

namespace {

using screentest::ScreensFixture;

// Stands in for the race controller behind the page: it quits on the back key.
class QuitOnBack : public BackKeyListenerBase {
public:
    // Stays at zero as long as the page in front keeps the key to itself.
    int presses = 0;
    bool HandleBackButtonPress() override {
        ++presses;
        return true;
    }
};

class ResultPageTest : public ScreensFixture {
protected:
    // The record is passed on by reference, so each test keeps it in a local that lasts until the
    // test ends.
    GameResultPage* Open(int stage, PlayerWinRecord& record) {
        host.stage = stage;
        host.eventLog.currentLevel = stage;
        page = GameResultPage::Load(canvas, host);
        pageRef = page;
        EXPECT_TRUE(page);
        // The callback is set before Play, so no close can be missed. The counter is read inside
        // it, while the page still exists; -1 means that the page had no gold bar.
        page->OnCloseAction = [this] {
            ++closes;
            shownAtClose = page->m_GoldBar ? page->m_GoldBar->shownGold() : -1;
        };
        page->Play(record);
        Step();
        return page;
    }
    // The defaults describe a plain win on stage 5: the normal gold rate and no jump gold. A test
    // names just what it changes.
    static PlayerWinRecord Won(int rank, float goldRate = 1.0f, int jumpGold = 0, const char* id = "5") {
        PlayerWinRecord r;
        r.id = id;
        r.win = true;
        r.winIndex = rank;
        r.goldRate = goldRate;
        r.gold = jumpGold;
        // An odd value above 2^53: passing it through a 32-bit integer or a double would change
        // it, so comparing the saved history with it also proves that the time keeps its full
        // precision.
        r.time = 133485408123456789LL;
        r.distance = 321.0f;
        return r;
    }
    // Stops the swing with the pointer at `degrees` and lets the wheel read it.
    void HoldPointer(float degrees) {
        // The swing is stopped first, since a running one would move the pointer away again. The
        // step afterwards gives the wheel its chance to read the new angle.
        page->m_Wheel->PlayPointerAni(false);
        page->m_Wheel->SetPointerAngle(degrees);
        Step();
    }
    // Runs the rewarded ad from a tap on its button to its end: watched to the end, or skipped.
    void WatchAd(bool toTheEnd) {
        // A failed ASSERT leaves this helper but not the test that called it, so later failures in
        // that test may just follow from this one.
        ASSERT_TRUE(Press(page->m_RvButton->_rvAvailable.get()));
        Simulate(0.25);
        ASSERT_TRUE(GameAds::InShowAds()) << "requested 0.2 s after the tap";
        if (toTheEnd) {
            // With the 0.25 s before it, this passes the point where the ad offers its close
            // button. The skip button is already there after half a second.
            Simulate(5.1);
            ASSERT_TRUE(PressPath("SdkRewardedAd/CloseButton"));
        } else {
            Simulate(0.5);
            ASSERT_TRUE(PressPath("SdkRewardedAd/SkipButton"));
        }
        Step();
    }

    GameResultPage* page = nullptr;  // freed 0.2 s after it closes
    // Tells whether the page still exists after it has closed, when `page` may no longer be used.
    engine::Ref<GameResultPage> pageRef;
    int closes = 0;
    int shownAtClose = -1;  // what the page's counter showed as the page began to close
};

// ---------------------------------------------------------------- the wheel

struct WheelCase {
    const char* name;
    float degrees;
    // Zones are numbered from left to right, 0 to 6, with 3 in the middle.
    int light;
    int multiplier;
};

class WheelZones : public ResultPageTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelZones, ThePointerLightsItsZoneAndShowsItsMultiplier) {
    const WheelCase& c = GetParam();
    PlayerWinRecord record = Won(1);
    Open(5, record);
    HoldPointer(c.degrees);
    MultiplierWheel& wheel = *page->m_Wheel;
    EXPECT_EQ(wheel.m_LightIndex, c.light);
    EXPECT_EQ(wheel.GetMultipliter(), c.multiplier);
    // The whole row is checked and not just the lit lamp, so a lamp left on from an earlier zone
    // fails too.
    for (int i = 0; i < MultiplierWheel::kZones; ++i)
        EXPECT_EQ(wheel.m_Lights[static_cast<size_t>(i)]->gameObject().activeSelf(), i == c.light) << i;
    // Both faces of the ad button show the multiplied reward.
    const std::string expected = std::to_string(c.multiplier * page->gldGold);
    for (const auto& text : page->m_MultipliedTexts) EXPECT_EQ(text->text, expected);
}

// From left to right the zones pay 2, 3, 4, 5, 4, 3 and 2. The narrow cases sit 0.05 degrees
// beside a border: 22.95 is still zone 5 and pays three, 23.05 is zone 6 and pays two; -14.95 is
// zone 2, -15.05 zone 1. The outer zones have no far limit in the swing, so -179 still counts as
// zone 0.
const WheelCase kWheelCases[] = {
    {"Right10", 10.0f, 4, 4},           {"Left10", -10.0f, 2, 4},         {"Right30", 30.0f, 6, 2},
    {"Middle", 0.0f, 3, 5},             {"Left30", -30.0f, 0, 2},         {"JustPastTheMiddle", 8.05f, 4, 4},
    {"JustInsideLeft", -7.95f, 3, 5},   {"JustInsideRight5", 22.95f, 5, 3}, {"JustPastRight5", 23.05f, 6, 2},
    {"JustPastLeft2", -15.05f, 1, 3},   {"JustInsideLeft2", -14.95f, 2, 4}, {"FarLeft", -179.0f, 0, 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, WheelZones, ::testing::ValuesIn(kWheelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultPageTest, TheSwingPassesThroughAllSevenZonesAndStopsOnTheTap) {
    ReadySdk();
    PlayerWinRecord record = Won(1);
    Open(5, record);
    std::set<int> lit;
    int changes = 0;
    // This handler takes the place of the one set before, so the button texts are not checked in
    // this test.
    page->m_Wheel->m_MultiplierCallBack = [&](int32_t) { ++changes; };
    // The lit zone is collected after each step, so a swing that jumped over a zone would leave
    // the set short of seven.
    for (int i = 0; i < 120; ++i) {
        Step();
        lit.insert(page->m_Wheel->m_LightIndex);
    }
    EXPECT_EQ(lit.size(), 7u);
    // One crossing of seven zones makes six changes, so twelve amount to a swing across and back.
    EXPECT_GE(changes, 12) << "each zone change tells the page";
    ASSERT_TRUE(Press(page->m_RvButton->_rvAvailable.get()));
    // The angle is read right after the tap, before any time passes, so even a late stop would
    // show as a difference.
    const float stopped = page->m_Wheel->PointerAngle();
    Simulate(0.5);
    EXPECT_FLOAT_EQ(page->m_Wheel->PointerAngle(), stopped) << "the pointer stands still while the ad plays";
}

// ---------------------------------------------------------------- collecting

TEST_F(ResultPageTest, ThirdPlaceOnTheFirstStageAtIncomeLevelOnePays22WithThePlainButton) {
    host.profile.goldLevel = 1;
    host.profile.goldData.gold = 100;
    PlayerWinRecord record = Won(3, 1.5f, 0, "1");
    Open(1, record);
    EXPECT_EQ(page->gldGold, 22) << "1.5 x 15, truncated";
    EXPECT_EQ(page->m_CollectText->text, "22");
    EXPECT_FALSE(Shows(page->m_RvButton)) << "no ad on the first stages";
    EXPECT_FALSE(Shows(page->m_Wheel));
    ASSERT_TRUE(Press(page->m_CollectButton.get()));
    EXPECT_EQ(page->WinGold(), 22);
    EXPECT_EQ(host.profile.gold(), 122);
    EXPECT_EQ(host.Count("SetMultiplierReward"), 0);
    // A fresh profile is loaded from storage. Reading host.profile again would prove just the
    // change in memory.
    const auto saved = UserProfileData::Load();
    EXPECT_EQ(saved->gold(), 122) << "saved at once";
}

TEST_F(ResultPageTest, AWinOnAnOlderStageAdvancesThroughTheRaceAndRecordsTheBestPlace) {
    // The frontier is at stage 9 and the race is on stage 4, so this is a replay of an older
    // stage.
    host.profile.maxLevel = 9;
    PlayerWinRecord record = Won(2, 1.0f, 0, "4");
    Open(4, record);
    ASSERT_TRUE(Press(page->m_CollectButton.get()));
    EXPECT_EQ(host.Count("AdvanceStage"), 1) << "the race moves the stage on, back to the frontier";
    // No gold was given beforehand, so the wallet must equal the win exactly.
    EXPECT_EQ(host.profile.gold(), page->WinGold());
    const StageItemHistory* h = PlayerPlayedHistory::Instance().GetHistory("4");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->winIndex, 2);
    EXPECT_EQ(h->time, record.time);
    EXPECT_EQ(Analytics("MissionComplete"), 1);
    // A second tap collects nothing more.
    Press(page->m_CollectButton.get());
    // The tap above and this direct call are two ways to collect again; neither may move the stage
    // on a second time.
    page->PlayWinPage(nullptr);
    EXPECT_EQ(host.Count("AdvanceStage"), 1);
}

TEST_F(ResultPageTest, JumpGoldOf100AndAStageRewardOf40CollectedWithMultiplierThreePays220) {
    ReadySdk();
    host.profile.goldData.gold = 1000;
    PlayerWinRecord record = Won(2, 1.0f, 100, "3");
    Open(3, record);
    ASSERT_EQ(page->gldGold, 40) << "second place on stage 3";
    // 18 degrees lies in zone 5, which pays three, so the button offers 3 x 40 = 120.
    HoldPointer(18.0f);
    EXPECT_EQ(page->m_MultipliedTexts[0]->text, "120");
    WatchAd(true);
    EXPECT_EQ(page->multiplier(), 3);
    // The multiplier applies to the stage reward and not to the jump gold: 3 x 40 + 100 = 220.
    // Multiplying both would give 420. The wallet goes from 1000 to 1220.
    EXPECT_EQ(page->WinGold(), 220);
    EXPECT_EQ(host.profile.gold(), 1220);
    EXPECT_EQ(host.Count("SetMultiplierReward"), 1) << "no interstitial after this page";
    // The page's counter starts at the wallet plus the race's gold and counts up to the wallet.
    EXPECT_TRUE(Shows(page->m_GoldBar));
    EXPECT_FALSE(page->m_GoldBar->UpdateEnable);
    // The wallet already holds 1220 while the bar shows 1000 + 100 = 1100, so the last 120 are
    // left for the count the player watches.
    EXPECT_EQ(page->m_GoldBar->shownGold(), 1100);
    EXPECT_FALSE(page->m_CollectButton->IsInteractable());
    EXPECT_FALSE(page->m_RvButton->_rvAvailable->enabled()) << "the ad button is closed";
    Simulate(3.0);
    EXPECT_EQ(closes, 1) << "the page closes once the gold is in";
    EXPECT_EQ(shownAtClose, 1220);
}

TEST_F(ResultPageTest, AFailedRewardedAdLeavesThePageAsItWasAndThePlainButtonStillPaysOnce) {
    ReadySdk();
    host.profile.goldData.gold = 50;
    PlayerWinRecord record = Won(1, 2.0f, 0, "5");
    Open(5, record);
    const int reward = page->gldGold;
    // With a reward of zero the gold checks below could not tell a paid win from an unpaid one.
    ASSERT_GT(reward, 0);
    WatchAd(false);
    EXPECT_FALSE(page->collected());
    EXPECT_EQ(host.profile.gold(), 50);
    EXPECT_EQ(host.Count("SetMultiplierReward"), 0);
    EXPECT_EQ(host.Count("AdvanceStage"), 0);
    EXPECT_TRUE(page->m_Wheel->pointerPlaying()) << "swinging again";
    EXPECT_TRUE(page->m_CollectButton->IsInteractable());
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(Press(page->m_CollectButton.get()));
    // The skipped ad leaves no multiplier behind, so the plain button pays the reward once: 50 +
    // reward.
    EXPECT_EQ(page->multiplier(), 1);
    EXPECT_EQ(host.profile.gold(), 50 + reward);
}

struct PlaceCase {
    const char* name;
    int rank;
    const char* sprite;
};

class ResultPlace : public ResultPageTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ResultPlace, EachPlaceShowsItsPicture) {
    PlayerWinRecord record = Won(GetParam().rank);
    Open(5, record);
    EXPECT_TRUE(Shows(page->m_WinPanel));
    EXPECT_FALSE(Shows(page->m_LosePanel));
    ASSERT_TRUE(Shows(page->m_PlaceImage));
    // Compares the sprite objects themselves, so a picture that merely looks alike does not pass.
    EXPECT_EQ(page->m_PlaceImage->sprite.get(), engine::GetSprite(GetParam().sprite).get());
    EXPECT_EQ(page->m_PlaceText->text, "第" + std::to_string(GetParam().rank) + "名");
}

// Fourth place has no cup and uses a plain round picture instead.
const PlaceCase kPlaces[] = {{"First", 1, "cup_1"}, {"Second", 2, "cup_2"}, {"Third", 3, "cup_3"}, {"Fourth", 4, "btn_round"}};
INSTANTIATE_TEST_SUITE_P(Cases, ResultPlace, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultPageTest, AJumpStageShowsNoPlace) {
    // The record carries first place on purpose, so it is the stage's mode that hides the place
    // and not a missing rank.
    PlayerWinRecord record = Won(1);
    Open(FirstStageOf(PlayModeType::Jump_Player), record);
    EXPECT_TRUE(Shows(page->m_WinPanel));
    EXPECT_FALSE(Shows(page->m_PlaceImage));
    EXPECT_FALSE(Shows(page->m_PlaceHighlight));
}

// ---------------------------------------------------------------- losing, retrying and the back key

struct RetryCase {
    const char* name;
    bool win;
};

class ResultRetry : public ResultPageTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(ResultRetry, TheRetryButtonClosesWithoutPaying) {
    ReadySdk();
    host.profile.goldData.gold = 70;
    // A default record stands for the loss, with a negative distance set below.
    PlayerWinRecord record = GetParam().win ? Won(1) : PlayerWinRecord{};
    if (!GetParam().win) record.distance = -1.0f;
    Open(5, record);
    EXPECT_EQ(Shows(page->m_WinPanel), GetParam().win);
    EXPECT_EQ(Shows(page->m_LosePanel), !GetParam().win);
    // A loss is reported as soon as the page opens, before any button is pressed.
    EXPECT_EQ(Analytics("MissionFailed"), GetParam().win ? 0 : 1);
    ASSERT_TRUE(Press((GetParam().win ? page->m_WinRetryButton : page->m_LoseRetryButton).get()));
    EXPECT_EQ(closes, 1);
    // Longer than the 0.2 s after which a closed page is freed.
    Simulate(0.3);
    EXPECT_FALSE(Alive(pageRef));
    // This matters most for the won race: leaving by retry gives up the reward, so neither gold,
    // stage nor the completion event may change.
    EXPECT_EQ(host.profile.gold(), 70);
    EXPECT_EQ(host.Count("AdvanceStage"), 0);
    EXPECT_EQ(Analytics("MissionComplete"), 0);
}

const RetryCase kRetries[] = {{"AfterAWin", true}, {"AfterALoss", false}};
INSTANTIATE_TEST_SUITE_P(Cases, ResultRetry, ::testing::ValuesIn(kRetries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultPageTest, TheBackKeyDoesNothingEvenWithTheRaceControllerBehind) {
    auto* controller = engine::GameObject::Create("GameManager")->AddComponent<QuitOnBack>();
    // The step lets the controller take its place among the listeners before the page opens, so
    // the page comes in front of it. In the other order the test would not prove that the page
    // holds the key back.
    Step();
    PlayerWinRecord record = Won(1);
    Open(5, record);
    for (int i = 0; i < 3; ++i) PressBack();
    EXPECT_EQ(controller->presses, 0);
    EXPECT_TRUE(Alive(pageRef));
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(page->collected());
}

}  // namespace
