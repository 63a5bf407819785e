// The ads gateway (the interstitial veto, state and settings restored after every ad, readiness re-broadcast),
// the rewarded-ad button with its two faces, the banner backdrop, and the placement names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/BackgroundController.h"
#include "ads/CommonRvButton.h"
#include "ads/GameAds.h"
#include "ads/GameDefine.h"
#include "platform/haptics/Haptics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiInspector.h"
#include "testkit/EngineFixture.h"
#include "ui/settings/GameSettingPopup.h"
#include "core/sound/SettingVolumes.h"

using engine::LocalPublisherSdk;
using engine::LocalSdkSettings;

namespace {

// Drives the ads gateway against the local SDK in simulated time. Tests usually call Ready, start
// an ad, advance the clock, press the ad's own buttons and then check the callbacks and restored
// settings.
class AdsTest : public testkit::EngineFixture {
protected:
    AdsTest() {
        engine.SetScreenSize(1080, 1920);
        engine::RegisterGeneratedSprites();
    }
    // The SDK with its first ads loaded, and the gateway wired to it.
    LocalPublisherSdk& Ready(float fill = 1.0f) {
        LocalSdkSettings settings;
        // A rate of 1 gives the SDK ads to show, and 0 makes it refuse each request.
        settings.fillRate = fill;
        sdk = std::make_shared<LocalPublisherSdk>(settings);
        engine.SetService<engine::PublisherSdk>(sdk);
        // The gateway is wired after the service is installed, so it finds this SDK, and before
        // SetUp, so it hears the first readiness report.
        GameAds::Init();
        GameSettingPopup::Init();  // as the game state does: it puts the switches back after every ad
        sdk->SetUp();
        // Long enough for the first ads to finish loading, without which a request would be
        // refused.
        Simulate(2.1);
        return *sdk;
    }
    bool Press(const std::string& path) {
        engine::GameObject* go = engine::FindUiObject(path);
        engine::Button* b = go ? go->GetComponent<engine::Button>() : nullptr;
        // False covers a missing object, an object without a button, and a button that refuses the
        // press.
        return b && b->Press();
    }
    // The SDK's rewarded requests so far (shown or refused), from its log.
    int RewardedRequests() const {
        int n = 0;
        // The rewarded log also holds records of other kinds; only those with a "shown" field are
        // requests.
        for (const auto* r : log.Events("sdk_rewarded"))
            if (r->fields.contains("shown")) ++n;
        return n;
    }
    // The player's switches as the gateway must restore them: sound and vibration on.
    void SilenceBehindTheGatewaysBack() {
        // Changes the live values directly, so ExpectSettingsRestored can only pass if something
        // put them back after the ad.
        SettingVolumes::SetLayerVolume(SettingSoundLayer::BGM, SettingVolumes::kSilence);
        SettingVolumes::SetLayerVolume(SettingSoundLayer::SFX, SettingVolumes::kSilence);
        engine::Haptics::SetEnabled(false);
    }
    void ExpectSettingsRestored() {
        EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::BGM), SettingVolumes::kFullVolume);
        EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::SFX), SettingVolumes::kFullVolume);
        EXPECT_TRUE(engine::Haptics::IsEnabled());
    }

    std::shared_ptr<LocalPublisherSdk> sdk;
};

// ---------------------------------------------------------------- interstitials

TEST_F(AdsTest, InterstitialDuringTheMoveGuideContinuesAtOnceUnlogged) {
    Ready();
    // A query that answers true means the move guide is running, which vetoes the interstitial.
    GameAds::SetMoveGuideQuery([] { return true; });
    int continued = 0;
    EXPECT_FALSE(GameAds::ShowInterstitials("LevelEndInter", [&] { ++continued; }));
    // The continuation has already run when ShowInterstitials returns, so the game flow does not
    // stall on a vetoed ad.
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(GameAds::InShowAds());
    for (const auto& r : log.records) {
        EXPECT_EQ(r.text.find("GameAds ShowInterstitials"), std::string::npos) << r.text;
    }
    EXPECT_FALSE(sdk->adShowing()) << "the SDK was not asked";
    // Time passes to show that the continuation does not run a second time later.
    Simulate(5);
    EXPECT_EQ(continued, 1);
}

TEST_F(AdsTest, InterstitialWithoutARaceControllerIsShownAndRestoresEverything) {
    struct Case {
        const char* name;
        bool guideQueryInstalled;
        float fill;
    };
    // A missing query counts the same as a guide that is over. The last case has a fill rate of 0,
    // so the SDK has no ad to give.
    const Case cases[] = {{"no race controller", false, 1.0f},
                          {"race controller, guide over", true, 1.0f},
                          {"nothing to show", false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready(c.fill);
        log.Clear();
        // The lambda is wrapped explicitly because the conditional operator finds no common type
        // for a bare lambda and nullptr.
        GameAds::SetMoveGuideQuery(c.guideQueryInstalled ? std::function<bool()>([] { return false; }) : nullptr);
        int continued = 0;
        const bool shown = GameAds::ShowInterstitials("RetryInter", [&] {
            ++continued;
            EXPECT_FALSE(GameAds::InShowAds()) << "cleared before the continuation";
        });
        // The request is logged at error level although nothing failed, and it is logged even when
        // no ad can be shown.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GameAds ShowInterstitials - RetryInter"));
        if (c.fill == 0.0f) {
            EXPECT_FALSE(shown);
            EXPECT_EQ(continued, 1) << "as if the ad had closed";
            EXPECT_FALSE(GameAds::InShowAds());
            continue;
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(GameAds::InShowAds());
        EXPECT_EQ(continued, 0);
        // Done while the ad is up, so the restore has to come from its closing.
        SilenceBehindTheGatewaysBack();
        // The interstitial ends by itself within this time, with no button pressed.
        Simulate(3.2);
        EXPECT_EQ(continued, 1);
        EXPECT_FALSE(GameAds::InShowAds());
        ExpectSettingsRestored();
    }
}

// ---------------------------------------------------------------- rewarded ads

TEST_F(AdsTest, RewardedWithoutCallbackStillRestoresStateAndRaisesReadiness) {
    for (float fill : {1.0f, 0.0f}) {
        SCOPED_TRACE(fill);
        Ready(fill);
        std::vector<bool> ready;
        int handle = GameAds::ReadyEvent().Add([&](bool r) { ready.push_back(r); });
        SilenceBehindTheGatewaysBack();
        // An empty callback is allowed, and the gateway must still clean up and report readiness.
        const bool shown = GameAds::ShowRewardedAds("UpgradeSpeed", {});
        EXPECT_EQ(shown, fill > 0.0f);
        if (shown) {
            EXPECT_TRUE(GameAds::InShowAds());
            EXPECT_EQ(ready, std::vector<bool>{false}) << "the SDK's report when the ad went up";
            // The close button belongs to an ad watched to its end, a little over five seconds in.
            Simulate(5.1);
            ASSERT_TRUE(Press("SdkRewardedAd/CloseButton"));
            Step();
            EXPECT_EQ(ready, (std::vector<bool>{false, false})) << "raised after the ad, the next one still loading";
        } else {
            EXPECT_EQ(ready, std::vector<bool>{false}) << "raised at once with the refusal";
        }
        EXPECT_FALSE(GameAds::InShowAds());
        ExpectSettingsRestored();
        // The handler writes to a vector local to this pass, so it has to be removed before the
        // vector goes out of scope.
        GameAds::ReadyEvent().Remove(handle);
    }
}

TEST_F(AdsTest, RewardedResultReachesTheCallerBeforeTheReadinessReport) {
    Ready();
    std::vector<std::string> order;
    int handle = GameAds::ReadyEvent().Add([&](bool r) { order.push_back(r ? "ready" : "not ready"); });
    ASSERT_TRUE(GameAds::ShowRewardedAds("UpgradeCash", [&](bool ok) { order.push_back(ok ? "reward" : "none"); }));
    order.clear();  // the SDK's own "not ready" when the ad went up
    Simulate(1);
    // Skipping after one second ends the ad without a reward, so the callback gets false.
    ASSERT_TRUE(Press("SdkRewardedAd/SkipButton"));
    Step();
    // The caller hears its result first, and listeners to readiness are told after that.
    EXPECT_EQ(order, (std::vector<std::string>{"none", "not ready"}));
    GameAds::ReadyEvent().Remove(handle);
}

// ---------------------------------------------------------------- the rewarded button

class RvButtonTest : public AdsTest {
protected:
    // Builds the button with both faces and counts its four outcomes. The fields are filled in
    // after AddComponent, so tests run a frame before they rely on the faces.
    CommonRvButton* Make(float delay = 0.2f) {
        engine::GameObject* root = engine::CreateUIObject("RvButton", nullptr);
        auto face = [root](const char* name) {
            engine::RectTransform* rt = engine::CreateUIRect(name, &root->transform());
            rt->gameObject().AddComponent<engine::Image>();
            return rt->gameObject().AddComponent<engine::Button>();
        };
        engine::Button* available = face("Available");
        engine::Button* unavailable = face("Unavailable");
        CommonRvButton* b = root->AddComponent<CommonRvButton>();
        b->_rvAvailable = available;
        b->_rvUnAvilable = unavailable;
        b->m_Location = "MultipleCash";
        b->delayCallTime = delay;
        b->OnRvCallBack = [this] { ++rewards; };
        b->OnRvFailCallBack = [this] { ++failures; };
        b->RvStateCallBack = [this] { ++readyStates; };
        b->NoRvStateCallBack = [this] { ++notReadyStates; };
        return b;
    }
    static bool Shows(const engine::Ref<engine::Button>& face) { return face->gameObject().activeSelf(); }
    int rewards = 0, failures = 0, readyStates = 0, notReadyStates = 0;
};

TEST_F(RvButtonTest, FacesFollowReadiness) {
    // Ready is not used here because the button has to start while the SDK is still without ads.
    sdk = std::make_shared<LocalPublisherSdk>();
    engine.SetService<engine::PublisherSdk>(sdk);
    GameAds::Init();
    CommonRvButton* b = Make();
    Step();
    EXPECT_FALSE(Shows(b->_rvAvailable));
    EXPECT_TRUE(Shows(b->_rvUnAvilable));
    // The first frame reports the current state once, without waiting for a change.
    EXPECT_EQ(notReadyStates, 1);
    sdk->SetUp();
    Simulate(2.1);
    EXPECT_TRUE(Shows(b->_rvAvailable));
    EXPECT_FALSE(Shows(b->_rvUnAvilable));
    EXPECT_EQ(readyStates, 1);
    int unavailableClicks = 0;
    b->RvUnAvilable = [&] { ++unavailableClicks; };
    b->PlayUnAvilableSFX();
    EXPECT_EQ(unavailableClicks, 1);
}

TEST_F(RvButtonTest, WatchedAdRewardsAndTheLocationIsReadWhenTheDelayEnds) {
    Ready();
    CommonRvButton* b = Make(0.2f);
    int clicks = 0;
    b->OnRvButtonClick = [&] { ++clicks; };
    Step();
    ASSERT_TRUE(b->_rvAvailable->Press());
    EXPECT_EQ(clicks, 1) << "at once";
    // Changed after the click but within the 0.2 second delay. The ad must carry the new
    // placement, so the location cannot be captured at the click.
    b->SetLocation("UpgradeBreak");
    EXPECT_FALSE(sdk->adShowing());
    // Just past the 0.2 second delay, so the request has been made.
    Simulate(0.25);
    ASSERT_TRUE(sdk->adShowing());
    EXPECT_EQ(engine::FindUiObject("SdkRewardedAd/Placement")->GetComponent<engine::Text>()->text, "UpgradeBreak");
    EXPECT_FALSE(Shows(b->_rvAvailable)) << "no ad ready while this one plays";
    Simulate(5.1);
    ASSERT_TRUE(Press("SdkRewardedAd/CloseButton"));
    Step();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(RvButtonTest, TwoClicksWithinTheDelayScheduleTwoRequests) {
    Ready();
    CommonRvButton* b = Make(0.5f);
    Step();
    // The log is cumulative, so the requests are counted as a difference from this number.
    const int before = RewardedRequests();
    ASSERT_TRUE(b->_rvAvailable->Press());
    ASSERT_TRUE(b->_rvAvailable->Press());
    // Both 0.5 second delays have run out by now. A click does not cancel or block an earlier one,
    // so each makes its own request.
    Simulate(0.6);
    EXPECT_EQ(RewardedRequests() - before, 2);
    EXPECT_EQ(failures, 1) << "the second request finds the first ad on screen";
    // After this neither face accepts a press, though the one on show stays visible.
    b->CloseButton();
    EXPECT_FALSE(b->_rvAvailable->Press());
    EXPECT_FALSE(b->_rvUnAvilable->Press());
    EXPECT_TRUE(b->_rvAvailable->gameObject().activeSelf() || b->_rvUnAvilable->gameObject().activeSelf())
        << "visibility is unchanged";
}

TEST_F(RvButtonTest, ButtonGoneBeforeTheAdEndsRunsOnlyTheFailurePath) {
    for (bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "reward" : "skip");
        Ready();
        rewards = failures = 0;
        // With no delay, the one frame after the press is enough to bring up the ad.
        CommonRvButton* b = Make(0.0f);
        Step();
        ASSERT_TRUE(b->_rvAvailable->Press());
        Step();
        ASSERT_TRUE(sdk->adShowing());
        // The ad outlives the button, so its result arrives when the button no longer exists.
        engine::Destroy(&b->gameObject());
        Step();
        if (watch) Simulate(5.1);
        ASSERT_TRUE(Press(watch ? "SdkRewardedAd/CloseButton" : "SdkRewardedAd/SkipButton"));
        Step();
        EXPECT_FALSE(GameAds::InShowAds());
        EXPECT_EQ(rewards, 0);
        // A watched ad then gives neither reward nor failure, while a skipped one still runs the
        // failure callback. That callback counts in the fixture, which is still alive.
        EXPECT_EQ(failures, watch ? 0 : 1);
    }
}

// ---------------------------------------------------------------- the banner backdrop

class BackdropTest : public AdsTest {
protected:
    BackgroundController* Make(const char* name) {
        engine::GameObject* root = engine::CreateUIObject(name, nullptr);
        engine::RectTransform* image = engine::CreateUIRect("Backdrop", &root->transform());
        // Stretched across the full width at the bottom edge, so the height comes from sizeDelta
        // alone.
        image->SetAnchors({0, 0}, {1, 0});
        image->SetSizeDelta({0, 0});
        image->gameObject().SetActive(false);
        engine::RectTransform* bottom = engine::CreateUIRect("BottomSpace", &root->transform());
        bottom->gameObject().SetActive(false);
        // The fields are set on the template before the controller wakes.
        engine::GameObject* holder = engine::GameObject::Create("holder");
        // An inactive holder delays the controller's waking until its fields are set and it sits
        // under its root.
        holder->SetActive(false);
        BackgroundController* c = holder->AddComponent<BackgroundController>();
        c->backgroundImage = &image->gameObject();
        c->bottomSpace = bottom;
        holder->transform().SetParent(&root->transform());
        holder->SetActive(true);
        return c;
    }
};

TEST_F(BackdropTest, BannerHeightSizesAndPlacesTheBackdrop) {
    struct Case {
        int banner;
        float height, y;
    };
    // A positive banner gets 20 units of extra height and is placed at half its own height: 50
    // gives 50 + 20 = 70 and 50 / 2 = 25. Both 0 and -1 collapse the backdrop to nothing.
    const Case cases[] = {{50, 70, 25}, {150, 170, 75}, {0, 0, 0}, {-1, 0, 0}};
    sdk = std::make_shared<LocalPublisherSdk>();
    engine.SetService<engine::PublisherSdk>(sdk);
    BackgroundController* c = Make("Background");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.banner);
        sdk->ReportBannerHeight(k.banner);
        // The height is stored as reported, -1 included; only the layout treats it as 0.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("BannerHeight", 99), k.banner);
        EXPECT_EQ(BackgroundController::backgroundLastHeight(), k.banner);
        EXPECT_FLOAT_EQ(c->backgroundRect->sizeDelta().y, k.height);
        EXPECT_FLOAT_EQ(c->backgroundRect->anchoredPosition().y, k.y);
        // Still active at height 0, so an empty banner shrinks the backdrop and does not switch it
        // off.
        EXPECT_TRUE(c->backgroundImage->activeSelf());
        EXPECT_TRUE(c->bottomSpace->gameObject().activeSelf());
    }
    EXPECT_TRUE(log.Contains("ShowBannersBackground:: Banner Height:: 50"));
    // No case reports a banner of 70, so this line comes from the padded height, logged with the
    // same text as the raw one.
    EXPECT_TRUE(log.Contains("ShowBannersBackground:: Banner Height:: 70"));
}

TEST_F(BackdropTest, TheLocalBannerReachesTheBackdrop) {
    Ready();
    BackgroundController* c = Make("Background");
    std::vector<int> heights;
    BackgroundController::OnAdsHeightChangedAction().Add([&](int h) { heights.push_back(h); });
    sdk->ShowBanners();
    Step(2);
    // One report of 150 reaches the listeners, and the backdrop adds its 20 to make 170.
    EXPECT_EQ(heights, std::vector<int>{150});
    EXPECT_FLOAT_EQ(c->backgroundRect->sizeDelta().y, 170);
}

TEST_F(BackdropTest, ASecondControllerDestroysItselfAndTheFirstKeepsItsHeight) {
    sdk = std::make_shared<LocalPublisherSdk>();
    engine.SetService<engine::PublisherSdk>(sdk);
    BackgroundController* first = Make("Background");
    EXPECT_EQ(BackgroundController::Instance(), first);
    sdk->ReportBannerHeight(50);
    // Taken before the copy exists, to show that the copy leaves no subscription behind.
    const size_t subscribers = sdk->BannerStatusEvent.Count();
    // A Ref turns false once its object is destroyed, where a raw pointer would dangle.
    engine::Ref<BackgroundController> second = Make("BackgroundCopy");
    Step();
    EXPECT_FALSE(second) << "the copy is gone";
    EXPECT_EQ(BackgroundController::Instance(), first);
    EXPECT_EQ(sdk->BannerStatusEvent.Count(), subscribers);
    EXPECT_EQ(BackgroundController::backgroundLastHeight(), 50);
    // The first controller still listens after the copy has gone: 60 + 20 = 80.
    sdk->ReportBannerHeight(60);
    EXPECT_FLOAT_EQ(first->backgroundRect->sizeDelta().y, 80);
}

TEST_F(BackdropTest, StoredHeightSeedsTheScreensButShowsNoBackdropYet) {
    // The stored height and the safe area are set before Make because the controller reads them as
    // it wakes.
    engine::PlayerPrefs::SetInt("BannerHeight", 120);
    engine.SetSafeArea({0, 100, 1080, 1700});
    sdk = std::make_shared<LocalPublisherSdk>();
    engine.SetService<engine::PublisherSdk>(sdk);
    BackgroundController* c = Make("Background");
    EXPECT_EQ(BackgroundController::backgroundLastHeight(), 120);
    EXPECT_FALSE(c->backgroundImage->activeSelf()) << "nothing shown until the SDK reports a banner";
    // Half the height outside the safe area plus 5: (1920 - 1700) * 0.5 + 5 = 115. Neither the
    // stored 120 nor the area's offset of 100 enters the sum.
    EXPECT_FLOAT_EQ(c->bottomSpace->sizeDelta().y, (1920 - 1700) * 0.5f + 5);
}

// ---------------------------------------------------------------- names

TEST(GameDefineNames, UpgradeKindsHavePlacementAndEventNames) {
    struct Case {
        UserProfileType type;
        const char* rv;
        const char* event;
    };
    // The placement and the analytics name differ by kind, as with UpgradeCash and income. A value
    // outside the enum, such as 7, comes back as its number in text for both.
    const Case cases[] = {{UserProfileType::Accel, "UpgradeSpeed", "speed"},
                          {UserProfileType::Break, "UpgradeBreak", "break"},
                          {UserProfileType::Income, "UpgradeCash", "income"},
                          {static_cast<UserProfileType>(7), "7", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rv);
        EXPECT_EQ(GameDefine::GetRVName(c.type), c.rv);
        EXPECT_EQ(GameDefine::GetEventName(c.type), c.event);
    }
}

}  // namespace
