// The sound layers: one pool of playback slots per layer (music and effects), each layer routed through its
// group of the game's mixer, whose exposed volume the player's sound setting sets. Clips are played by
// resource path on a free slot; a slot playing the same clip lends its source, so one-shots of one clip
// overlap on one source.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MonoSingleton.h"
#include "core/sound/SoundType.h"
#include "platform/audio/Audio.h"

struct SoundManagerClip {
    std::string _audioClipPath;                   // clip last loaded; empty while the slot is new
    engine::Ref<engine::AudioSource> _audiSource;  // may be shared with other slots of the same clip
    bool _isPaused = false;                       // never handed out as free while set
};

class SoundManagerPlayer : public MonoSingleton<SoundManagerPlayer> {
public:
    std::map<SoundType, std::vector<SoundManagerClip>> _layers;
    std::shared_ptr<engine::AudioMixer> masterMixer;

    static void PlaySFX(const std::string& path, bool looping);
    // Starts the music unless that clip already plays on the music layer.
    static void PlayBGM(const std::string& path);

    SoundManagerClip& PlaySound(const std::string& path, SoundType layer, bool looping);
    SoundManagerClip& FindFreeAudioSource(SoundType layer, const std::string& path);
    bool IsPlaying(const std::string& path, SoundType layer) const;
    engine::AudioSource* GetAudioSource(const std::string& path, SoundType layer) const;
    void StopSFX(const std::string& path);
    void StopLoopSFX();
    void StopAllSoundsOnLayer(SoundType layer);
    // Seconds; 0 when no slot of the layer holds that clip.
    float GetClipLength(const std::string& path, SoundType layer) const;
    void SetLayerVolume(SoundType layer, float decibels);
    engine::AudioMixerGroup* GetAudioGroup(SoundType layer) const;
    void MuteBGM() { SetLayerVolume(SoundType::BGM, kMuted); }
    void MuteSFX() { SetLayerVolume(SoundType::SFX, kMuted); }
    void CancelMuteBGM() { SetLayerVolume(SoundType::BGM, kFull); }
    void CancelMuteSFX() { SetLayerVolume(SoundType::SFX, kFull); }

    void Awake() override;

private:
    static constexpr float kMuted = -80.0f;  // dB
    static constexpr float kFull = 0.0f;     // dB
};
