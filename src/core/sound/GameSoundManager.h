// The race scene's own sounds: the crowd in the stands, the music and the button clicks; and UIButtonSound,
// which makes a button click through it.
#pragma once

#include "platform/audio/Audio.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class Transform;
}

class GameSoundManager : public engine::Component {
public:
    engine::Ref<engine::AudioSource> m_BGAudience;
    engine::Ref<engine::AudioSource> m_BGMusic;
    engine::Ref<engine::AudioSource> m_ButtonAudioSource;
    engine::AudioClipPtr clip_GeneralButton;

    // The live instance (the newest made in the running engine; reads empty once it is freed).
    static GameSoundManager* Instance();

    // Builds the scene's sound object under `parent`: crowd and music loops that start with it, and the
    // click source.
    static GameSoundManager* Create(engine::Transform* parent);

    // Plays `clip`, or the default click when none is given; a click cuts the previous one short.
    void PlayButton(engine::AudioClipPtr clip = nullptr);
    void SetBGAudienceEnable(bool enable);

    void Awake() override;
};

class UIButtonSound : public engine::Component {
public:
    engine::AudioClipPtr m_Clip;  // empty: the default click

    void Awake() override;
};
