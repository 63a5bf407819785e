/*
 * Builds the race scene's crowd, music and click sources and plays button clicks through the last.
 * Awake records the manager in state held per engine, and each UIButtonSound listener looks it up
 * through Instance at click time, so a button may wake before the manager exists.
 */
#include "core/sound/GameSoundManager.h"

#include "core/EngineLocal.h"
#include "core/sound/GameSounds.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"

namespace {

struct Live {
    engine::Ref<GameSoundManager> instance;
};

// Levels of the scene's loops under the effects, linear.
constexpr float kCrowdVolume = 0.35f;
constexpr float kMusicVolume = 0.35f;

}  // namespace

GameSoundManager* GameSoundManager::Instance() {
    Live* live = engine::EngineLocal<Live>();
    return live ? live->instance.get() : nullptr;
}

void GameSoundManager::Awake() {
    if (Live* live = engine::EngineLocal<Live>()) live->instance = this;
}

GameSoundManager* GameSoundManager::Create(engine::Transform* parent) {
    engine::GameObject* root = engine::GameObject::Create("GameSoundManager", parent);
    auto* manager = root->AddComponent<GameSoundManager>();
    auto child = [root](const char* name) { return engine::GameObject::Create(name, &root->transform()); };
    manager->m_BGAudience = GameSounds::AddSource(*child("BGAudience"), GameSounds::kCrowd, SoundType::SFX, true, kCrowdVolume, true);
    manager->m_BGMusic = GameSounds::AddSource(*child("BGMusic"), GameSounds::kMusic, SoundType::BGM, true, kMusicVolume, true);
    manager->m_ButtonAudioSource = GameSounds::AddSource(*child("ButtonAudio"), GameSounds::kClick, SoundType::SFX, false, 1.0f);
    // Loaded after the AddSource calls because they register the clip paths first.
    manager->clip_GeneralButton = engine::AudioClips::Load(GameSounds::kClick);
    return manager;
}

void GameSoundManager::PlayButton(engine::AudioClipPtr clip) {
    if (!m_ButtonAudioSource) return;
    // Assigned on every click, so one button's own clip does not carry over into the next default
    // click.
    m_ButtonAudioSource->clip = clip ? std::move(clip) : clip_GeneralButton;
    m_ButtonAudioSource->Play();
}

void GameSoundManager::SetBGAudienceEnable(bool enable) {
    if (m_BGAudience) m_BGAudience->SetEnabled(enable);
}

void UIButtonSound::Awake() {
    auto* button = gameObject().GetComponent<engine::Button>();
    if (!button) return;
    // The listener is not removed when this component goes, so it holds a Ref, which reads empty
    // once the component is freed, instead of a bare pointer.
    engine::Ref<UIButtonSound> self(this);
    button->onClick.AddListener([self] {
        UIButtonSound* sound = self.get();
        GameSoundManager* manager = GameSoundManager::Instance();
        if (sound && manager) manager->PlayButton(sound->m_Clip);
    });
}
