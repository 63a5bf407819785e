// Race analytics (first attempt or retry, bonus stages, parameter order), the privacy buttons chosen by the
// consent state, and the rate-us prompt once at stage 5.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/GameAds.h"
#include "ads/GameEventLog.h"
#include "ads/GameSettingUI.h"
#include "ads/PrivacySettingsManager.h"
#include "data/StageConfigFile.h"
#include "platform/app/Application.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInspector.h"
#include "stage/StageItemControl.h"
#include "testkit/EngineFixture.h"

using engine::LocalPublisherSdk;
using engine::LocalSdkSettings;

namespace {

// Runs each test against a local SDK that writes its analytics to the log, so a test sends events
// and reads back the lines with Sent.
class EventLogTest : public testkit::EngineFixture {
protected:
    EventLogTest() {
        sdk = std::make_shared<LocalPublisherSdk>();
        engine.SetService<engine::PublisherSdk>(sdk);
    }
    // A stage as the race controller lays it out: its index and its record.
    StageItemControl& Stage(int index, PlayModeType mode = PlayModeType::Normal) {
        // The stage keeps a raw pointer to its record, so the fixture owns the records. Holding
        // them by unique_ptr keeps each address valid when the vector grows.
        records.push_back(std::make_unique<StageItemConfigData>());
        records.back()->playMode = mode;
        StageItemControl* stage = engine::GameObject::Create("Stage")->AddComponent<StageItemControl>();
        stage->m_StageIndex = index;
        stage->m_ItemData = records.back().get();
        return *stage;
    }
    // Every analytics line the SDK wrote since the last call.
    std::vector<nlohmann::json> Sent() {
        // Events hands out pointers to log records, so the fields are copied before Clear drops
        // those records.
        std::vector<nlohmann::json> out;
        for (const auto* r : log.Events("sdk_analytics")) out.push_back(r->fields);
        log.Clear();
        return out;
    }
    // What a line should carry, as [name, value] pairs in order.
    static nlohmann::json Pairs(const std::vector<std::pair<std::string, nlohmann::json>>& pairs) {
        // Arrays are used because a JSON object would sort its keys and the order of the
        // parameters could no longer be compared.
        nlohmann::json out = nlohmann::json::array();
        for (const auto& [k, v] : pairs) out.push_back(nlohmann::json::array({k, v}));
        return out;
    }
    // The parameters of a line as [name, value] pairs in the order they were added.
    static nlohmann::json Params(const nlohmann::json& line) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& p : line["parameters"]) out.push_back(nlohmann::json::array({p["name"], p["value"]}));
        return out;
    }

    std::shared_ptr<LocalPublisherSdk> sdk;
    std::vector<std::unique_ptr<StageItemConfigData>> records;
};

TEST_F(EventLogTest, FirstRaceOnAStageIsNewThenRetryAfterTheReload) {
    GameEventLog first;
    first.Load(Stage(1));
    // The type is settled in Load: nothing is stored yet, so stage 1 counts as new.
    EXPECT_EQ(first.missionStartedType, "new");
    first.SendMissionStarted();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GameEventLog_PlayLevel", 0), 1);
    // The stored level is now 1, but the type chosen at Load stays, so a second send does not turn
    // into a retry.
    first.SendMissionStarted();  // the same loaded stage: still "new"
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["operation"], "MissionStarted");
    EXPECT_EQ(sent[0]["missionId"], 1);
    EXPECT_EQ(Params(sent[0]), (Pairs({{"missionType", "levels"}, {"missionStartedType", "new"}})));
    // The first index picks the second parameter, missionStartedType, and the next one its value.
    EXPECT_EQ(Params(sent[1])[1][1], "new");

    // A fresh object reads the stored level 1, and loading stage 1 again is then a retry.
    GameEventLog afterReload;  // a new race scene loads the stage again
    afterReload.Load(Stage(1));
    afterReload.SendMissionStarted();
    EXPECT_EQ(Params(Sent()[0])[1][1], "retry");
}

TEST_F(EventLogTest, GoingBackToAnEarlierStageIsARetryAndStoresNothing) {
    // With 7 stored, stage 3 is a retry and must not lower the stored level, while stage 8 lies
    // beyond it and raises it to 8.
    engine::PlayerPrefs::SetInt("GameEventLog_PlayLevel", 7);
    GameEventLog events;
    events.Load(Stage(3));
    EXPECT_EQ(events.playedLevel, 7);
    EXPECT_EQ(events.missionStartedType, "retry");
    events.SendMissionStarted();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GameEventLog_PlayLevel", 0), 7);
    events.Load(Stage(8));
    events.SendMissionStarted();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GameEventLog_PlayLevel", 0), 8);
}

TEST_F(EventLogTest, MissionEventsCarryTheirParametersInOrder) {
    struct Case {
        PlayModeType mode;
        const char* missionType;
    };
    // Only the player's own jump mode of these three is reported as a bonus; Jump_All counts as an
    // ordinary level.
    for (const Case& c : {Case{PlayModeType::Jump_Player, "bonus"}, Case{PlayModeType::Normal, "levels"},
                          Case{PlayModeType::Jump_All, "levels"}}) {
        SCOPED_TRACE(c.missionType);
        GameEventLog events;
        events.Load(Stage(4, c.mode));
        // Empties the log, so the count of three below covers only the sends that follow.
        Sent();
        events.SendMissionStarted();
        events.SendMissionFailed();
        events.SendMissionCompleted(320);
        auto sent = Sent();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(Params(sent[0])[0][1], c.missionType);
        EXPECT_EQ(sent[1]["operation"], "MissionFailed");
        // This holds whether the field is null or absent, since indexing a mutable JSON object
        // with an unknown key yields null. The stage number travels as the missionID parameter
        // instead.
        EXPECT_TRUE(sent[1]["missionId"].is_null());
        // The first case stores stage 4, which makes the later cases retries. The expected start
        // type is therefore read from the object and not written out.
        EXPECT_EQ(Params(sent[1]), Pairs({{"missionType", c.missionType},
                                         {"missionID", 4},
                                         {"missionStartedType", events.missionStartedType}}));
        EXPECT_EQ(sent[2]["operation"], "MissionComplete");
        EXPECT_EQ(Params(sent[2]), Pairs({{"missionType", c.missionType},
                                         {"missionID", 4},
                                         {"missionStartedType", events.missionStartedType},
                                         {"coinsGained", 320}}));
        // Index 1 is missionID, which must go out typed as an integer and not as text.
        EXPECT_EQ(sent[2]["parameters"][1]["type"], "int");
    }
}

TEST_F(EventLogTest, UpgradeEventGoesToTargetFourWithBothFlagsOff) {
    GameEventLog::SendUpgradeHorse("speed", 5, 1200);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["event"], "upgradeHorse");
    EXPECT_EQ(sent[0]["targetMask"], 4);
    // The braces build a two-element array. The outer parentheses keep the macro from splitting
    // its arguments at the comma.
    EXPECT_EQ(sent[0]["flags"], (nlohmann::json{false, false}));
    EXPECT_EQ(Params(sent[0]), Pairs({{"upgradeType", "speed"}, {"upgradeLevel", 5}, {"upgradeCost", 1200}}));
}

// ---------------------------------------------------------------- privacy

class PrivacyTest : public testkit::EngineFixture {
protected:
    PrivacyTest() {
        engine.SetScreenSize(1080, 1920);
        engine::RegisterGeneratedSprites();
        // Links are collected in `opened` and no browser starts. The opener is global and captures
        // this fixture, so the destructor has to remove it.
        engine::Application::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    ~PrivacyTest() override { engine::Application::SetUrlOpener({}); }

    void Install(const char* consent) {
        // The consent state goes in through the settings at construction, so each state needs a
        // new SDK, which replaces the installed service.
        LocalSdkSettings settings;
        settings.consent = consent;
        sdk = std::make_shared<LocalPublisherSdk>(settings);
        engine.SetService<engine::PublisherSdk>(sdk);
    }
    PrivacySettingsManager* Make(bool enabled = true) {
        engine::GameObject* root = engine::CreateUIObject("Privacy", nullptr);
        // The object stays inactive until the three buttons are assigned, because the manager
        // starts work when it is enabled and would find them empty. With `enabled` false it is
        // returned still inactive.
        root->SetActive(false);
        auto button = [root](const char* name) {
            engine::RectTransform* rt = engine::CreateUIRect(name, &root->transform());
            rt->gameObject().AddComponent<engine::Image>();
            return rt->gameObject().AddComponent<engine::Button>();
        };
        PrivacySettingsManager* m = root->AddComponent<PrivacySettingsManager>();
        m->btnTermsOfUse = button("Terms");
        m->btnPrivacyPolicy = button("Policy");
        m->btnPrivacySettings = button("Settings");
        if (enabled) root->SetActive(true);
        return m;
    }
    static bool Shows(const engine::Ref<engine::Button>& b) { return b->gameObject().activeSelf(); }

    std::shared_ptr<LocalPublisherSdk> sdk;
    std::vector<std::string> opened;
};

TEST_F(PrivacyTest, ConsentStateChoosesTheButtons) {
    struct Case {
        const char* consent;
        bool settings;
    };
    // PA and NPA lead to the settings button alone. The other states show the policy and terms
    // buttons in its place.
    const Case cases[] = {{"PA", true}, {"NPA", true}, {"UA", false}, {"NE", false}, {"UNKNOWN", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.consent);
        Install(c.consent);
        sdk->SetUp();
        // With the SDK set up and this query true before Make, the buttons are chosen on
        // activation, and no frame is needed before the checks.
        PrivacySettingsManager::SetPlimInitializedQuery([] { return true; });
        // Without this, lines logged by an earlier case could satisfy the checks below.
        log.Clear();
        PrivacySettingsManager* m = Make();
        EXPECT_EQ(Shows(m->btnPrivacySettings), c.settings);
        EXPECT_EQ(Shows(m->btnPrivacyPolicy), !c.settings);
        EXPECT_EQ(Shows(m->btnTermsOfUse), !c.settings);
        EXPECT_TRUE(log.Contains(std::string("ShouldShowPrivacySettings -> currentConsent = ") + c.consent));
        EXPECT_TRUE(log.Contains(c.settings ? "ShouldShowPrivacySettings -> return TRUE"
                                            : "ShouldShowPrivacySettings -> return FALSE"));
        engine::Destroy(&m->gameObject());
        Step();
    }
}

TEST_F(PrivacyTest, ButtonsArePreparedOnTheFirstFrameThatFindsTheSdkSetUp) {
    Install("PA");
    // Captured by reference, so setting it later changes the answer the manager gets while it
    // waits.
    bool plim = false;
    PrivacySettingsManager::SetPlimInitializedQuery([&] { return plim; });
    PrivacySettingsManager* m = Make();
    Step(3);
    EXPECT_TRUE(Shows(m->btnTermsOfUse)) << "the template's visibility until the SDK is ready";
    EXPECT_EQ(m->btnPrivacySettings->onClick.listenerCount(), 0);
    // The wait must survive this and must not run twice, which would show as two listeners at the
    // end.
    m->SetEnabled(false);  // closed and opened again while still waiting
    m->SetEnabled(true);
    Step();
    sdk->SetUp();
    plim = true;
    Step();
    EXPECT_TRUE(Shows(m->btnPrivacySettings));
    EXPECT_FALSE(Shows(m->btnTermsOfUse));
    EXPECT_EQ(m->btnPrivacySettings->onClick.listenerCount(), 1);
}

TEST_F(PrivacyTest, WithoutTheGameStatesQuestionTheGatewayWiringCounts) {
    Install("UA");
    PrivacySettingsManager* m = Make();
    // No query is installed here, so the manager keeps waiting until GameAds::Init has run.
    Step(2);
    EXPECT_EQ(m->btnPrivacyPolicy->onClick.listenerCount(), 0);
    GameAds::Init();
    Step();
    EXPECT_EQ(m->btnPrivacyPolicy->onClick.listenerCount(), 1);
}

TEST_F(PrivacyTest, ClicksOpenThePagesOrTheSdkScreenAndReenablingAddsHandlersAfresh) {
    Install("UA");
    sdk->SetUp();
    PrivacySettingsManager::SetPlimInitializedQuery([] { return true; });
    PrivacySettingsManager* m = Make();
    ASSERT_TRUE(m->btnPrivacyPolicy->Press());
    ASSERT_TRUE(m->btnTermsOfUse->Press());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/privacy", "https://example.com/terms"}));
    EXPECT_TRUE(log.Contains("ShowPrivacyPolicy -> URL = https://example.com/privacy"));
    EXPECT_TRUE(log.Contains("ShowTermsOfUse -> URL = https://example.com/terms"));

    m->gameObject().SetActive(false);
    // Disabling takes the handlers off, so enabling again can add them without a single click
    // opening a page twice.
    EXPECT_EQ(m->btnPrivacyPolicy->onClick.listenerCount(), 0);
    m->gameObject().SetActive(true);
    EXPECT_EQ(m->btnPrivacyPolicy->onClick.listenerCount(), 1) << "not doubled";

    // Called directly because the settings button is hidden under UA consent.
    m->OnPrivacySettingsButtonClick();
    EXPECT_TRUE(log.Contains("ShowPrivacySettings"));
    EXPECT_NE(engine::FindUiObject("SdkPrivacySettings"), nullptr);
}

// ---------------------------------------------------------------- rate-us

TEST_F(EventLogTest, RateUsPromptShowsOnceAtStageFive) {
    struct Case {
        const char* name;
        std::vector<int> stages;
        int prompts;
    };
    // Only stage 5 itself triggers the prompt: 6, 7, 4 passes around it and gives none, and a
    // second 5 is held back by the stored flag.
    const Case cases[] = {{"five twice", {5, 5}, 1}, {"six, never five", {6, 7, 4}, 0}, {"up to five", {3, 4, 5, 6, 5}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the key and installing a new SDK reset both the flag and the prompt count for
        // each case.
        engine::PlayerPrefs::DeleteKey("RATE_US");
        sdk = std::make_shared<LocalPublisherSdk>();
        engine.SetService<engine::PublisherSdk>(sdk);
        EXPECT_TRUE(GameSettingUI::RateUs());
        for (int stage : c.stages) GameSettingUI::CheckAutoShowRateUsPop(stage);
        EXPECT_EQ(sdk->rateUsPrompts(), c.prompts);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("RATE_US", 0), c.prompts > 0 ? 1 : 0);
    }
    GameSettingUI::SetRateUs(true);
    // The stored value is inverted: 0 means the prompt may still come, 1 that it has been shown.
    // The default of 9 tells a stored 0 from a missing key.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("RATE_US", 9), 0);
}

}  // namespace
