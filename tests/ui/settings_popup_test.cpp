// The settings popup and the two switches behind it: their first-launch values, what each press stores and
// sends to the sound layers and the haptics switch, the SDK's audio pause over them, and the popup's buttons.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ScreensFixture.h"
#include "platform/prefs/PlayerPrefs.h"
#include "ui/settings/GameSettingPopup.h"
#include "core/sound/SettingVolumes.h"

namespace {

using Volume = std::pair<SettingSoundLayer, float>;  // a layer and the dB it was set to

class SettingsTest : public screentest::ScreensFixture {
protected:
    // The applier records what would go to the sound layers. The list is emptied last, so volumes
    // sent during the set-up do not count in a test.
    SettingsTest() {
        GameSettingPopup::RegisterTemplate(engine.resources());
        ReadySdk();
        SettingVolumes::SetApplier([this](SettingSoundLayer layer, float db) { applied.emplace_back(layer, db); });
        applied.clear();
    }
    GameSettingPopup* Open() {
        GameSettingPopup* popup = GameSettingPopup::Load(canvas);
        EXPECT_TRUE(popup);
        // Lets the opening animation end before a test presses a button.
        Simulate(0.3);
        return popup;
    }
    // BGM comes first, then SFX. Tests compare the whole list, so a missing layer, a second
    // sending or another order fails.
    std::vector<Volume> Both(float db) const { return {{SettingSoundLayer::BGM, db}, {SettingSoundLayer::SFX, db}}; }
    std::vector<Volume> applied;
};

TEST_F(SettingsTest, OnFirstLaunchSoundAndVibrationAreOn) {
    // Neither key has been stored, so Init works from the defaults; 0 dB is full volume.
    GameSettingPopup::Init();
    EXPECT_TRUE(GameSettingPopup::SoundEnable());
    EXPECT_TRUE(GameSettingPopup::VibrationEnable());
    EXPECT_EQ(applied, Both(0.0f));
    EXPECT_TRUE(engine::Haptics::IsEnabled());
    GameSettingPopup* popup = Open();
    EXPECT_TRUE(popup->m_ButtonSound->m_IsSelect);
    EXPECT_EQ(popup->m_ButtonSound->m_ImageIcon->sprite, popup->m_ButtonSound->m_SpriteSelect);
    EXPECT_TRUE(popup->m_ButtonVibration->m_IsSelect);
}

TEST_F(SettingsTest, StoredSwitchesAreReadInvertedAtStartUp) {
    // The keys store the switch as off: 1 means silent and 0 means on. A missing key therefore
    // reads as on.
    engine::PlayerPrefs::SetInt(GameSettingPopup::kSoundKey, 1);
    engine::PlayerPrefs::SetInt(GameSettingPopup::kVibrationKey, 1);
    GameSettingPopup::Init();
    EXPECT_EQ(applied, Both(-80.0f));
    EXPECT_FALSE(engine::Haptics::IsEnabled());
    GameSettingPopup* popup = Open();
    EXPECT_FALSE(popup->m_ButtonSound->m_IsSelect);
    EXPECT_EQ(popup->m_ButtonSound->m_ImageIcon->sprite, popup->m_ButtonSound->m_SpriteUnslect);
    EXPECT_FALSE(popup->m_ButtonVibration->m_IsSelect);
}

TEST_F(SettingsTest, SwitchingSoundOffStoresItSilencesBothLayersAndStaysSilentAfterAnAd) {
    GameSettingPopup::Init();
    GameSettingPopup* popup = Open();
    // Init has already sent its volumes, so they are dropped to leave what the press sends.
    applied.clear();
    ASSERT_TRUE(Press(popup->m_ButtonSound->m_Button.get()));
    // The fallback of -1 differs from both stored values, so a key that was never written cannot
    // pass for 0 or 1.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameSettingPopup::kSoundKey, -1), 1);
    EXPECT_EQ(applied, Both(-80.0f));
    EXPECT_EQ(popup->m_ButtonSound->m_ImageIcon->sprite, popup->m_ButtonSound->m_SpriteUnslect);
    applied.clear();
    GameSettingPopup::UpdateSound();  // what the ads gateway calls after every ad
    EXPECT_EQ(applied, Both(-80.0f)) << "an ad does not turn the sound back on";
    applied.clear();
    ASSERT_TRUE(Press(popup->m_ButtonSound->m_Button.get()));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameSettingPopup::kSoundKey, -1), 0);
    EXPECT_EQ(applied, Both(0.0f));
}

TEST_F(SettingsTest, SwitchingVibrationStoresItAndBackOnBuzzesOnce) {
    GameSettingPopup::Init();
    GameSettingPopup* popup = Open();
    ASSERT_TRUE(Press(popup->m_ButtonVibration->m_Button.get()));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameSettingPopup::kVibrationKey, -1), 1);
    EXPECT_FALSE(engine::Haptics::IsEnabled());
    // Switching off stays still; the single buzz further down comes from switching on again.
    EXPECT_TRUE(haptics->played.empty());
    ASSERT_TRUE(Press(popup->m_ButtonVibration->m_Button.get()));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameSettingPopup::kVibrationKey, -1), 0);
    EXPECT_TRUE(engine::Haptics::IsEnabled());
    EXPECT_EQ(haptics->played, std::vector<engine::HapticKind>{engine::HapticKind::DefaultVibration})
        << "the player feels it is back on";
}

TEST_F(SettingsTest, TheSdkAudioPauseSilencesEverythingAndItsEndRestoresTheSettings) {
    struct Case {
        bool soundOn;
        float restored;  // dB after the pause
    };
    for (Case c : {Case{true, 0.0f}, Case{false, -80.0f}}) {
        SCOPED_TRACE(c.soundOn);
        // The key is written directly, past the popup, so Init must run afterwards to read it.
        engine::PlayerPrefs::SetInt(GameSettingPopup::kSoundKey, c.soundOn ? 0 : 1);
        GameSettingPopup::Init();
        applied.clear();
        sdk->ReportAudioPaused(true);
        // The pause sends -80 dB even when sound is already off, and turns vibration off as well.
        // The stored switches stay as they were, which is what lets the end of the pause restore
        // them.
        EXPECT_EQ(applied, Both(-80.0f));
        EXPECT_FALSE(engine::Haptics::IsEnabled());
        EXPECT_EQ(GameSettingPopup::SoundEnable(), c.soundOn) << "the pause changes no setting";
        applied.clear();
        sdk->ReportAudioPaused(false);
        EXPECT_EQ(applied, Both(c.restored));
        // Vibration returns in both rounds, since its own switch was never turned off.
        EXPECT_TRUE(engine::Haptics::IsEnabled());
    }
}

TEST_F(SettingsTest, ThePopupClosesByItsButtonOrTheBackKeyAndHandsRateUsToTheSdk) {
    GameSettingPopup::Init();
    GameSettingPopup* popup = Open();
    ASSERT_TRUE(Press(popup->m_ButtonRateUs.get()));
    Step();
    // The SDK answers the request with a UI object of this name, so finding it proves that the tap
    // reached the SDK.
    EXPECT_NE(engine::FindUiObject(engine::LocalPublisherSdk::kRateUsName), nullptr);
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey);
        popup = Open();
        // The Ref outlives the popup and can be asked about it after the close.
        engine::Ref<GameSettingPopup> alive(popup);
        if (byBackKey) PressBack();
        else ASSERT_TRUE(Press(popup->m_CloseButton.get()));
        // The close is animated, so the popup is gone only after this wait.
        Simulate(0.3);
        EXPECT_FALSE(Alive(alive));
    }
}

}  // namespace
