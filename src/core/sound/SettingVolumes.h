// The volume, in dB, that the player's settings (and the SDK's audio pause) ask of the two sound layers:
// 0 is full volume, -80 silence. The sound layer manager applies these values to its mixer through the
// applier it installs; until one is installed the values are only kept, and an applier installed later
// gets the current values at once.
#pragma once

#include <functional>

enum class SettingSoundLayer { BGM = 0, SFX = 1 };

class SettingVolumes {
public:
    static constexpr float kFullVolume = 0.0f;
    static constexpr float kSilence = -80.0f;

    using Applier = std::function<void(SettingSoundLayer layer, float decibels)>;

    static void SetLayerVolume(SettingSoundLayer layer, float decibels);
    static float LayerVolume(SettingSoundLayer layer);
    static void SetApplier(Applier applier);
};
