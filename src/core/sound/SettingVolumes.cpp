/*
 * Keeps one decibel value per layer, per engine, and hands each change on to the installed
 * applier.
 */
#include "core/sound/SettingVolumes.h"

#include "core/EngineLocal.h"

namespace {

struct VolumeState {
    float bgm = SettingVolumes::kFullVolume;
    float sfx = SettingVolumes::kFullVolume;
    SettingVolumes::Applier applier;
};

VolumeState& Volumes() {
    VolumeState* s = engine::EngineLocal<VolumeState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

}  // namespace

void SettingVolumes::SetLayerVolume(SettingSoundLayer layer, float decibels) {
    // The value is stored before the applier runs, so an applier that reads LayerVolume sees the
    // new one.
    VolumeState& s = Volumes();
    (layer == SettingSoundLayer::BGM ? s.bgm : s.sfx) = decibels;
    if (s.applier) s.applier(layer, decibels);
}

float SettingVolumes::LayerVolume(SettingSoundLayer layer) {
    const VolumeState& s = Volumes();
    return layer == SettingSoundLayer::BGM ? s.bgm : s.sfx;
}

void SettingVolumes::SetApplier(Applier applier) {
    VolumeState& s = Volumes();
    // An empty function removes the applier; the stored values remain for the next one.
    s.applier = std::move(applier);
    if (s.applier) {
        s.applier(SettingSoundLayer::BGM, s.bgm);
        s.applier(SettingSoundLayer::SFX, s.sfx);
    }
}
