// The game's own sounds, synthesised from recipes and registered by resource path, and the mixer they play
// through ("AudioMixer": groups "BGM" and "SFX" under the master, volumes exposed as "BGM_Volume" and
// "SFX_Volume").
#pragma once

#include <string>
#include <vector>

#include "core/sound/SoundType.h"

namespace engine {
class AudioSource;
class GameObject;
struct AudioClip;
struct AudioMixerGroup;
}  // namespace engine

namespace GameSounds {

constexpr const char* kMixerPath = "AudioMixer";

constexpr const char* kGallop = "sound/gallop_loop";
constexpr const char* kBrake = "sound/brake_skid";
constexpr const char* kNeigh1 = "sound/neigh_1";
constexpr const char* kNeigh2 = "sound/neigh_2";
constexpr const char* kNeigh3 = "sound/neigh_3";
constexpr const char* kWin = "sound/win_fanfare";
constexpr const char* kFall = "sound/fall_thud";
constexpr const char* kCountdown = "sound/countdown_beep";
constexpr const char* kClick = "sound/button_click";
constexpr const char* kCrowd = "sound/crowd_ambience";
constexpr const char* kMusic = "sound/music_loop";

// Every clip path above, in that order, with whether it is made to loop seamlessly.
struct ClipInfo {
    const char* path;
    bool loops;
};
const std::vector<ClipInfo>& All();

// Registers the mixer and every clip recipe; calling it again changes nothing. Clips are made on first load.
void Register();

// The game mixer's group for a layer in the current engine (null if the mixer cannot be loaded).
engine::AudioMixerGroup* Group(SoundType layer);

// A source on `object` holding the clip at `clipPath`, routed to the layer's group.
engine::AudioSource* AddSource(engine::GameObject& object, const char* clipPath, SoundType layer, bool loop,
                               float volume, bool playOnAwake = false);

}  // namespace GameSounds
