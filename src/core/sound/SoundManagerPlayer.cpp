/*
 * Starts a clip by finding or making a slot in the layer's pool, loading the clip into that slot's
 * source and playing it. Awake fetches the mixer and installs the volume applier; until a mixer
 * exists, new sources get no group and volume changes are dropped. The static calls reach
 * PlaySound through Instance() and do nothing when it is null. Queries and stops walk the same
 * pools.
 */
#include "core/sound/SoundManagerPlayer.h"

#include "core/sound/GameSounds.h"
#include "core/sound/SettingVolumes.h"
#include "platform/app/Log.h"

namespace {

// The path is recorded even when loading gives no clip, so the clip itself must be checked too.
bool Holds(const SoundManagerClip& slot, const std::string& path) {
    return slot._audiSource && slot._audiSource->clip && slot._audioClipPath == path;
}

}  // namespace

void SoundManagerPlayer::Awake() {
    // Indexing the map creates an empty pool for each layer.
    for (SoundType layer : {SoundType::BGM, SoundType::SFX}) _layers[layer];
    if (!masterMixer) {
        GameSounds::Register();
        masterMixer = engine::AudioSystem::Get().LoadMixer(GameSounds::kMixerPath);
    }
    // From now on the player's settings and the SDK's audio pause reach the mixer.
    SettingVolumes::SetApplier([](SettingSoundLayer layer, float decibels) {
        // The cast relies on both enums numbering BGM 0 and SFX 1. Looking the player up on each
        // call keeps a pointer to this object out of the stored applier.
        if (SoundManagerPlayer* player = Instance()) player->SetLayerVolume(static_cast<SoundType>(layer), decibels);
    });
}

void SoundManagerPlayer::PlaySFX(const std::string& path, bool looping) {
    if (SoundManagerPlayer* p = Instance()) p->PlaySound(path, SoundType::SFX, looping);
}

void SoundManagerPlayer::PlayBGM(const std::string& path) {
    SoundManagerPlayer* p = Instance();
    if (p && !p->IsPlaying(path, SoundType::BGM)) p->PlaySound(path, SoundType::BGM, true);
}

// The returned reference points into the layer's vector, so a later call that adds a slot may
// invalidate it.
SoundManagerClip& SoundManagerPlayer::FindFreeAudioSource(SoundType layer, const std::string& path) {
    std::vector<SoundManagerClip>& slots = _layers[layer];
    engine::Ref<engine::AudioSource> sameClip;
    for (SoundManagerClip& slot : slots) {
        if (slot._audioClipPath == path) sameClip = slot._audiSource;
        if (slot._audiSource && !slot._audiSource->isPlaying() && !slot._isPaused) return slot;
    }
    SoundManagerClip made;
    // Reached only when no slot is free. Another slot with the same path lends its source, so a
    // third overlapping one-shot adds a slot but no component.
    made._audiSource = sameClip ? sameClip : engine::Ref<engine::AudioSource>(gameObject().AddComponent<engine::AudioSource>());
    made._audiSource->outputAudioMixerGroup = GetAudioGroup(layer);
    made._audiSource->playOnAwake = false;
    made._audioClipPath.clear();
    slots.push_back(std::move(made));
    return slots.back();
}

SoundManagerClip& SoundManagerPlayer::PlaySound(const std::string& path, SoundType layer, bool looping) {
    SoundManagerClip& slot = FindFreeAudioSource(layer, path);
    slot._audioClipPath = path;
    engine::AudioSource& source = *slot._audiSource;
    // A missing clip leaves the source empty: nothing sounds and the slot is free again at once.
    source.clip = engine::AudioClips::Load(path);
    source.loop = looping;
    if (looping) {
        source.Play();
    } else {
        source.PlayOneShot(source.clip);
    }
    return slot;
}

bool SoundManagerPlayer::IsPlaying(const std::string& path, SoundType layer) const {
    return GetAudioSource(path, layer) != nullptr;
}

// Gives null also when the clip is loaded but silent, which is what makes IsPlaying work.
engine::AudioSource* SoundManagerPlayer::GetAudioSource(const std::string& path, SoundType layer) const {
    auto it = _layers.find(layer);
    if (it == _layers.end()) return nullptr;
    for (const SoundManagerClip& slot : it->second)
        if (Holds(slot, path) && slot._audiSource->isPlaying()) return slot._audiSource.get();
    return nullptr;
}

void SoundManagerPlayer::StopSFX(const std::string& path) {
    // Stopping a shared source ends every overlapping one-shot on it; the other slots sharing it
    // then no longer report playing.
    for (SoundManagerClip& slot : _layers[SoundType::SFX])
        if (slot._audioClipPath == path && slot._audiSource && slot._audiSource->isPlaying()) slot._audiSource->Stop();
}

void SoundManagerPlayer::StopLoopSFX() {
    for (SoundManagerClip& slot : _layers[SoundType::SFX])
        if (slot._audiSource && slot._audiSource->loop) slot._audiSource->Stop();
}

void SoundManagerPlayer::StopAllSoundsOnLayer(SoundType layer) {
    for (SoundManagerClip& slot : _layers[layer])
        if (slot._audiSource) slot._audiSource->Stop();
}

float SoundManagerPlayer::GetClipLength(const std::string& path, SoundType layer) const {
    auto it = _layers.find(layer);
    if (it == _layers.end()) return 0.0f;
    float length = 0.0f;
    // Holds has already ruled out a null clip, so its length can be read here.
    for (const SoundManagerClip& slot : it->second)
        if (Holds(slot, path)) length = slot._audiSource->clip->length();
    return length;
}

void SoundManagerPlayer::SetLayerVolume(SoundType layer, float decibels) {
    if (masterMixer) masterMixer->SetFloat(std::string(SoundTypeName(layer)) + "_Volume", decibels);
}

engine::AudioMixerGroup* SoundManagerPlayer::GetAudioGroup(SoundType layer) const {
    if (!masterMixer) return nullptr;
    // The first match is used. A null result leaves the new source without a group.
    auto groups = masterMixer->FindMatchingGroups(layer == SoundType::BGM ? "BGM" : "SFX");
    if (groups.empty()) return nullptr;
    engine::Log::Info("SetAudioGroup to: " + groups.front()->name);
    return groups.front();
}
