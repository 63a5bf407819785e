/*
 * Requests the SDK's rating prompt when the stage index matches and the saved flag is 0, then sets
 * the flag.
 */
#include "ads/GameSettingUI.h"

#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdk/PublisherSdk.h"

bool GameSettingUI::RateUs() { return engine::PlayerPrefs::GetInt(kRateUsKey, 0) == 0; }

// Stored inverted: false writes 1.
void GameSettingUI::SetRateUs(bool value) { engine::PlayerPrefs::SetInt(kRateUsKey, value ? 0 : 1); }

void GameSettingUI::CheckAutoShowRateUsPop(int32_t currentStageIndex) {
    if (currentStageIndex == ShowRateUsLevel && RateUs()) {
        engine::PublisherSdk::Get().ShowRateUs();
        SetRateUs(false);
    }
}
