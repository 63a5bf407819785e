// The player's sound and vibration switches: read at start-up, applied to the sound layers and the haptics
// switch, re-applied after every ad, and overridden while the publisher SDK asks for silence.
#pragma once

class GameSettingPopup {
public:
    static constexpr const char* kSoundKey = "Setting_Sound";          // 0 or absent: on, 1: off
    static constexpr const char* kVibrationKey = "Setting_Vibration";  // 0 or absent: on, 1: off

    // Reads both switches, applies them and follows the SDK's audio pause. Called once by the game state's
    // initialisation; a second call re-reads the switches but does not subscribe twice.
    static void Init();
    static void UpdateSound();
    static void UpdateVibration();

    static bool SoundEnable();
    static void SetSoundEnable(bool enable);
    static bool VibrationEnable();
    static void SetVibrationEnable(bool enable);
};
