#include "ui/settings/GameSettingPopup.h"

#include "ads/GameAds.h"
#include "core/EngineLocal.h"
#include "platform/haptics/Haptics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdk/PublisherSdk.h"
#include "ui/settings/SettingVolumes.h"

namespace {

struct SettingState {
    bool soundEnable = true;
    bool vibrationEnable = true;
    engine::PublisherSdk* subscribedSdk = nullptr;
};

SettingState& State() {
    SettingState* s = engine::EngineLocal<SettingState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

void OnPauseAudio(bool paused) {
    if (paused) {
        SettingVolumes::SetLayerVolume(SettingSoundLayer::BGM, SettingVolumes::kSilence);
        SettingVolumes::SetLayerVolume(SettingSoundLayer::SFX, SettingVolumes::kSilence);
        engine::Haptics::SetEnabled(false);
    } else {
        GameSettingPopup::UpdateSound();
        GameSettingPopup::UpdateVibration();
    }
}

}  // namespace

void GameSettingPopup::Init() {
    SettingState& s = State();
    s.soundEnable = engine::PlayerPrefs::GetInt(kSoundKey, 0) == 0;
    s.vibrationEnable = engine::PlayerPrefs::GetInt(kVibrationKey, 0) == 0;
    UpdateSound();
    UpdateVibration();
    GameAds::SetAfterAdAction([] {
        UpdateSound();
        UpdateVibration();
    });
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    if (s.subscribedSdk != &sdk) {
        sdk.PauseAudioEvent.Add(&OnPauseAudio);
        s.subscribedSdk = &sdk;
    }
}

void GameSettingPopup::UpdateSound() {
    const float volume = State().soundEnable ? SettingVolumes::kFullVolume : SettingVolumes::kSilence;
    SettingVolumes::SetLayerVolume(SettingSoundLayer::BGM, volume);
    SettingVolumes::SetLayerVolume(SettingSoundLayer::SFX, volume);
}

void GameSettingPopup::UpdateVibration() { engine::Haptics::SetEnabled(State().vibrationEnable); }

bool GameSettingPopup::SoundEnable() { return State().soundEnable; }
void GameSettingPopup::SetSoundEnable(bool enable) { State().soundEnable = enable; }
bool GameSettingPopup::VibrationEnable() { return State().vibrationEnable; }
void GameSettingPopup::SetVibrationEnable(bool enable) { State().vibrationEnable = enable; }
