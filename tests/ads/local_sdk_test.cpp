// The local publisher SDK: every ad completion exactly once (shown, skipped, unavailable), readiness after
// the load delay, the audio pause around an ad, the banner height, analytics lines, the closable privacy and
// rate-us screens, and settings from the asset and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"
#include "platform/json/JsonRecord.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiInspector.h"
#include "testkit/EngineFixture.h"

using engine::LocalPublisherSdk;
using engine::LocalSdkSettings;

namespace {

// Drives a local publisher SDK through simulated time and checks what a game would see from it. A
// test normally installs an SDK with chosen settings, adds its listeners, calls SetUp, simulates
// past the load delay, shows something and presses the overlay's buttons by path. Completions of
// shown ads and of closed screens arrive from a later frame, so a Step or Simulate stands between
// a press and the check of its result. The fixture shares the installed SDK and the record of
// audio pauses with its tests. Flag parsing is tested without an engine, and the last test
// installs the SDK from the asset plus flags.
class LocalSdkTest : public testkit::EngineFixture {
protected:
    LocalSdkTest() {
        // The fixture's member engine and the namespace engine share a name; before :: the
        // language looks up only namespaces and types, so both spellings work side by side. A
        // width of 1080 is the one at which the default banner is expected to be 150 high.
        engine.SetScreenSize(1080, 1920);
        engine::RegisterGeneratedSprites();
    }

    // Replaces the engine's publisher service with a new SDK, so a test may call it once per case.
    // SetUp is left to the caller: some tests need an SDK that is not set up, and others must add
    // listeners before loading starts.
    LocalPublisherSdk& Install(LocalSdkSettings settings = {}) {
        sdk = std::make_shared<LocalPublisherSdk>(std::move(settings));
        engine.SetService<engine::PublisherSdk>(sdk);
        // Emptied so that pauses recorded from the previous SDK do not count against this one.
        pauses.clear();
        sdk->PauseAudioEvent.Add([this](bool paused) { pauses.push_back(paused); });
        return *sdk;
    }
    // Presses a button of an overlay; false when it is missing, hidden or not a button.
    bool Press(const std::string& path) {
        // The path may start at the overlay itself, such as SdkRewardedAd/CloseButton, without
        // naming the canvas above it.
        engine::GameObject* go = engine::FindUiObject(path);
        if (!go) return false;
        engine::Button* button = go->GetComponent<engine::Button>();
        return button && button->Press();
    }

    // Shared with the engine's service slot; kept here under its concrete type so that tests can
    // reach members such as adShowing and bannerRequests.
    std::shared_ptr<LocalPublisherSdk> sdk;
    // One entry for each PauseAudioEvent since the last Install: true when an ad silences the
    // game, false when it gives the sound back. A finished ad leaves exactly true, false.
    std::vector<bool> pauses;
};

// What the simulated player does once the ad is up. Cases that expect no ad also use Nothing, but
// they return before it is looked at.
enum class Player { WatchAndClose, SkipEarly, CloseButtonEarly, Nothing };

struct RewardedCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    float fill;
    bool setUp;
    Player player;
    bool expectShown;
    // Compared only for an ad that was shown and then closed; LeftOnScreen returns before the
    // comparison.
    bool expectReward;
};

class RewardedCompletion : public LocalSdkTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedCompletion, RunsExactlyOnceWithTheRightResult) {
    const RewardedCase& c = GetParam();
    LocalSdkSettings settings;
    settings.fillRate = c.fill;
    Install(settings);
    if (c.setUp) sdk->SetUp();
    // Just past the default load delay: the readiness test finds no ad at 1.9 s and one at 2.1 s.
    Simulate(2.1);

    std::vector<bool> results;
    const bool shown = sdk->ShowRewardedAd("UpgradeSpeed", [&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(shown, c.expectShown);
    if (!c.expectShown) {
        // Nothing to show: the completion has already run, before the call returned.
        ASSERT_EQ(results, std::vector<bool>{false});
        EXPECT_TRUE(pauses.empty()) << "no ad, no silence";
        // Long enough for another load and a whole countdown, so a late second completion would
        // show up in the size check.
        Simulate(8);
        EXPECT_EQ(results.size(), 1u);
        return;
    }
    EXPECT_TRUE(results.empty()) << "a shown ad completes from a later frame, not inside the call";
    // The pause is raised inside the show call, while the completion is still outstanding.
    EXPECT_EQ(pauses, std::vector<bool>{true});
    EXPECT_FALSE(sdk->IsRewardedAdReady());
    ASSERT_NE(engine::FindUiObject("SdkRewardedAd"), nullptr);
    EXPECT_EQ(engine::FindUiObject("SdkRewardedAd/Placement")->GetComponent<engine::Text>()->text, "UpgradeSpeed");

    switch (c.player) {
        case Player::WatchAndClose:
            // The countdown lies between the two checks: at 4.5 s the close button must not work,
            // and at 4.5 + 0.6 = 5.1 s it must.
            Simulate(4.5);
            EXPECT_FALSE(Press("SdkRewardedAd/CloseButton")) << "no close button before the countdown ends";
            Simulate(0.6);
            EXPECT_FALSE(Press("SdkRewardedAd/SkipButton")) << "the skip button is gone after the countdown";
            EXPECT_TRUE(Press("SdkRewardedAd/CloseButton"));
            // The overlay still accepts the press because no frame has run since the first one.
            // The single result and single false in pauses checked below prove that two presses
            // finish the ad once.
            EXPECT_TRUE(Press("SdkRewardedAd/CloseButton")) << "a second press in the same frame";
            break;
        case Player::SkipEarly:
            Simulate(1);
            EXPECT_TRUE(Press("SdkRewardedAd/SkipButton"));
            break;
        // Tries the close button on both sides of the skip, so that neither an early press nor one
        // after skipping can turn the result into a reward.
        case Player::CloseButtonEarly:
            Simulate(1);
            EXPECT_FALSE(Press("SdkRewardedAd/CloseButton"));
            EXPECT_TRUE(Press("SdkRewardedAd/SkipButton"));
            EXPECT_FALSE(Press("SdkRewardedAd/CloseButton"));
            break;
        case Player::Nothing: break;
    }
    EXPECT_TRUE(results.empty()) << "the press is finished by the next frame";
    // This frame turns the press into a completion. With Player::Nothing there is no press, and
    // the ad stays up.
    Step();
    if (c.player == Player::Nothing) {
        // Six times the five-second countdown, to show that its end offers the close button but
        // does not close the ad by itself.
        Simulate(30);
        EXPECT_TRUE(results.empty()) << "a rewarded ad waits for the player";
        EXPECT_TRUE(sdk->adShowing());
        return;
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], c.expectReward);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    // The completion runs before the overlay's objects are gone, so they get two more frames to
    // disappear.
    Step(2);
    EXPECT_EQ(engine::FindUiObject("SdkRewardedAd"), nullptr) << "the overlay is gone";
    // Covers the load delay again, which serves both checks: no repeated completion, and a new ad
    // ready.
    Simulate(5);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(sdk->IsRewardedAdReady()) << "the next ad loads after the delay";
}

// The values follow the order of RewardedCase: name, fill, setUp, player, expectShown,
// expectReward. NoFill and NotSetUp reach the same refusal by different routes, an empty load and
// no SetUp at all.
INSTANTIATE_TEST_SUITE_P(
    LocalSdk, RewardedCompletion,
    ::testing::Values(RewardedCase{"WatchedToTheEnd", 1.0f, true, Player::WatchAndClose, true, true},
                      RewardedCase{"SkippedEarly", 1.0f, true, Player::SkipEarly, true, false},
                      RewardedCase{"NoCloseButtonBeforeTheCountdown", 1.0f, true, Player::CloseButtonEarly, true, false},
                      RewardedCase{"LeftOnScreen", 1.0f, true, Player::Nothing, true, false},
                      RewardedCase{"NoFill", 0.0f, true, Player::Nothing, false, false},
                      RewardedCase{"NotSetUp", 1.0f, false, Player::Nothing, false, false}),
    [](const ::testing::TestParamInfo<RewardedCase>& info) { return std::string(info.param.name); });

TEST_F(LocalSdkTest, ScriptedClicksReachTheAdAboveTheGamesOwnUi) {
    // Makes the click verb known before the script below, which uses it, is parsed.
    engine::RegisterUiScriptVerbs();
    // A game page with a button exactly where the ad's buttons sit.
    engine::GameObject* gameCanvas = engine::CreateUIObject("GameCanvas", nullptr);
    // Gives the game's page a raised sorting order, so the ad must be drawn and hit above a canvas
    // that is not at the bottom.
    gameCanvas->AddComponent<engine::Canvas>()->sortingOrder = 10;
    engine::RectTransform* page = engine::CreateUIRect("Page", &gameCanvas->transform());
    page->Stretch();
    page->gameObject().AddComponent<engine::Image>();
    int gameClicks = 0;
    page->gameObject().AddComponent<engine::Button>()->onClick.AddListener([&] { ++gameClicks; });

    Install();
    sdk->SetUp();
    Simulate(2.1);
    std::vector<bool> results;
    ASSERT_TRUE(sdk->ShowRewardedAd("MultipleCash", [&](bool ok) { results.push_back(ok); }));
    std::string error;
    // Script times count from the start of the run; the ad went up at 2.1 s.
    auto script = engine::ScriptedInput::Parse("3.1 click SdkRewardedAd/CloseButton\n"
                                               "7.6 click SdkRewardedAd/CloseButton\n",
                                               "ad.txt", error);
    ASSERT_TRUE(script) << error;
    engine.SetInputSource(script.get());
    // Runs from 2.1 s to 8.6 s, past both clicks and the frame that finishes the ad.
    Simulate(6.5);
    // The engine was given a plain pointer that script owns, so it is taken back before script is
    // destroyed.
    engine.SetInputSource(nullptr);
    // The prefix is the name given to Parse and the line within the script. The click is reported
    // as an error rather than falling through to the page below.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ad.txt:1: click SdkRewardedAd/CloseButton: UI object "
                                                     "'SdkOverlayCanvas/SdkRewardedAd/CloseButton' is not active")) << "no close button 1 s into the ad";
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(gameClicks, 0) << "the ad covers the game";
}

TEST_F(LocalSdkTest, InterstitialClosesItselfOrByItsButtonAndCompletesOnce) {
    struct Case {
        const char* name;
        float fill;
        bool pressClose;
        bool expectShown;
    };
    const Case cases[] = {{"closes itself", 1.0f, false, true},
                          {"closed by its button", 1.0f, true, true},
                          {"no fill", 0.0f, false, false}};
    // Each case installs its own SDK, so no loaded ad or pause record carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalSdkSettings settings;
        settings.fillRate = c.fill;
        Install(settings);
        sdk->SetUp();
        Simulate(2.1);
        int calls = 0;
        const bool shown = sdk->ShowInterstitial("LevelEndInter", [&] { ++calls; });
        EXPECT_EQ(shown, c.expectShown);
        if (!c.expectShown) {
            // A refused interstitial completes inside the call, like a refused rewarded ad, so a
            // game waiting on the completion is never held up.
            EXPECT_EQ(calls, 1) << "at once";
            Simulate(5);
            EXPECT_EQ(calls, 1);
            continue;
        }
        EXPECT_EQ(calls, 0);
        if (c.pressClose) {
            // Unlike a rewarded ad, an interstitial can be closed by its button well before its
            // time is up.
            Simulate(0.5);
            ASSERT_TRUE(Press("SdkInterstitial/CloseButton"));
            Step();
            EXPECT_EQ(calls, 1);
        } else {
            // The ad ends by itself between 2.9 s and 2.9 + 0.2 = 3.1 s.
            Simulate(2.9);
            EXPECT_EQ(calls, 0);
            Simulate(0.2);
            EXPECT_EQ(calls, 1);
        }
        EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
        // For the ad closed by its button this also passes the moment at which it would have
        // closed itself, which must not complete it again.
        Simulate(5);
        EXPECT_EQ(calls, 1);
        Step(2);
        EXPECT_EQ(engine::FindUiObject("SdkInterstitial"), nullptr);
    }
}

TEST_F(LocalSdkTest, AdRequestedWhileAnotherIsOnScreenEndsAtOnce) {
    Install();
    sdk->SetUp();
    Simulate(2.1);
    int interstitialCalls = 0;
    ASSERT_TRUE(sdk->ShowInterstitial("RetryInter", [&] { ++interstitialCalls; }));
    std::vector<bool> rewarded;
    // The refused ad reports false within the call, and the interstitial on screen is left to run.
    EXPECT_FALSE(sdk->ShowRewardedAd("MultipleCash", [&](bool ok) { rewarded.push_back(ok); }));
    EXPECT_EQ(rewarded, std::vector<bool>{false});
    Simulate(3.2);
    EXPECT_EQ(interstitialCalls, 1);
    // Still one result after the interstitial has ended: the refused request was not queued for
    // later.
    EXPECT_EQ(rewarded.size(), 1u);
}

TEST_F(LocalSdkTest, NextAdRequestedFromACompletionIsServedNormally) {
    LocalSdkSettings settings;
    // No delay and a short interstitial, so a rewarded ad is already loaded when the first ad's
    // completion asks for it.
    settings.loadDelay = 0.0f;
    settings.interstitialSeconds = 0.5f;
    Install(settings);
    sdk->SetUp();
    Step(2);
    std::vector<std::string> order;
    ASSERT_TRUE(sdk->ShowInterstitial("LevelEndInter", [&] {
        order.push_back("first");
        // The first ad is over by now, so this one is not refused as a second ad on screen.
        sdk->ShowRewardedAd("MultipleCash", [&](bool ok) { order.push_back(ok ? "reward" : "no reward"); });
    }));
    // Passes the 0.5 s of the interstitial; its completion then puts up the rewarded ad in the
    // same run.
    Simulate(0.6);
    ASSERT_EQ(order, std::vector<std::string>{"first"});
    EXPECT_TRUE(sdk->adShowing());
    // The rewarded ad went up at about 0.5 s and the clock now reaches 0.6 + 5.1 = 5.7 s, just
    // past its countdown.
    Simulate(5.1);
    ASSERT_TRUE(Press("SdkRewardedAd/CloseButton"));
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "reward"}));
}

TEST_F(LocalSdkTest, ReadinessFollowsTheLoadDelayAndIsReported) {
    Install();
    std::vector<bool> reports;
    // Added before SetUp, so that the first report cannot be missed.
    sdk->RewardedReadyEvent.Add([&](bool ready) { reports.push_back(ready); });
    sdk->SetUp();
    Simulate(1.9);
    EXPECT_FALSE(sdk->IsRewardedAdReady());
    Simulate(0.2);
    EXPECT_TRUE(sdk->IsRewardedAdReady());
    EXPECT_EQ(reports, std::vector<bool>{true});
    ASSERT_TRUE(sdk->ShowRewardedAd("UpgradeCash", {}));
    // Showing uses up the loaded ad, and the loss of readiness is reported before the call
    // returns.
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    ASSERT_TRUE(Press("SdkRewardedAd/SkipButton"));
    Step();
    // The delay runs anew for the next ad: 1.9 s after the skip nothing is ready, and 0.2 s later
    // the third report arrives.
    Simulate(1.9);
    EXPECT_FALSE(sdk->IsRewardedAdReady());
    Simulate(0.2);
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
}

TEST_F(LocalSdkTest, PartialFillLeavesSomeLoadsEmptyButRetries) {
    LocalSdkSettings settings;
    settings.fillRate = 0.5f;
    settings.loadDelay = 0.5f;
    // With no countdown, one frame is enough for the close button to appear, which keeps each
    // round short.
    settings.rewardedCountdown = 0.0f;
    Install(settings);
    sdk->SetUp();
    int shown = 0, refused = 0;
    for (int i = 0; i < 200; ++i) {
        Simulate(0.5);
        if (sdk->ShowRewardedAd("UpgradeSpeed", [](bool) {})) {
            ++shown;
            // The first Step lets the overlay reach the end of its zero countdown; the one after
            // the press finishes the ad, so the next round is not refused for an ad still on
            // screen.
            Step();
            ASSERT_TRUE(Press("SdkRewardedAd/CloseButton"));
            Step();
        } else {
            ++refused;
        }
    }
    // Wide bounds for 200 rounds at half fill, so the test does not hang on one random sequence.
    // Without a retry after an empty load, shown would stop growing at the first one.
    EXPECT_GT(shown, 20);
    EXPECT_GT(refused, 20);
}

TEST_F(LocalSdkTest, BannerReportsItsHeightScaledToTheScreenWidth) {
    struct Case {
        int width, height;
        float fill;
        int expect;
    };
    // The height follows the width alone: 150 * 540 / 1080 = 75 and 150 * 1440 / 1080 = 200. An
    // expected 0 stands for no banner and no report, not for a report of 0.
    const Case cases[] = {{1080, 1920, 1.0f, 150}, {540, 960, 1.0f, 75}, {1440, 2560, 1.0f, 200}, {1080, 1920, 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " fill " + std::to_string(c.fill));
        engine.SetScreenSize(c.width, c.height);
        LocalSdkSettings settings;
        settings.fillRate = c.fill;
        Install(settings);
        std::vector<int> heights;
        sdk->BannerStatusEvent.Add([&](int h) { heights.push_back(h); });
        sdk->SetUp();
        sdk->ShowBanners();
        EXPECT_TRUE(heights.empty()) << "reported from the frame, not inside the call";
        Step(3);
        sdk->ShowBanners();  // the banner stays; a second request changes nothing
        Step(3);
        if (c.expect == 0) {
            EXPECT_TRUE(heights.empty());
            EXPECT_EQ(engine::FindUiObject(std::string(LocalPublisherSdk::kBannerName)), nullptr);
            continue;
        }
        EXPECT_EQ(heights, std::vector<int>{c.expect});
        engine::GameObject* banner = engine::FindUiObject(LocalPublisherSdk::kBannerName);
        ASSERT_NE(banner, nullptr);
        // The object on screen must match the reported number, give or take a pixel, since a game
        // would move its own layout by the reported one.
        EXPECT_NEAR(engine::ScreenRectOf(*banner).height, c.expect, 1.0f);
        EXPECT_NEAR(engine::ScreenRectOf(*banner).y, 0.0f, 1.0f) << "along the bottom";
        // Counts requests, not banners, so the second call adds to it although it changes nothing
        // on screen.
        EXPECT_EQ(sdk->bannerRequests(), 2);
    }
}

TEST_F(LocalSdkTest, AnalyticsAreAppendedAsTypedJsonLinesAndLogged) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gallop_ads_analytics_test";
    // Lines are appended, so a file left by an earlier run would spoil the count of three.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Install();
    sdk->SetAnalyticsFolder(folder.string());
    sdk->SetUp();
    sdk->MissionStarted(3, {{"missionType", std::string("levels")}, {"missionStartedType", std::string("new")}});
    sdk->MissionComplete({{"missionType", std::string("bonus")}, {"missionID", 3}, {"coinsGained", 250}});
    sdk->TrackEvent(4, "upgradeHorse", {{"upgradeType", std::string("speed")}, {"upgradeLevel", 5}}, false, false);

    // Read while the SDK is still alive, so each line must have reached the file by the time its
    // call returned.
    std::ifstream in(folder / "analytics.jsonl");
    std::vector<nlohmann::json> lines;
    // parse throws on a malformed line, which fails the test.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["operation"], "MissionStarted");
    EXPECT_EQ(lines[0]["missionId"], 3);
    // Fields that an operation does not have are written as null rather than left out.
    EXPECT_TRUE(lines[0]["event"].is_null());
    EXPECT_TRUE(lines[0]["time"].is_number());
    // Parameters keep the order of the call and carry their type beside the value.
    EXPECT_EQ(lines[1]["parameters"][1], (nlohmann::json{{"name", "missionID"}, {"type", "int"}, {"value", 3}}));
    EXPECT_EQ(lines[1]["parameters"][0]["type"], "string");
    // The missionID parameter stays among the parameters; it does not fill the top-level
    // missionId, which belongs to MissionStarted's own argument.
    EXPECT_TRUE(lines[1]["missionId"].is_null());
    EXPECT_EQ(lines[2]["event"], "upgradeHorse");
    EXPECT_EQ(lines[2]["targetMask"], 4);
    EXPECT_EQ(lines[2]["flags"], (nlohmann::json{false, false}));
    EXPECT_EQ(lines[2]["parameters"][0]["value"], "speed");

    int logged = 0;
    for (const auto& record : log.records)
        if (record.event == "sdk_analytics" && record.level == engine::LogLevel::Info) ++logged;
    EXPECT_EQ(logged, 3);
    std::filesystem::remove_all(folder);
}

TEST_F(LocalSdkTest, ConsentIsUnknownByDefaultAndFromTheSettingOnceSetUp) {
    Install();
    sdk->SetUp();
    EXPECT_EQ(sdk->GetConsent(), engine::ConsentState::UNKNOWN);
    LocalSdkSettings settings;
    settings.consent = "PA";
    Install(settings);
    // The setting is already PA here, but it is not given out until SetUp.
    EXPECT_EQ(sdk->GetConsent(), engine::ConsentState::UNKNOWN) << "not set up yet";
    sdk->SetUp();
    EXPECT_EQ(sdk->GetConsent(), engine::ConsentState::PA);
}

TEST_F(LocalSdkTest, PrivacyScreenOpensThePagesAndClosesOnce) {
    std::vector<std::string> opened;
    engine::Application::SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
    Install();
    sdk->SetUp();
    int closed = 0;
    sdk->ShowPrivacySettings([&] { ++closed; });
    ASSERT_TRUE(Press("SdkPrivacySettings/PrivacyPolicyButton"));
    ASSERT_TRUE(Press("SdkPrivacySettings/TermsOfUseButton"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/privacy", "https://example.com/terms"}));
    // Opening a page leaves the screen up; only its close button reports it closed.
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(Press("SdkPrivacySettings/CloseButton"));
    Step(2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(engine::FindUiObject("SdkPrivacySettings"), nullptr);
    Step(2);
    EXPECT_EQ(closed, 1);
    // The opener is static and its lambda refers to the local opened, so it is replaced with an
    // empty one.
    engine::Application::SetUrlOpener({});
}

TEST_F(LocalSdkTest, RateUsPromptCanBeClosedOrRated) {
    Install();
    sdk->SetUp();
    // Each button must take down its own prompt before the next one is shown.
    for (const char* button : {"CloseButton", "RateButton"}) {
        SCOPED_TRACE(button);
        sdk->ShowRateUs();
        ASSERT_NE(engine::FindUiObject("SdkRateUs"), nullptr);
        ASSERT_TRUE(Press(std::string("SdkRateUs/") + button));
        Step(2);
        EXPECT_EQ(engine::FindUiObject("SdkRateUs"), nullptr);
    }
    sdk->RateUsButtonAction();
    EXPECT_NE(engine::FindUiObject("SdkRateUs"), nullptr);
    // Two prompts from the loop and one from RateUsButtonAction, which opens the same screen.
    EXPECT_EQ(sdk->rateUsPrompts(), 3);
}

TEST(LocalSdkFlags, OverrideSettingsOrExplainTheBadValue) {
    struct Case {
        const char* flag;
        const char* value;
        bool ok;
    };
    // The fill must lie within 0 to 1, times must not be negative, and the banner height must be a
    // whole number. The 20-digit value is beyond even a 64-bit integer and must be refused, not
    // wrapped or cut.
    const Case cases[] = {{"--sdk-fill", "0", true},        {"--sdk-fill", "0.25", true},
                          {"--sdk-fill", "1.5", false},     {"--sdk-fill", "x", false},
                          {"--sdk-countdown", "1", true},   {"--sdk-countdown", "-1", false},
                          {"--sdk-interstitial", "0", true}, {"--sdk-load-delay", "0.5", true},
                          {"--sdk-banner", "50", true},     {"--sdk-banner", "50.5", false},
                          {"--sdk-banner", "66666666666666666666", false},
                          {"--sdk-consent", "NPA", true},   {"--sdk-consent", "maybe", false},
                          {"--sdk-bogus", "1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + c.value);
        LocalSdkSettings settings;
        std::string error;
        EXPECT_EQ(engine::ApplyLocalSdkFlag(c.flag, c.value, settings, error), c.ok) << error;
        // An error text is set exactly when the flag is refused.
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) {
            // Compared as JSON against fresh defaults, so a refused value may not touch another
            // setting either.
            EXPECT_EQ(engine::ToJson(settings), engine::ToJson(LocalSdkSettings{})) << "left unchanged";
        }
    }
    LocalSdkSettings settings;
    std::string error;
    ASSERT_TRUE(engine::ApplyLocalSdkFlag("--sdk-fill", "0", settings, error));
    // Applied to the same settings as the fill above; each flag changes its own value and keeps
    // the earlier ones.
    ASSERT_TRUE(engine::ApplyLocalSdkFlag("--sdk-countdown", "2.5", settings, error));
    EXPECT_EQ(settings.fillRate, 0.0f);
    EXPECT_EQ(settings.rewardedCountdown, 2.5f);
    EXPECT_TRUE(engine::IsLocalSdkFlag("--sdk-fill"));
    EXPECT_FALSE(engine::IsLocalSdkFlag("--seed"));
}

TEST_F(LocalSdkTest, InstallReadsTheShippedSettingsThenTheFlags) {
    std::string error;
    ASSERT_TRUE(engine::InstallLocalPublisherSdk(engine, "/tmp", {{"--sdk-fill", "0"}}, error)) << error;
    // The cast yields null if the engine's service were some other kind of publisher SDK.
    auto* installed = dynamic_cast<LocalPublisherSdk*>(&engine::PublisherSdk::Get());
    ASSERT_NE(installed, nullptr);
    // The flag wins over the asset, while the countdown and the link below keep the values they
    // were loaded with.
    EXPECT_EQ(installed->settings().fillRate, 0.0f);
    EXPECT_EQ(installed->settings().rewardedCountdown, 5.0f);
    EXPECT_EQ(installed->settings().privacyPolicyLink, "https://example.com/privacy");
    EXPECT_EQ(installed->AnalyticsPath(), "/tmp/analytics.jsonl");
    EXPECT_TRUE(installed->settings().Problem().empty());

    // The flag is known but its value is not a number; the error must name the flag so that the
    // user can find it.
    EXPECT_FALSE(engine::InstallLocalPublisherSdk(engine, "/tmp", {{"--sdk-countdown", "soon"}}, error));
    EXPECT_NE(error.find("--sdk-countdown"), std::string::npos) << error;
    EXPECT_EQ(&engine::PublisherSdk::Get(), installed) << "nothing installed on a bad flag";
}

}  // namespace
