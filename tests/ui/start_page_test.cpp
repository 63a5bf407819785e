// The start page and its upgrade cards: when the panel shows and slides in, the upgrade guides and the map
// guide, prices, gains and the top level, buying with gold or an ad, the refund, the banner fit, the start
// area and the buttons, and the upgrade popup.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/GameAds.h"
#include "core/debug/GameTestLayer.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiInspector.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarScript.h"
#include "racer/RacerEffects.h"
#include "racer/RacerTemplates.h"
#include "testkit/EngineFixture.h"
#include "testkit/ScreensTestHost.h"
#include "ui/GameSprites.h"
#include "ui/start/GameStartPage.h"
#include "ui/start/UserProfileLevelUpItem.h"
#include "ui/start/UserProfilePopup.h"

using engine::PlayerPrefs;

namespace {

// One "upgradeHorse" analytics record with its name and value parameters unpacked. A parameter the
// record lacks leaves its field at the default, so a wrong event fails the comparison instead of
// throwing.
struct UpgradeEvent {
    std::string type;
    int level = 0;
    int cost = 0;
};

// Sets up what each test shares: the host, whose profile the pages read and change, the canvas
// they hang on, and the optional ad SDK. A test usually sets the profile and prefs first, then
// calls Open, because the page settles its panel, guides and card states while it opens.
class StartPageTest : public testkit::EngineFixture {
protected:
    // The 1080x1920 screen makes one canvas unit equal one pixel, which the banner checks count
    // on. The start page prefabs are registered here so that they are in place before a test loads
    // a page.
    StartPageTest() {
        engine.SetScreenSize(1080, 1920);
        RegisterGameSprites();
        RegisterStartPagePrefabs(engine.resources());
        engine::GameObject* c = engine::CreateUIObject("Canvas", nullptr);
        canvas = c->AddComponent<engine::Canvas>();
    }
    // The host is a member of this class, so C++ destroys it before the EngineFixture base.
    // Objects left to be freed later would outlive the profile they refer to.
    void TearDown() override {
        // The pages hold the host's profile: they go before it does.
        engine.world().FreeAll();
    }

    // The SDK with its first ads loaded (fill 0: no ad ever loads), and the gateway wired to it.
    void Ads(float fill) {
        // Each call makes a new SDK and puts it in place of the earlier one, so a test can switch
        // the fill rate between passes.
        engine::LocalSdkSettings settings;
        settings.fillRate = fill;
        sdk = std::make_shared<engine::LocalPublisherSdk>(settings);
        engine.SetService<engine::PublisherSdk>(sdk);
        GameAds::Init();
        sdk->SetUp();
        // Simulated time for the first loads to finish. Opened without it, a page would start with
        // no ad ready even at fill 1.
        Simulate(2.1);
    }
    // Watches the rewarded ad now on screen to its end (or skips it).
    void FinishAd(bool watch) {
        // A watched ad must run 5.1 s before its close button is pressed; a skipped one is left
        // after 1 s through a different button. The Step afterwards lets the result reach the
        // card.
        Simulate(watch ? 5.1 : 1.0);
        engine::GameObject* go = engine::FindUiObject(watch ? "SdkRewardedAd/CloseButton" : "SdkRewardedAd/SkipButton");
        // ASSERT_TRUE leaves only this helper, not the test that called it. The caller runs on,
        // and its own checks then fail as well.
        ASSERT_TRUE(go && go->GetComponent<engine::Button>()->Press());
        Step();
    }

    // The page on `stage`, as the UI controller and the race controller open it, after its first frame.
    GameStartPage* Open(int stage) {
        // The host's stage is set before Load, so host and page agree on the stage from the start.
        host.stage = stage;
        GameStartPage* page = GameStartPage::Load(&canvas->transform(), host);
        // ASSERT_* cannot be used in a function that returns a value, so a failed load is recorded
        // here and null is returned; callers that assert the page stop there.
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        // The stage comes before the guide: which upgrade guide may show depends on the stage,
        // speed on 3 and brake on 4.
        page->SetStageLevel(stage);
        page->PlayLevelupGuide();
        Step();
        return page;
    }
    // Finds a card by its kind, so tests need not know the order of m_Items. Returns null when the
    // page has no such card; the pointer stays owned by the page and dies with it.
    static UserProfileLevelUpItem* Card(GameStartPage* page, UserProfileType kind) {
        for (const auto& item : page->m_Items)
            if (item && item->m_ProfileType == kind) return item.get();
        return nullptr;
    }
    // False both for an empty reference and for a button that refuses the press, so one
    // ASSERT_TRUE covers the two.
    static bool Press(const engine::Ref<engine::Button>& button) { return button && button->Press(); }

    // Collects the upgrade events logged so far, oldest first. The log is not cleared between the
    // passes of a loop, so a test either counts on from the last size or looks at back().
    std::vector<UpgradeEvent> UpgradeEvents() const {
        std::vector<UpgradeEvent> out;
        for (const auto* r : log.Events("sdk_analytics")) {
            // The null default lets SDK records without an "event" field be skipped rather than
            // throw.
            if (r->fields.value("event", nlohmann::json()) != "upgradeHorse") continue;
            UpgradeEvent e;
            // Parameters come as a list of name and value pairs and are matched by name, so their
            // order does not matter. For example upgradeType "speed", upgradeLevel 2 and
            // upgradeCost 150 give {"speed", 2, 150}.
            for (const auto& p : r->fields["parameters"]) {
                if (p["name"] == "upgradeType") e.type = p["value"].get<std::string>();
                if (p["name"] == "upgradeLevel") e.level = p["value"].get<int>();
                if (p["name"] == "upgradeCost") e.cost = p["value"].get<int>();
            }
            out.push_back(e);
        }
        return out;
    }
    // Where each rewarded ad was asked for, in order. A record counts when it has a "shown" field,
    // whatever that field holds; other sdk_rewarded records are passed over.
    std::vector<std::string> RewardedLocations() const {
        std::vector<std::string> out;
        for (const auto* r : log.Events("sdk_rewarded"))
            if (r->fields.contains("shown")) out.push_back(r->fields["location"].get<std::string>());
        return out;
    }
    // Uses the same filter as RewardedLocations but does not read the location. The total covers
    // the whole test, so compare it with an earlier count when more than one ad may have been
    // asked for.
    int RewardedRequests() const {
        int n = 0;
        for (const auto* r : log.Events("sdk_rewarded"))
            if (r->fields.contains("shown")) ++n;
        return n;
    }

    // Stands in for the game around the page: it holds the profile, stage and prices, and writes
    // the page's requests to `calls` as text that tests compare.
    testkit::ScreensTestHost host;
    // Not owned here: the world frees it in TearDown.
    engine::Canvas* canvas = nullptr;
    // Null until Ads runs, so a test that raises SDK events or plays ads must call that first.
    // Ownership is shared with the engine's service.
    std::shared_ptr<engine::LocalPublisherSdk> sdk;
};

// ---------------------------------------------------------------- the upgrade panel

TEST_F(StartPageTest, ThePanelShowsFromStageThreeOrOnceFurtherStagesWereReached) {
    struct Case {
        int stage;
        int maxLevel;
        bool shown;
    };
    // Either number reaching 3 is enough. Stage 1 with maxLevel 3 shows the panel to a player who
    // went back, while stage 2 with maxLevel 2 does not.
    const Case cases[] = {{1, 1, false}, {2, 2, false}, {1, 3, true}, {2, 3, true}, {3, 3, true}, {7, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " maxLevel " + std::to_string(c.maxLevel));
        host.profile.maxLevel = c.maxLevel;
        GameStartPage* page = Open(c.stage);
        ASSERT_TRUE(page);
        // activeInHierarchy also needs every parent to be active, so this checks what is really on
        // screen, and the next line checks that the page's own answer agrees.
        EXPECT_EQ(page->m_UpgradePanel->gameObject().activeInHierarchy(), c.shown);
        EXPECT_EQ(page->panelShown(), c.shown);
        // The Step completes the destruction, so the next case does not open its page beside the
        // old one.
        engine::Destroy(&page->gameObject());
        Step();
    }
}

TEST_F(StartPageTest, OnStageThreeTheCardsSlideInOneAfterAnotherAndOnlyOnce) {
    host.profile.maxLevel = 3;
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    // A card's offset from its place in the layout: 0 is at rest, kItemStartHeight is where the
    // entry begins.
    auto height = [&](size_t i) { return engine::RectOf(page->m_Items[i].get())->anchoredPosition().y; };
    engine::Transform* bg = page->m_UpgradePanel->transform().Find("BG");
    ASSERT_TRUE(bg);
    EXPECT_FALSE(bg->gameObject().activeSelf()) << "the strip waits for the cards";
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(height(i), GameStartPage::kItemStartHeight);
    // A quarter of a second falls inside the staggered entry: the first card has left and the
    // third has not. The second is left unchecked, as its position depends on the exact stagger.
    // Changing the entry's timing may mean changing this value.
    Simulate(0.25);
    EXPECT_TRUE(bg->gameObject().activeSelf());
    EXPECT_GT(height(0), GameStartPage::kItemStartHeight) << "the first card is rising";
    EXPECT_FLOAT_EQ(height(2), GameStartPage::kItemStartHeight) << "the last one has not left yet";
    Simulate(1.0);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(height(i), 0.0f, 0.01f);

    // Laid out again (a second stage in the same scene): no second entry.
    page->SetStageLevel(4);
    // One frame is enough to tell: an entry started again would have put the cards back near their
    // start height.
    Step();
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(height(i), 0.0f, 0.01f);
    EXPECT_EQ(page->m_StageText->text, "等级4");
}

// The height arrives in screen pixels and is scaled by canvas height over screen height. On the
// 960 px screen 150 px become 150 * 1920 / 960 = 300 units, and the fixed gap of 170 above the
// banner gives 470. Zero and negative heights leave the panel alone.
TEST_F(StartPageTest, TheBannerLiftsThePanelByItsHeightInCanvasUnits) {
    struct Case {
        int screenW, screenH, banner;
        float expectedY;        // canvas units
        const char* canvasText;  // the banner's height in canvas units as logged
    };
    // A 1080x1920 canvas: a 150 px banner on a 1920 px screen is 150 units; on a 960 px screen 300.
    const Case cases[] = {{1080, 1920, 150, 320.0f, "150"},
                          {540, 960, 150, 470.0f, "300"},
                          {1080, 1920, 0, -1.0f, ""},
                          {1080, 1920, -5, -1.0f, ""}};
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenH) + " banner " + std::to_string(c.banner));
        engine.SetScreenSize(c.screenW, c.screenH);
        // The canvas needs a frame to take up the new screen size; before that the conversion
        // would still use the old scale.
        Step();
        // Parks the panel at -1, a height that no banner here leads to, so a result of -1 proves
        // the panel was not moved.
        page->m_UpgradePanel->SetAnchoredPosition(engine::Vector2(0.0f, -1.0f));
        // Without this the lines logged for an earlier case would satisfy, or wrongly break, the
        // checks below.
        log.records.clear();
        page->OnBannerChanged(c.banner);
        EXPECT_NEAR(page->m_UpgradePanel->anchoredPosition().y, c.expectedY, 0.01f);
        const bool logged = c.banner > 0;
        // The first log line gives the height in pixels and the second in canvas units. Neither
        // may appear when the height is not positive.
        EXPECT_EQ(log.Contains(engine::LogLevel::Info, "GameStartPage Banner Height::1 " + std::to_string(c.banner)), logged);
        EXPECT_EQ(log.Contains(engine::LogLevel::Info, std::string("GameStartPage Banner Height::2 ") + c.canvasText), logged);
    }
}

TEST_F(StartPageTest, TheSdksBannerReportReachesThePage) {
    Ads(1.0f);
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    Simulate(1.5);  // the entry animation is over
    // Raised on the SDK rather than by calling OnBannerChanged, so the wiring from the SDK to the
    // page is tested too. The screen is 1080x1920 here, so 200 px are 200 units.
    sdk->BannerStatusEvent.Raise(200);
    EXPECT_NEAR(page->m_UpgradePanel->anchoredPosition().y, 200.0f + GameStartPage::kPanelAboveBanner, 0.01f);
}

// ---------------------------------------------------------------- upgrade guides

TEST_F(StartPageTest, UpgradeGuidesShowOnStagesThreeAndFourUntilDoneAndOnlyWithGold) {
    // A guide needs its own stage, its own key not yet stored, and at least 100 gold; 99 and 100
    // mark the edge. The limit is separate from the price: speed costs 520 at level 1, yet its
    // guide shows with 100 gold. The key of the other guide has no effect.
    struct Case {
        const char* name;
        int stage;
        int gold;
        const char* doneKey;  // stored before the visit, or null
        bool accel;
        bool brake;
    };
    const Case cases[] = {
        {"stage 3 with 100 gold", 3, 100, nullptr, true, false},
        {"stage 3 with 99 gold", 3, 99, nullptr, false, false},
        {"stage 3 done", 3, 500, GameStartPage::SaveKey_Levelup_GuideAccel, false, false},
        {"stage 3, brake done", 3, 500, GameStartPage::SaveKey_Levelup_GuideBreak, true, false},
        {"stage 4 with 100 gold", 4, 100, nullptr, false, true},
        {"stage 4 done", 4, 500, GameStartPage::SaveKey_Levelup_GuideBreak, false, false},
        {"stage 5", 5, 500, nullptr, false, false},
        {"stage 2", 2, 500, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the keys of the previous case, which would otherwise keep a guide hidden.
        PlayerPrefs::DeleteAll();
        if (c.doneKey) PlayerPrefs::SetString(c.doneKey, "true");
        // Gold must be in place before Open, since the guides are decided there.
        host.profile.goldData.gold = c.gold;
        GameStartPage* page = Open(c.stage);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->inGuideAccel(), c.accel);
        EXPECT_EQ(page->inGuideBreak(), c.brake);
        // The page's flag and the guide's object are compared separately, so one cannot change
        // without the other unnoticed.
        EXPECT_EQ(page->m_AccelGuide->gameObject().activeSelf(), c.accel);
        EXPECT_EQ(page->m_BreakGuide->gameObject().activeSelf(), c.brake);
        engine::Destroy(&page->gameObject());
        Step();
    }
}

TEST_F(StartPageTest, ShortOfTheSpeedPriceTheGuidedCardOffersTheAdAndAWatchedAdUpgradesForFree) {
    Ads(1.0f);
    // With 120 gold the player is above the guide's 100 but below this price of 150, the range in
    // which the guide and the ad offer show together.
    host.SetPrice(UserProfileType::Accel, 1, 150);
    host.profile.goldData.gold = 120;
    host.profile.maxLevel = 3;
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    UserProfileLevelUpItem* speed = Card(page, UserProfileType::Accel);
    ASSERT_TRUE(speed);
    EXPECT_TRUE(page->inGuideAccel());
    EXPECT_EQ(speed->costValue(), 150);
    EXPECT_TRUE(speed->inRvStatus());
    EXPECT_TRUE(speed->m_AdIcon->activeSelf()) << "the ad offer shows";
    EXPECT_FALSE(speed->m_PriceRoot->activeSelf()) << "the price does not";
    EXPECT_TRUE(speed->looksActive()) << "an ad is ready: the card is not greyed";

    ASSERT_TRUE(Press(speed->m_AddButton));
    EXPECT_EQ(RewardedRequests(), 1);
    EXPECT_EQ(RewardedLocations().back(), "UpgradeSpeed");
    // The upgrade is granted when the watched ad closes, not when the button is pressed.
    FinishAd(true);
    EXPECT_EQ(host.profile.speedLevel, 2);
    EXPECT_EQ(host.profile.gold(), 120) << "free";
    // Reads the profile back from storage, so a level raised only in memory would fail.
    EXPECT_EQ(UserProfileData::Load()->speedLevel, 2) << "saved at once";
    EXPECT_FALSE(page->inGuideAccel());
    EXPECT_FALSE(page->m_AccelGuide->gameObject().activeSelf());
    // Ending the guide through an upgrade of its own kind stores the key, unlike merely running
    // short of gold.
    EXPECT_EQ(PlayerPrefs::GetString(GameStartPage::SaveKey_Levelup_GuideAccel), "true");
    const std::vector<UpgradeEvent> events = UpgradeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "speed");
    EXPECT_EQ(events[0].level, 2);
    // The event carries the card's price although the ad paid for it and no gold was spent.
    EXPECT_EQ(events[0].cost, 150);
}

TEST_F(StartPageTest, AFailedOrMissingAdChangesNothing) {
    for (float fill : {1.0f, 0.0f}) {
        SCOPED_TRACE(fill > 0 ? "skipped ad" : "no ad loads");
        Ads(fill);
        PlayerPrefs::DeleteAll();
        host.profile = UserProfileData();
        // Below the brake's price of 570, so the card turns to the ad offer, and below 100, so no
        // guide takes part.
        host.profile.goldData.gold = 10;
        GameStartPage* page = Open(3);
        ASSERT_TRUE(page);
        UserProfileLevelUpItem* brake = Card(page, UserProfileType::Break);
        ASSERT_TRUE(brake && brake->inRvStatus());
        // Being in ad mode and looking active are separate: the card offers an ad in both passes
        // but greys out when none is ready.
        EXPECT_EQ(brake->looksActive(), fill > 0) << "without an ad the card greys out";
        EXPECT_EQ(brake->m_GreyRoot->activeSelf(), fill == 0);
        // A baseline is needed because the log keeps the request made in the first pass.
        const int requests = RewardedRequests();
        const bool pressed = Press(brake->m_AddButton);
        if (fill > 0) {
            ASSERT_TRUE(pressed);
            EXPECT_EQ(RewardedRequests(), requests + 1);
            // Skipping must give no reward: level, gold and events are checked below for both
            // passes alike.
            FinishAd(false);
        } else {
            Step();
            EXPECT_EQ(RewardedRequests(), requests) << "the greyed button asks for nothing";
        }
        EXPECT_EQ(host.profile.breakLevel, 1);
        EXPECT_EQ(host.profile.gold(), 10);
        EXPECT_TRUE(UpgradeEvents().empty());
        engine::Destroy(&page->gameObject());
        Step();
    }
}

TEST_F(StartPageTest, AnAdThatLoadsLaterBringsTheGreyedCardBack) {
    Ads(1.0f);
    host.profile.goldData.gold = 10;
    GameStartPage* page = Open(3);
    UserProfileLevelUpItem* income = Card(page, UserProfileType::Income);
    ASSERT_TRUE(income);
    // Raises the gateway's ready report by hand, so the card's reaction is checked without waiting
    // for a real load.
    GameAds::ReadyEvent().Raise(false);
    EXPECT_FALSE(income->looksActive());
    GameAds::ReadyEvent().Raise(true);
    EXPECT_TRUE(income->looksActive());
    EXPECT_FALSE(income->m_GreyRoot->activeSelf());

    // A card at the top level stops listening; brought back below it, it hears the reports again.
    host.profile.goldLevel = 40;
    // The level was written straight into the profile, so the card has to be told to read it
    // again. At 40, the top for income, it leaves ad mode and stops listening.
    income->UpdateText();
    ASSERT_TRUE(income->isMaxLevel());
    income->ProfileReduce();
    // Going from 40 to 39 refunds the price of level 39, which is just what the next upgrade
    // costs, so the card would be affordable. Emptying the purse brings the ad offer back, and
    // with it the need for ready reports.
    host.profile.AddGold(-host.profile.gold());
    ASSERT_TRUE(income->inRvStatus());
    GameAds::ReadyEvent().Raise(false);
    EXPECT_FALSE(income->looksActive());
    GameAds::ReadyEvent().Raise(true);
    EXPECT_TRUE(income->looksActive());
}

TEST_F(StartPageTest, SpendingBelowAHundredGoldHidesTheSpeedGuideWithoutMarkingItDone) {
    for (UserProfileType kind : {UserProfileType::Break, UserProfileType::Income}) {
        SCOPED_TRACE(UserProfileLevelUpItem::EventNameFor(kind));
        PlayerPrefs::DeleteAll();
        host.profile = UserProfileData();
        // One buy ends below 100: brake 570, income 650.
        host.profile.goldData.gold = kind == UserProfileType::Break ? 620 : 700;
        GameStartPage* page = Open(3);
        ASSERT_TRUE(page && page->inGuideAccel());
        UserProfileLevelUpItem* card = Card(page, kind);
        ASSERT_TRUE(Press(card->m_AddButton));
        // Written against the gold left rather than as plain false, so it still holds if a price
        // changes; the loop below then buys until the gold is under 100.
        EXPECT_EQ(page->inGuideAccel(), host.profile.gold() >= 100);
        while (host.profile.gold() >= 100) ASSERT_TRUE(Press(card->m_AddButton));
        EXPECT_FALSE(page->inGuideAccel());
        EXPECT_FALSE(page->m_AccelGuide->gameObject().activeSelf());
        // Only hidden, not finished: with no key stored, the guide can return on a later visit.
        EXPECT_FALSE(PlayerPrefs::HasKey(GameStartPage::SaveKey_Levelup_GuideAccel));
        engine::Destroy(&page->gameObject());
        Step();

        // A later visit with enough gold shows it again.
        host.profile.goldData.gold = 300;
        page = Open(3);
        EXPECT_TRUE(page->inGuideAccel());
        engine::Destroy(&page->gameObject());
        Step();
    }
}

// ---------------------------------------------------------------- the cards

TEST_F(StartPageTest, ACardShowsItsLevelPriceAndTheNextLevelsGainUpToTheTopLevel) {
    // Each case sets one level and gives the texts its card must show. A price of -1 means the top
    // level, with the price hidden; -2 means a price is shown but its value is not checked.
    struct Case {
        const char* name;
        UserProfileType kind;
        int level;
        const char* levelText;
        const char* gainText;
        int price;  // shown price, -1: hidden
    };
    // Tuning: speed +3% a level up to 40, brake +2% up to 30, income +5% up to 40; prices from the table.
    const Case cases[] = {
        {"speed 1", UserProfileType::Accel, 1, "等级1", "3%", 520},
        {"speed 2", UserProfileType::Accel, 2, "等级2", "6%", 680},
        {"brake 1", UserProfileType::Break, 1, "等级1", "2%", 570},
        {"income 3", UserProfileType::Income, 3, "等级3", "15%", 1100},
        {"brake 29", UserProfileType::Break, 29, "等级29", "58%", -2},
        {"brake at the top", UserProfileType::Break, 30, "满级", "58%", -1},
        {"speed at the top", UserProfileType::Accel, 40, "满级", "117%", -1},
        {"income past the top", UserProfileType::Income, 41, "满级", "200%", -1},
    };
    host.profile.goldData.gold = 10000000;  // above every price shown, so no card offers an ad instead
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three levels get the value, and the card under test reads the one of its own kind.
        host.profile.speedLevel = host.profile.breakLevel = host.profile.goldLevel = c.level;
        UserProfileLevelUpItem* card = Card(page, c.kind);
        // Writing to the profile's fields does not refresh the card, so it is asked to here.
        card->UpdateText();
        EXPECT_EQ(card->m_LevelText->text, c.levelText);
        // Below the top the gain is level times step: income 3 gives 3 * 5 = 15%. From the top on
        // it is (level - 1) times step: brake 30 gives 29 * 2 = 58%, the same as level 29, and
        // income 41 gives 40 * 5 = 200%.
        EXPECT_EQ(card->m_GainText->text, c.gainText);
        const bool top = c.price == -1;
        EXPECT_EQ(card->isMaxLevel(), top);
        EXPECT_EQ(card->m_AddButton->gameObject().activeSelf(), !top) << "the price's container";
        EXPECT_EQ(card->m_AddButton->IsInteractable(), !top);
        EXPECT_FALSE(card->inRvStatus());
        if (c.price >= 0) {
            EXPECT_EQ(card->m_PriceText->text, std::to_string(c.price));
        }
    }
}

TEST_F(StartPageTest, ALevelWithoutAPriceRowCostsNothingAndIsAlwaysAffordable) {
    // Removes the price row for level 5, the level the speed card is about to be on.
    host.DropRow(5);
    host.profile.speedLevel = 5;
    host.profile.goldData.gold = 0;
    GameStartPage* page = Open(3);
    UserProfileLevelUpItem* speed = Card(page, UserProfileType::Accel);
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->costValue(), 0);
    EXPECT_EQ(speed->m_PriceText->text, "0");
    EXPECT_TRUE(speed->looksActive());
    // A cost of 0 is covered by 0 gold, so the card stays a normal purchase and does not turn to
    // the ad offer.
    EXPECT_FALSE(speed->inRvStatus());
    ASSERT_TRUE(Press(speed->m_AddButton));
    EXPECT_EQ(host.profile.speedLevel, 6);
    EXPECT_EQ(host.profile.gold(), 0);
}

TEST_F(StartPageTest, BuyingWithGoldPaysTheShownPriceSavesAndPlaysTheKindsSparkle) {
    struct Case {
        UserProfileType kind;
        int price;  // level 1 in the shipped table
        const char* event;
    };
    const Case cases[] = {{UserProfileType::Accel, 520, "speed"}, {UserProfileType::Break, 570, "break"}, {UserProfileType::Income, 650, "income"}};
    // Enough for the three purchases in a row: 2000 - 520 - 570 - 650 leaves 260. With less, a
    // later card would switch to the ad offer and its press would not pay with gold.
    host.profile.goldData.gold = 2000;
    // Stage 5 has no upgrade guide, so only the purchases act on the page.
    GameStartPage* page = Open(5);
    ASSERT_TRUE(page);
    int gold = 2000;
    size_t events = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        UserProfileLevelUpItem* card = Card(page, c.kind);
        ASSERT_EQ(card->costValue(), c.price);
        ASSERT_TRUE(Press(card->m_AddButton));
        gold -= c.price;
        EXPECT_EQ(host.profile.gold(), gold);
        EXPECT_EQ(card->level(), 2);
        EXPECT_EQ(card->m_LevelText->text, "等级2");
        // A fresh copy from storage, read after each purchase, shows that saving does not wait for
        // the page to close.
        auto saved = UserProfileData::Load();
        EXPECT_EQ(saved->gold(), gold);
        const std::vector<UpgradeEvent> sent = UpgradeEvents();
        // The expected count goes up by one per purchase, so a missing or doubled event fails at
        // the card that caused it.
        ASSERT_EQ(sent.size(), ++events);
        EXPECT_EQ(sent.back().type, c.event);
        EXPECT_EQ(sent.back().level, 2);
        EXPECT_EQ(sent.back().cost, c.price);
        // The page makes this effect when it is first needed, so it must be fetched after a
        // purchase, not before the loop.
        LevelupEffect* fx = page->levelupEffect();
        ASSERT_TRUE(fx) << "made on the first upgrade";
        EXPECT_TRUE(fx->EffectFor(c.kind)->isPlaying());
    }
    EXPECT_EQ(host.profile.speedLevel, 2);
    EXPECT_EQ(host.profile.breakLevel, 2);
    EXPECT_EQ(host.profile.goldLevel, 2);
    // The income card has an effect of its own besides the shared sparkle, and a speed purchase
    // must not start it.
    EXPECT_EQ(Card(page, UserProfileType::Income)->m_IncomeEffect->plays(), 1);
    EXPECT_EQ(Card(page, UserProfileType::Accel)->m_IncomeEffect->plays(), 0);
}

TEST_F(StartPageTest, TheHorseSwishesItsTailForSpeedStampsForBrakeAndTheSparklesStandAtIt) {
    // The avatar can be instantiated only once its prefab is registered, and the fixture registers
    // just the start page's prefabs.
    RacerTemplates::RegisterRacerPrefabs(engine.resources());
    engine::GameObject* racer = engine.resources().Instantiate("avatar_old/player");
    ASSERT_TRUE(racer);
    AvatarScript* player = racer->GetComponent<AvatarScript>();
    ASSERT_TRUE(player && player->animationRoot && !player->animationRoot->items.empty());
    // Three different coordinates and a quarter turn, so a swapped axis or a sparkle left at the
    // origin shows up.
    const engine::Vector3 at(4.0f, 0.5f, -12.0f);
    racer->transform().SetPosition(at);
    racer->transform().SetRotation(engine::QuaternionEuler(engine::Vector3(0.0f, 90.0f, 0.0f)));
    host.player = player;
    host.profile.goldData.gold = 2000;  // all three first levels
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    engine::Animator* horse = player->animationRoot->items[0]->anim.get();
    ASSERT_TRUE(horse);

    struct Case {
        UserProfileType kind;
        bool tail, leg;
    };
    const Case cases[] = {{UserProfileType::Accel, true, false}, {UserProfileType::Break, false, true},
                          {UserProfileType::Income, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(UserProfileLevelUpItem::EventNameFor(c.kind));
        // Clears the triggers left by the previous case; otherwise the tail set for speed would
        // still read true for brake and income.
        horse->ResetTrigger(RacerAnim::kTail);
        horse->ResetTrigger(RacerAnim::kLeg);
        ASSERT_TRUE(Press(Card(page, c.kind)->m_AddButton));
        // No frame runs between the press and these reads, so the triggers are seen just as the
        // press left them.
        EXPECT_EQ(horse->GetBool(RacerAnim::kTail), c.tail);
        EXPECT_EQ(horse->GetBool(RacerAnim::kLeg), c.leg);
    }
    LevelupEffect* fx = page->levelupEffect();
    ASSERT_TRUE(fx);
    EXPECT_NEAR(engine::Distance(fx->transform().position(), at), 0.0f, 1e-4f);
    EXPECT_NEAR(fx->transform().eulerAngles().y, 90.0f, 0.01f);

    // The horse laid out somewhere else: the sparkles follow it there.
    racer->transform().SetPosition(engine::Vector3(-3.0f, 0.0f, 20.0f));
    // No Step follows, so the sparkles must be moved within this call itself.
    page->SetStageLevel(4);
    EXPECT_NEAR(engine::Distance(fx->transform().position(), engine::Vector3(-3.0f, 0.0f, 20.0f)), 0.0f, 1e-4f);
}

// The refund is the price of the level returned to: from speed 3 the player gets back 680, the
// price paid to go from 2 to 3. Level 1 is the floor, where nothing changes and nothing is paid.
TEST_F(StartPageTest, ReducingALevelRefundsWhatTheLevelLeftCost) {
    struct Case {
        UserProfileType kind;
        int level;
        int refund;  // the price of level - 1
    };
    const Case cases[] = {{UserProfileType::Accel, 3, 680}, {UserProfileType::Break, 3, 740}, {UserProfileType::Income, 2, 650},
                          {UserProfileType::Accel, 1, 0}};
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(UserProfileLevelUpItem::EventNameFor(c.kind)) + " " + std::to_string(c.level));
        host.profile.speedLevel = host.profile.breakLevel = host.profile.goldLevel = c.level;
        host.profile.goldData.gold = 0;
        UserProfileLevelUpItem* card = Card(page, c.kind);
        card->UpdateText();
        EXPECT_EQ(card->m_ReduceButton->interactable, c.level > 1);
        // Called directly rather than through the button, so at level 1 the method itself must
        // hold the floor, not just the disabled button.
        card->ProfileReduce();
        EXPECT_EQ(card->GetLevel(), std::max(1, c.level - 1));
        EXPECT_EQ(host.profile.gold(), c.refund);
        // With nothing refunded there need not be a new save to read, so storage is checked only
        // after a real refund.
        if (c.refund > 0) {
            EXPECT_EQ(UserProfileData::Load()->gold(), c.refund) << "saved";
        }
    }
}

// ---------------------------------------------------------------- map button and its guide

TEST_F(StartPageTest, TheMapButtonShowsFromStageSixAndItsGuideOnlyOnTheFirstArrival) {
    // The map button depends on the stage alone, from 6 up. Its guide also needs stage 6 to be the
    // furthest reached and the stored key to be unset: stage 6 with maxLevel 8 shows the button
    // without the guide.
    struct Case {
        const char* name;
        int stage;
        int maxLevel;
        int guideKey;
        bool mapShown;
        bool guide;
    };
    const Case cases[] = {
        {"stage 5", 5, 5, 0, false, false},           {"first arrival at 6", 6, 6, 0, true, true},
        {"back at 6 from further", 6, 8, 0, true, false}, {"guide done", 6, 6, 1, true, false},
        {"stage 7", 7, 7, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::DeleteAll();
        // Written after DeleteAll, which would wipe it, and before Open, which reads it.
        PlayerPrefs::SetInt(GameStartPage::kMapButtonGuideKey, c.guideKey);
        host.profile.maxLevel = c.maxLevel;
        host.calls.clear();
        GameStartPage* page = Open(c.stage);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->m_MapButton->gameObject().activeSelf(), c.mapShown);
        EXPECT_EQ(page->InMapGuide(), c.guide);
        EXPECT_EQ(page->m_GuideMask->activeSelf(), c.guide);
        // The guide also asks the host to move the gold bar to sibling index 0, first in drawing
        // order; without a guide the host must not be asked.
        EXPECT_EQ(host.Count("SetGoldBarSiblingIndex 0"), c.guide ? 1 : 0);
        if (c.guide) {
            // The hand is moved under the map button while the guide runs, and StopMapButtonGuide
            // puts it back under the mask.
            EXPECT_TRUE(page->m_GuideHand->transform().IsChildOf(page->m_MapButton->transform()));
            EXPECT_GT(page->m_MapButton->transform().GetSiblingIndex(), page->m_GuideMask->transform().GetSiblingIndex())
                << "the map button draws above the dim layer";
        }
        engine::Destroy(&page->gameObject());
        Step();
    }
}

TEST_F(StartPageTest, PressingTheGuidedMapButtonOpensTheMapWhileTheGuideStillShowsThenEndsIt) {
    host.profile.maxLevel = 6;
    GameStartPage* page = Open(6);
    ASSERT_TRUE(page && page->InMapGuide());
    bool guideSeenByMap = false;
    // Runs inside the host's ShowStageMap and notes the guide's state at that moment, which shows
    // that the map opens before the guide is ended.
    host.onShowStageMap = [&] { guideSeenByMap = page->InMapGuide(); };
    // Drops the calls made while opening, among them the gold bar's move to index 0, so the list
    // below holds just what the press caused.
    host.calls.clear();
    ASSERT_TRUE(Press(page->m_MapButton));
    EXPECT_TRUE(guideSeenByMap);
    EXPECT_FALSE(page->InMapGuide());
    EXPECT_FALSE(page->m_GuideMask->activeSelf());
    EXPECT_FALSE(page->m_GuideHand->gameObject().activeSelf());
    EXPECT_TRUE(page->m_GuideHand->transform().IsChildOf(page->m_GuideMask->transform()));
    EXPECT_EQ(PlayerPrefs::GetInt(GameStartPage::kMapButtonGuideKey), 1);
    // Compares the whole list, so both the order and the absence of further calls are checked.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ShowStageMap", "SetGoldBarSiblingIndex 1"}));
    // The button has already ended the guide. Another stop must not move the gold bar again, so
    // the count stays at 1.
    page->StopMapButtonGuide();
    EXPECT_EQ(host.Count("SetGoldBarSiblingIndex 1"), 1) << "a second stop does nothing";
}

// ---------------------------------------------------------------- start area and buttons

TEST_F(StartPageTest, AFingerGoingDownOnTheFreeScreenStartsTheRace) {
    GameStartPage* page = Open(3);
    ASSERT_TRUE(page);
    Simulate(0.3);  // faded in
    std::string error;
    // Down in the middle of the screen, held: the race starts on the press, not on a release.
    auto script = engine::ScriptedInput::Parse("0.05 down 540 1000\n0.4 up\n", "start.txt", error);
    ASSERT_TRUE(script) << error;
    engine.SetInputSource(script.get());
    // Ends between the press at 0.05 s and the release at 0.4 s, so the finger is still down at
    // the check. The next 0.4 s carry time past the release.
    Simulate(0.2);
    EXPECT_EQ(host.Count("TapToPlay"), 1) << "while the finger is still down";
    Simulate(0.4);
    // The engine was given a plain pointer to the script, so it is detached before the script goes
    // out of scope.
    engine.SetInputSource(nullptr);
    EXPECT_EQ(host.Count("TapToPlay"), 1) << "the release starts nothing more";

    // A press on a card buys, it does not start.
    host.calls.clear();
    host.profile.goldData.gold = 1000;
    // The gold was set behind the card's back. Refreshed, it sees that 1000 covers the 520 and
    // offers a purchase rather than an ad.
    Card(page, UserProfileType::Accel)->UpdateText();
    // The press point is worked out from the button's place on screen, so the test keeps working
    // when the layout changes.
    const engine::Rect r = engine::ScreenRectOf(Card(page, UserProfileType::Accel)->m_AddButton->gameObject());
    const int x = static_cast<int>(r.x + r.width / 2), y = static_cast<int>(r.y + r.height / 2);
    auto press = engine::ScriptedInput::Parse("0.05 down " + std::to_string(x) + " " + std::to_string(y) + "\n0.1 up\n",
                                              "card.txt", error);
    ASSERT_TRUE(press) << error;
    engine.SetInputSource(press.get());
    Simulate(0.3);
    engine.SetInputSource(nullptr);
    // The card lies over the start area and must take the press for itself.
    EXPECT_EQ(host.Count("TapToPlay"), 0);
    EXPECT_EQ(host.profile.speedLevel, 2);
}

// The test controls show only in test mode and when the debug menu does not hide them. The hidden
// case still has to answer the menu's toggle, which can bring them back on an open page.
TEST_F(StartPageTest, SettingsAndTestButtonsReachTheRace) {
    struct Case {
        const char* name;
        bool testMode;
        bool hidden;  // the debug menu's switch
        bool testGroup;
    };
    const Case cases[] = {{"release", false, false, false}, {"test mode", true, false, true}, {"test mode, hidden", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.testMode = c.testMode;
        // Set before Open, because the page reads the switch when it decides what to show.
        GameTestLayer::hideTestButtonInStartPage() = c.hidden;
        host.calls.clear();
        // Stage 7 has the map button but no map guide, whose gold bar call would otherwise appear
        // in the compared list.
        GameStartPage* page = Open(7);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->m_TestGroup->activeSelf(), c.testGroup);
        // The cards' reduce buttons follow the same rule as the page's test group.
        EXPECT_EQ(Card(page, UserProfileType::Accel)->m_ReduceButton->gameObject().activeSelf(), c.testGroup);
        ASSERT_TRUE(Press(page->m_SettingButton));
        if (c.testGroup) {
            ASSERT_TRUE(Press(page->m_TestMapButton));
            // Fast level change is off in the shipped debug settings: the stage buttons stay away.
            EXPECT_FALSE(page->m_TestLevelGroup->activeSelf());
        }
        std::vector<std::string> expected{"ShowSettingsPopup"};
        if (c.testGroup) expected.push_back("ShowStageMapTest");
        EXPECT_EQ(host.calls, expected);
        // The debug menu's toggle reaches a page in test mode.
        if (c.testMode) {
            ASSERT_TRUE(GameTestLayer::hooks().ShowStartPageTestAreaAction);
            // Flips the current state, so the hook is seen to show the group in one case and hide
            // it in the other.
            GameTestLayer::hooks().ShowStartPageTestAreaAction(!c.testGroup);
            EXPECT_EQ(page->m_TestGroup->activeSelf(), !c.testGroup);
        }
        engine::Destroy(&page->gameObject());
        Step();
        // The hook is global and acts on the page, so it must be cleared when the page goes; left
        // set, the debug menu would call into a destroyed object.
        EXPECT_FALSE(GameTestLayer::hooks().ShowStartPageTestAreaAction) << "gone with the page";
    }
    // The switch is shared by the whole test program, so it is put back for the tests that follow.
    GameTestLayer::hideTestButtonInStartPage() = false;
}

// ---------------------------------------------------------------- the popup

TEST_F(StartPageTest, TheProfilePopupShowsTheGoldBarListsTheCardsAndClosesOnceFromHome) {
    host.profile.goldData.gold = 600;
    host.profile.breakLevel = 4;
    // Load asks the host for the gold bar at once, before the first frame, as the check on the
    // calls shows.
    UserProfilePopup* popup = UserProfilePopup::Load(&canvas->transform(), host);
    ASSERT_TRUE(popup);
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowGoldBar on"});
    int closes = 0;
    popup->OnCloseAction = [&] { ++closes; };
    Step();
    ASSERT_EQ(popup->m_Items.size(), 3u);
    // Only the brake level was set to 4, so this also fixes the order of the cards: index 1 is
    // brake, and index 0, pressed next, is speed.
    EXPECT_EQ(popup->m_Items[1]->m_LevelText->text, "等级4");
    ASSERT_TRUE(Press(popup->m_Items[0]->m_AddButton));
    EXPECT_EQ(host.profile.speedLevel, 2);
    EXPECT_EQ(host.profile.gold(), 80) << "speed level 1 costs 520";

    Simulate(0.3);
    ASSERT_TRUE(Press(popup->m_HomeButton));
    // A second close while the first is still running must be ignored, so OnCloseAction is counted
    // once.
    popup->ClosePage();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(popup->closing());
    // Closing takes time: the popup is still there and reports closing() right after the press,
    // and is gone after this wait, with hiding the gold bar as the last request to the host.
    Simulate(0.5);
    EXPECT_EQ(engine::FindUiObject("UserProfilePopup"), nullptr);
    EXPECT_EQ(host.calls.back(), "ShowGoldBar off");
}

}  // namespace
