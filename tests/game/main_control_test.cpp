// The game state's one-time initialisation, the stage it opens on, and the stage advance after a win.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ads/GameAds.h"
#include "data/test_log_match.h"
#include "game/GameMainControl.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/time/Time.h"
#include "testkit/EngineFixture.h"
#include "ui/framework/GameBackService.h"
#include "ui/settings/GameSettingPopup.h"
#include "core/sound/SettingVolumes.h"

namespace {

using engine::PlayerPrefs;

// Puts a local ads SDK into the fixture's engine and leaves Init to each test, so a test can
// prepare the store or the assets first.
class MainControlTest : public testkit::EngineFixture {
protected:
    // Registered before any test calls Init, so that Init sets up this instance. The member's
    // initialiser has already run when the constructor body starts, so `sdk` is not null here.
    MainControlTest() { engine.SetService<engine::PublisherSdk>(sdk); }

    GameMainControl& Game() { return GameMainControl::Instance(); }
    // Writes the raw text past UserProfileData, which lets a test store broken JSON too. It only
    // affects the game when called before the first Init.
    void StoreProfile(const char* json) { PlayerPrefs::SetString("UserProfileData", json); }

    // Shared with the engine's services, so the tests can read its counters and raise its events
    // directly.
    std::shared_ptr<engine::LocalPublisherSdk> sdk = std::make_shared<engine::LocalPublisherSdk>();
};

// The store is empty, so every value seen here is a default. The pointers are asserted, not just
// expected, because later lines dereference them.
TEST_F(MainControlTest, FirstLaunchOpensOnStageOneWithEverythingLoaded) {
    EXPECT_FALSE(GameMainControl::PlimInitialized());
    Game().Init();
    ASSERT_TRUE(Game().LoadError().empty()) << Game().LoadError();
    ASSERT_NE(Game().ProfileData(), nullptr);
    ASSERT_NE(Game().StageConfig(), nullptr);
    ASSERT_NE(Game().ConfigData(), nullptr);
    ASSERT_NE(Game().GLDRemoteData(), nullptr);
    ASSERT_NE(Game().StageMapData(), nullptr);
    EXPECT_EQ(Game().ProfileData()->maxLevel, 1);
    EXPECT_EQ(Game().SceneData.stageIndex, 1);
    EXPECT_EQ(Game().ConfigData()->RemoteData(), Game().GLDRemoteData()) << "the rules read the game state's table";
    EXPECT_EQ(Game().StageMapData()->PageList.size(), 6u) << "one page per track family";
    EXPECT_EQ(engine::Time::targetFrameRate(), 60);
    EXPECT_FALSE(engine::Input::multiTouchEnabled());
    EXPECT_EQ(sdk->setUpCount(), 1);
    EXPECT_TRUE(GameMainControl::PlimInitialized());
    EXPECT_TRUE(engine.prefs().Entries().empty()) << "a first launch writes nothing until the first change";
    EXPECT_FALSE(engine.quitRequested());
}

TEST_F(MainControlTest, SecondAndThirdInitChangeNothing) {
    Game().Init();
    UserProfileData* profile = Game().ProfileData();
    StageConfigFile* catalogue = Game().StageConfig();
    // The stage, the stored profile and the sound switch are all changed after the first Init. If
    // a later Init read them again, the stage would become 9, the profile's maxLevel 9 and the
    // sound off; instead they stay at 4, 1 and on.
    Game().SceneData.stageIndex = 4;  // the player picked stage 4 on the map
    StoreProfile(R"({"maxLevel":9})");
    PlayerPrefs::SetInt("Setting_Sound", 1);

    Game().Init();
    Game().Init();

    EXPECT_EQ(Game().ProfileData(), profile) << "no second profile load";
    EXPECT_EQ(Game().StageConfig(), catalogue);
    EXPECT_EQ(Game().ProfileData()->maxLevel, 1);
    EXPECT_EQ(Game().SceneData.stageIndex, 4);
    EXPECT_EQ(sdk->setUpCount(), 1) << "no second SDK set-up";
    EXPECT_EQ(sdk->PauseAudioEvent.Count(), 1u) << "no second settings subscription";
    EXPECT_EQ(sdk->RewardedReadyEvent.Count(), 1u) << "no second readiness forwarder";
    EXPECT_TRUE(GameSettingPopup::SoundEnable()) << "the switches are not read again";
}

TEST_F(MainControlTest, OpensOnTheFurthestStageReached) {
    StoreProfile(R"({"maxLevel":7,"goldData":{"gold":320}})");
    Game().Init();
    EXPECT_EQ(Game().SceneData.stageIndex, 7);
    EXPECT_EQ(Game().ProfileData()->gold(), 320);
}

// The text breaks off after the colon, so it cannot be parsed. The load logs an error but leaves
// LoadError empty: a bad profile, unlike a missing table, does not stop the game.
TEST_F(MainControlTest, AnUnreadableProfileStartsFreshAndTheGameRuns) {
    StoreProfile("{\"maxLevel\":");
    Game().Init();
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "UserProfileData Load  "));
    EXPECT_TRUE(Game().LoadError().empty());
    EXPECT_EQ(Game().SceneData.stageIndex, 1);
    EXPECT_EQ(PlayerPrefs::GetString("UserProfileData"), "{\"maxLevel\":") << "replaced at the next save, not before";
    Game().ProfileData()->AddGold(10);
    // A second load from the store, not the live profile: it shows that AddGold saved at once and
    // replaced the broken text.
    EXPECT_EQ(UserProfileData::Load()->gold(), 10);
}

// A win on the frontier or beyond sets maxLevel to the played stage plus one, and the next stage
// is then always maxLevel. With a frontier of 7, playing 3 gives 7 and saves nothing, playing 7
// gives 8, and playing 10 gives 11.
TEST_F(MainControlTest, WinningAdvancesToTheFrontier) {
    struct Case {
        const char* name;
        int maxLevel, played, expectedIndex, expectedMax;
        bool saved;
    } cases[] = {
        {"an older stage picked on the map returns to the frontier", 7, 3, 7, 7, false},
        {"the frontier stage moves it on", 7, 7, 8, 8, true},
        {"a first win on stage 1", 1, 1, 2, 2, true},
        {"a stage beyond the frontier (a debug pick) raises it", 7, 10, 11, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Init loads the profile only once per game, so reusing one would carry the first case's
        // maxLevel into the others.
        engine::Engine local;  // a fresh game for each case
        // This engine does not share the fixture's setup, so it needs its own asset root before
        // Init loads the tables.
        local.resources().SetAssetRoot(GALLOP_SOURCE_ASSETS);
        PlayerPrefs::SetString("UserProfileData", "{\"maxLevel\":" + std::to_string(c.maxLevel) + "}");
        GameMainControl& game = GameMainControl::Instance();
        game.Init();
        game.SceneData.stageIndex = c.played;
        // Taken after Init, so that a difference at the end can only come from AddStageIndex.
        const std::string before = PlayerPrefs::GetString("UserProfileData");
        game.SceneData.AddStageIndex();
        EXPECT_EQ(game.SceneData.stageIndex, c.expectedIndex);
        EXPECT_EQ(game.ProfileData()->maxLevel, c.expectedMax);
        // Reads the store back: an unsaved case must still hold the level that was written before
        // Init.
        EXPECT_EQ(UserProfileData::Load()->maxLevel, c.saved ? c.expectedMax : c.maxLevel);
        EXPECT_EQ(PlayerPrefs::GetString("UserProfileData") != before, c.saved);
    }
}

TEST_F(MainControlTest, ARefusedAssetIsReportedAndInitStillCompletes) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "gallop-game-refused-assets";
    // The folder name is fixed, so leftovers of an interrupted run are cleared first; an old GLD
    // folder would hide the failure under test.
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(GALLOP_SOURCE_ASSETS) / "config", root / "config", fs::copy_options::recursive);
    // Has to come before Init, which loads the tables from this root.
    engine.resources().SetAssetRoot(root.string());  // no GLD folder: the remote table is missing

    Game().Init();
    EXPECT_NE(Game().LoadError().find("GameGLDRemoteData"), std::string::npos) << Game().LoadError();
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "Asset load error : path = GLD/GoogleConfigs/GameGLDRemoteData"));
    // The missing table stays null while the stage catalogue still loads, so one failure does not
    // cut the rest of Init short.
    EXPECT_EQ(Game().GLDRemoteData(), nullptr);
    EXPECT_NE(Game().StageConfig(), nullptr);
    EXPECT_TRUE(GameMainControl::PlimInitialized());
    EXPECT_TRUE(engine.quitRequested()) << "a game without its tables stops instead of running broken";
    fs::remove_all(root);
}

// The mixer levels are in decibels: -80 is the muted value and 0 is full volume. The SDK's pause
// overrides the player's switches without changing them, so ending it brings back what they say.
TEST_F(MainControlTest, SettingsAreAppliedAndFollowTheSdkAudioPause) {
    PlayerPrefs::SetInt("Setting_Sound", 1);  // sound off, vibration on (absent)
    Game().Init();
    EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::BGM), -80.0f);
    EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::SFX), -80.0f);
    EXPECT_TRUE(engine::Haptics::IsEnabled());

    // Sound is switched on first, so that the -80 after the pause comes from the pause and not
    // from the stored switch.
    GameSettingPopup::SetSoundEnable(true);
    GameSettingPopup::UpdateSound();
    sdk->ReportAudioPaused(true);
    EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::BGM), -80.0f);
    EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::SFX), -80.0f);
    // Vibration was on until here, so the audio pause silences the haptics as well as both sound
    // layers.
    EXPECT_FALSE(engine::Haptics::IsEnabled());
    sdk->ReportAudioPaused(false);
    EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::BGM), 0.0f);
    EXPECT_FLOAT_EQ(SettingVolumes::LayerVolume(SettingSoundLayer::SFX), 0.0f);
    EXPECT_TRUE(engine::Haptics::IsEnabled());
}

TEST_F(MainControlTest, VolumesReachAnApplierInstalledLater) {
    PlayerPrefs::SetInt("Setting_Sound", 1);
    Game().Init();
    std::vector<std::pair<SettingSoundLayer, float>> applied;
    // Installing the applier replays the current volume of both layers at once, which gives the
    // two entries expected next. Without that, a mixer created after Init would miss the muted
    // setting.
    SettingVolumes::SetApplier([&](SettingSoundLayer layer, float db) { applied.emplace_back(layer, db); });
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_FLOAT_EQ(applied[0].second, -80.0f);
    GameSettingPopup::SetSoundEnable(true);
    GameSettingPopup::UpdateSound();
    // UpdateSound reports both layers again, so two more entries follow; the size is asserted
    // because the next lines index the last one.
    ASSERT_EQ(applied.size(), 4u);
    EXPECT_EQ(applied[3].first, SettingSoundLayer::SFX);
    EXPECT_FLOAT_EQ(applied[3].second, 0.0f);
}

TEST_F(MainControlTest, AdsGatewayForwardsReadinessAndVetoesOnlyDuringTheMoveGuide) {
    Game().Init();
    std::vector<bool> reports;
    // The listener sits on the game's own event while the reports are made on the SDK, so both
    // values arrive only through the forwarder that Init installed.
    GameAds::ReadyEvent().Add([&](bool ready) { reports.push_back(ready); });
    sdk->ReportRewardedReady(true);
    sdk->ReportRewardedReady(false);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));

    // Asserted before the calls below, so that none of them runs on an empty function.
    ASSERT_TRUE(static_cast<bool>(GameAds::GetInterstitialsDisable()));
    EXPECT_FALSE(GameAds::GetInterstitialsDisable()()) << "no race controller: nothing is vetoed";
    bool inMoveGuide = true;
    // The query captures the flag by reference. Changing the flag alone must change the answer,
    // which shows that the veto is worked out at each call and not remembered.
    GameAds::SetMoveGuideQuery([&] { return inMoveGuide; });
    EXPECT_TRUE(GameAds::GetInterstitialsDisable()());
    inMoveGuide = false;
    EXPECT_FALSE(GameAds::GetInterstitialsDisable()());
    EXPECT_FALSE(GameAds::InShowAds());
}

TEST_F(MainControlTest, TheBackKeyIsIgnoredWhileAnAdIsOnScreen) {
    struct Counter : IBackButtonListener {
        int presses = 0;
        bool HandleBackButtonPress() override {
            ++presses;
            return true;
        }
    } listener;
    Game().Init();
    GameBackService::AddListener(&listener);
    // Press and release each get a frame of their own, so the second call counts as a new press of
    // the key.
    auto pressBack = [&] {
        engine.QueueInput({engine::InputEvent::Type::KeyDown, {}, engine::KeyCode::Escape});
        Step();
        engine.QueueInput({engine::InputEvent::Type::KeyUp, {}, engine::KeyCode::Escape});
        Step();
    };
    GameAds::SetInShowAds(true);
    pressBack();
    EXPECT_EQ(listener.presses, 0) << "dropped while the ad shows";
    GameAds::SetInShowAds(false);
    pressBack();
    // One and not two: the press made during the ad was discarded, not kept for later.
    EXPECT_EQ(listener.presses, 1);
    // The service was given the address of a local object, so it must be removed before the test
    // returns.
    GameBackService::RemoveListener(&listener);
}

}  // namespace
