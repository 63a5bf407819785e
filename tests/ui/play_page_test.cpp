// The play page: the countdown, the racers' pointers on the progress bar, jump gold on its own wallet, the
// way home with its interstitial, the back key; the new-stage tip and the tutorial pager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "platform/tween/Tween.h"
#include "ui/common/UIGoldBar.h"
#include "ui/play/GamePlayPage.h"
#include "ui/play/TipNewStage.h"
#include "ui/play/UITutorial.h"

namespace {

using screentest::ScreensFixture;

class PlayPageTest : public ScreensFixture {
protected:
    // The stage and the racers are put on the host before the page loads, so they are there for it
    // to use, and one step runs before the test looks. EXPECT is used because gtest's ASSERT
    // macros do not compile in a function that returns a value; a null page is reported but the
    // helper still returns it.
    GamePlayPage* Open(int stage, const std::vector<bool>& racers = {true, true, true}) {
        host.stage = stage;
        MakeRacers(racers);
        GamePlayPage* page = GamePlayPage::Load(canvas, host);
        EXPECT_TRUE(page);
        Step();
        return page;
    }
    // The race controller runs the countdown on its own object.
    void RunCountDown(GamePlayPage* page, int* started) {
        // The coroutine belongs to this separate object and not to the page. The callback keeps
        // the raw `started` pointer, so the caller's counter must outlive the countdown.
        controller = engine::GameObject::Create("GameManager")->AddComponent<engine::Component>();
        controller->StartCoroutine(page->PlayCountDown([started] { ++*started; }));
    }
    engine::Component* controller = nullptr;
};

TEST_F(PlayPageTest, CountsThreeTwoOneThenShowsThePageAndStartsTheRace) {
    GamePlayPage* page = Open(5);
    int ticks = 0;
    // This counts the countdown sound through the page's hook, so it has to be set before
    // RunCountDown or the first tick could be missed.
    page->m_AudioCountDown = [&] { ++ticks; };
    EXPECT_FALSE(Shows(page->canvas)) << "the race view stays clear before the count";
    int started = 0;
    RunCountDown(page, &started);
    struct Moment {
        double at;  // s after the count began
        const char* digit;
    };
    double now = 0.0;
    // Each digit lasts 1.65 / 3 = 0.55 s, and each moment lies 0.05 s into its digit: 0 + 0.05,
    // 0.55 + 0.05 and 1.10 + 0.05. By then the digit has started to shrink but has not yet been
    // replaced.
    for (Moment m : {Moment{0.05, "3"}, Moment{0.6, "2"}, Moment{1.15, "1"}}) {
        // Simulate takes a duration and the table holds times since the start, so the difference
        // is passed: 0.05, then 0.55, then 0.55.
        Simulate(m.at - now);
        now = m.at;
        ASSERT_TRUE(Shows(page->txt_countDown)) << m.digit;
        EXPECT_EQ(page->txt_countDown->text, m.digit);
        EXPECT_LT(page->txt_countDown->transform().localScale().x, 1.0f) << "shrinking away";
        EXPECT_FALSE(Shows(page->canvas));
        EXPECT_EQ(started, 0);
    }
    EXPECT_EQ(haptics->Count(engine::HapticKind::DefaultVibration), 3);
    EXPECT_EQ(ticks, 3);
    // From 1.15 s this moves on 0.47 s to 1.62 s, just short of the end. The next 0.06 s reaches
    // 1.68 s and crosses 1.65 s, so the two checks pin the start of the race between them.
    Simulate(1.62 - now);
    EXPECT_EQ(started, 0) << "1.65 s in all";
    Simulate(0.06);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(Shows(page->txt_countDown));
    EXPECT_TRUE(Shows(page->canvas));
    // The page is shown at once but fades in, so full alpha and touch input are checked a quarter
    // of a second later.
    Simulate(0.25);
    EXPECT_FLOAT_EQ(page->canvas->alpha, 1.0f);
    EXPECT_TRUE(page->canvas->blocksRaycasts);
}

TEST_F(PlayPageTest, EveryRunningRacerGetsItsPointerAndHiddenRacersLeaveTheirSlotEmpty) {
    // The third racer is hidden. Pointers go by index, so racer 3 still gets pointer 3 and does
    // not move up into the free slot 2.
    GamePlayPage* page = Open(5, {true, true, false, true});
    ASSERT_EQ(page->uiProgressPointers.size(), 4u);
    const bool expected[] = {true, true, false, true};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page->uiProgressPointers[i]->gameObject().activeSelf(), expected[i]);
        // Both directions are checked: the page's pointer is switched on or off, and the racer
        // holds a reference to it just when it is running.
        EXPECT_EQ(static_cast<bool>(host.racers[i]->uiProgressPointer), expected[i]);
        if (expected[i]) {
            EXPECT_EQ(host.racers[i]->uiProgressPointer.get(), page->uiProgressPointers[i].get());
        }
    }
    // The page hands its three marks to the shared race state. Comparing addresses proves they are
    // the page's own objects and not others at the same place.
    RaceState& race = RaceState::Get();
    EXPECT_EQ(race.rtProgressStart.get(), page->rtProgressStart.get());
    EXPECT_EQ(race.rtProgressBreak.get(), page->rtProgressBreak.get());
    EXPECT_EQ(race.rtProgressFinish.get(), page->rtProgressFinish.get());
    // The marks run left to right along one line, so a pointer between them moves along the bar.
    const float start = page->rtProgressStart->transform().localPosition().x;
    const float brake = page->rtProgressBreak->transform().localPosition().x;
    const float finish = page->rtProgressFinish->transform().localPosition().x;
    EXPECT_LT(start, brake);
    EXPECT_LT(brake, finish);
    EXPECT_EQ(page->txt_level->text, "等级5");
}

TEST_F(PlayPageTest, ThreeJumpsShow150MoreGoldOnThePageAndLeaveTheSaveAlone) {
    host.profile.goldData.gold = 480;
    // The profile is saved before the snapshot, so the stored string already holds 480 gold.
    // Comparing the whole string at the end shows up a write that changes any other field too.
    host.profile.Save();
    const std::string saved = engine::PlayerPrefs::GetString(UserProfileData::kSaveKey);
    GamePlayPage* page = Open(FirstStageOf(PlayModeType::Jump_Player));
    EXPECT_TRUE(page->m_GoldBar->gameObject().activeSelf());
    EXPECT_EQ(page->m_GoldBar->shownGold(), 480);
    int started = 0;
    RunCountDown(page, &started);
    // Two seconds take the race past the 1.65 s countdown before the first jump.
    Simulate(2.0);
    AvatarScript* player = host.Player();
    // In this mode the page has set the player's jump callback. The ASSERT ends the test here if
    // it is unset, so the loop below never calls an empty one.
    ASSERT_TRUE(player->OnJumpSuccessAction);
    for (int i = 0; i < 3; ++i) {
        player->OnJumpSuccessAction();
        Simulate(0.3);
    }
    Simulate(2.5);  // the last coins land and the number counts up
    // Three jumps at 50 each make 150, and the bar shows 480 + 150 = 630. The wallet itself stays
    // at 480, because the jump gold is kept apart from it during the race.
    EXPECT_EQ(page->jumpGold(), 150);
    EXPECT_EQ(page->m_GoldBar->shownGold(), 630);
    EXPECT_EQ(host.profile.gold(), 480);
    EXPECT_EQ(engine::PlayerPrefs::GetString(UserProfileData::kSaveKey), saved);
}

TEST_F(PlayPageTest, AnOrdinaryStageHidesTheGoldAndJumpsPayNothingThroughThePage) {
    for (PlayModeType mode : {PlayModeType::Normal, PlayModeType::Jump_All}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The racers of the previous round are removed before Open makes new ones, so Player()
        // cannot return one left from the other mode.
        host.racers.clear();
        GamePlayPage* page = Open(FirstStageOf(mode));
        EXPECT_FALSE(page->m_GoldBar->gameObject().activeSelf());
        // With no callback set a jump has nothing to call. That holds for Jump_All as well, so it
        // is the player's own jump mode that pays and not the presence of jumps.
        EXPECT_FALSE(host.Player()->OnJumpSuccessAction);
        EXPECT_EQ(page->jumpGoldData(), nullptr);
        EXPECT_EQ(page->jumpGold(), 0);
    }
}

struct HomeCase {
    const char* name;
    // Picks stage 1 for the test when set, and stage 5 otherwise.
    bool moveGuide;       // the first stage's touch tutorial runs
    bool byBackKey;
    // An expected result and not an input: the test compares it with what the log shows.
    bool interstitial;    // an ad comes before the reload
};

class PlayPageHome : public PlayPageTest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(PlayPageHome, LeavesForHomeOnceAfterTheInterstitialUnlessTheTutorialRuns) {
    const HomeCase& c = GetParam();
    // The SDK is made ready in all four cases, so where no interstitial appears the running
    // tutorial is the reason and not an SDK without an ad.
    ReadySdk();
    GamePlayPage* page = Open(c.moveGuide ? 1 : 5);
    int started = 0;
    RunCountDown(page, &started);
    Simulate(2.0);
    ASSERT_EQ(started, 1);
    // Events from loading and from the countdown are dropped, so what is counted below comes from
    // leaving.
    log.Clear();
    if (c.byBackKey) PressBack();
    else ASSERT_TRUE(Press(page->m_ButtonHome.get()));
    EXPECT_TRUE(page->inBackHome());
    EXPECT_FALSE(page->canvas->blocksRaycasts);
    // A second request is ignored, whichever way it comes.
    PressBack();
    // The result of this press is ignored on purpose: the page has stopped taking touches, so the
    // button may refuse the tap. What matters is that LeaveRace still ends at one.
    Press(page->m_ButtonHome.get());
    const bool adShown = !log.Events("sdk_interstitial").empty();
    EXPECT_EQ(adShown, c.interstitial);
    // Without an ad the race is left at once. With one, leaving waits until the ad is over, so the
    // count is still 0 here and becomes 1 during the 3.3 s below.
    EXPECT_EQ(host.Count("LeaveRace"), c.interstitial ? 0 : 1);
    Simulate(3.3);
    EXPECT_EQ(host.Count("LeaveRace"), 1);
    // One ad logs two events. A second request that got through would make it four.
    EXPECT_EQ(log.Events("sdk_interstitial").size(), c.interstitial ? 2u : 0u) << "shown, then closed";
}

const HomeCase kHomeCases[] = {
    {"HomeButtonInTheTutorial", true, false, false},
    {"BackKeyInTheTutorial", true, true, false},
    {"HomeButtonLater", false, false, true},
    {"BackKeyLater", false, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, PlayPageHome, ::testing::ValuesIn(kHomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayPageTest, TheBackKeyDuringTheCountdownIsKeptButLeavesNothing) {
    GamePlayPage* page = Open(5);
    int started = 0;
    RunCountDown(page, &started);
    // At 0.3 s the first digit is still up, well inside the 1.65 s count.
    Simulate(0.3);
    PressBack();
    EXPECT_FALSE(page->inBackHome());
    EXPECT_EQ(host.Count("LeaveRace"), 0);
    // Being first in the listeners' list, the page takes the key and ignores it, so it does not
    // pass to a listener behind.
    EXPECT_EQ(GameBackService::Instance()->Listeners().front(), page) << "the page stands first in line";
}

// ---------------------------------------------------------------- the new-stage tip

class TipTest : public ScreensFixture {};

TEST_F(TipTest, TheBackdropIsAlways90TallerThanItsText) {
    const std::string texts[] = {"跳跃训练", "与3个对手比赛，在刹车线后停进奖励区，停得越准奖励越多，跳过障碍还能拿金币"};
    // Zero means that nothing has been measured yet. The first, short text sets it and the long
    // one is compared with it.
    float oneLine = 0.0f;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TipNewStage* tip = TipNewStage::Create(text, canvas, false);
        ASSERT_TRUE(tip);
        const float textHeight = engine::RectOf(tip->m_Text.get())->rect().height;
        const float backHeight = engine::RectOf(tip->m_Image.get())->rect().height;
        // The padding is fixed and does not scale with the text: a text 60 high would give a
        // backdrop of 150, one 120 high a backdrop of 210.
        EXPECT_FLOAT_EQ(backHeight, textHeight + 90.0f);
        EXPECT_FLOAT_EQ(textHeight, tip->m_Text->preferredHeight());
        if (oneLine == 0.0f) oneLine = textHeight;
        else EXPECT_GT(textHeight, oneLine * 1.5f) << "the long text takes more than one line";
    }
}

TEST_F(TipTest, AnAutomaticTipFadesAfterTwoAndAHalfSecondsAndIsGoneAt2Point8) {
    // The tips are held by Ref because one of them is destroyed during the test. Alive can still
    // ask a Ref about it, where a raw pointer would dangle.
    engine::Ref<TipNewStage> hiding(TipNewStage::Create("灵活跳跃", canvas, true));
    engine::Ref<TipNewStage> staying(TipNewStage::Create("跳跃奖励关卡", canvas, false));
    Simulate(2.45);
    EXPECT_FLOAT_EQ(hiding->m_CanvasGroup->alpha, 1.0f);
    // The clock goes from 2.45 s to 2.65 s, halfway through the fade between 2.5 s and 2.8 s, and
    // then to 2.85 s, just after the end.
    Simulate(0.2);
    EXPECT_TRUE(Alive(hiding));
    EXPECT_LT(hiding->m_CanvasGroup->alpha, 1.0f);
    EXPECT_GT(hiding->m_CanvasGroup->alpha, 0.0f);
    Simulate(0.2);
    EXPECT_FALSE(Alive(hiding));
    Simulate(5.0);
    EXPECT_TRUE(Alive(staying));
    EXPECT_FLOAT_EQ(staying->m_CanvasGroup->alpha, 1.0f);
}

// ---------------------------------------------------------------- the tutorial pager

class TutorialTest : public ScreensFixture {
protected:
    // The pager component is added before its pages exist, so its list is filled inside the
    // construction bracket. A pager that finds no pages hides itself, as Make(0) shows. The wait
    // after the step lets the first page finish appearing.
    UITutorial* Make(int pages) {
        engine.world().BeginConstruction();
        engine::RectTransform* root = engine::CreateUIRect("Tutorial", canvas);
        UITutorial* t = root->gameObject().AddComponent<UITutorial>();
        for (int i = 0; i < pages; ++i) {
            engine::RectTransform* p = engine::CreateUIRect("Page" + std::to_string(i), &root->transform());
            t->pages.emplace_back(p->gameObject().AddComponent<engine::CanvasGroup>());
        }
        engine.world().EndConstruction();
        Step();
        Simulate(0.3);
        return t;
    }
};

TEST_F(TutorialTest, PagesWrapBothWaysAndOnlyTheShownPageCanBeSeen) {
    UITutorial* t = Make(3);
    EXPECT_EQ(t->currentPageIdx, 0);
    EXPECT_FLOAT_EQ(t->pages[0]->alpha, 1.0f);
    struct Move {
        const char* name;
        // The offset of 10 keeps -1 and +1 free for the two buttons: 17 asks for page 7 and ends
        // on 2, the last of three, and 5 asks for page -5 and ends on 0.
        int action;  // -1 previous, +1 next, else ShowPage(action - 10)
        int page;
    };
    // The moves build on each other, so their order matters: from page 0 they go to 2, 0, 1, 2 and
    // 0.
    const Move moves[] = {{"previous from the first goes to the last", -1, 2},
                          {"next from the last goes to the first", +1, 0},
                          {"next", +1, 1},
                          {"a page beyond the end shows the last", 17, 2},
                          {"a page before the start shows the first", 5, 0}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        if (m.action == -1) t->OnPrevPage();
        else if (m.action == 1) t->OnNextPage();
        else t->ShowPage(m.action - 10);
        // The change of page is animated, so the alphas are exact only after this wait.
        Simulate(0.3);
        EXPECT_EQ(t->currentPageIdx, m.page);
        EXPECT_EQ(t->currentPage.get(), t->pages[static_cast<size_t>(m.page)].get());
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(t->pages[static_cast<size_t>(i)]->alpha, i == m.page ? 1.0f : 0.0f) << i;
    }
}

TEST_F(TutorialTest, WithoutPagesTheTutorialHidesItself) {
    UITutorial* t = Make(0);
    EXPECT_FALSE(t->gameObject().activeSelf());
}

}  // namespace
