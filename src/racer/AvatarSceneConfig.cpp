/*
 * Picks dust effect paths by ground kind and builds the config object that holds them. Create
 * makes sure the effect templates are registered before it fills the two arrays; GetIndex turns a
 * stage into the index with which they are read.
 */
#include "racer/AvatarSceneConfig.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "racer/RacerEffects.h"

namespace {

// Returns a reference, so the fallback is a static string that outlives the call. With two paths,
// index 2 or -1 gives the empty string.
const std::string& At(const std::vector<std::string>& paths, int32_t index) {
    static const std::string kNone;
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return kNone;
    return paths[static_cast<size_t>(index)];
}

}  // namespace

int32_t AvatarSceneConfig::GetIndex(const StageItemConfigData& stage) {
    switch (stage.stageType) {
        case StageType::StageA: return stage.useGrass ? 1 : 0;
        case StageType::StageB: return 1;
        case StageType::StageD: return 2;
        default: return 0;
    }
}

const std::string& AvatarSceneConfig::LegEffect(int32_t index) const { return At(legEffectArray, index); }

const std::string& AvatarSceneConfig::BrakeEffect(int32_t index) const { return At(brakeEffectArray, index); }

AvatarSceneConfig* AvatarSceneConfig::Create(engine::Transform* parent) {
    engine::ResourceStore& store = engine::Engine::Current().resources();
    // One missing template is enough to run the registration, and the loop ends there so that it
    // runs once at most.
    for (const std::string& path : RacerEffects::Paths()) {
        if (!store.HasPrefab(path)) {
            RacerEffects::RegisterEffectPrefabs(store);
            break;
        }
    }
    engine::GameObject* go = engine::GameObject::Create("AvatarSceneConfig", parent);
    auto* config = go->AddComponent<AvatarSceneConfig>();
    config->legEffectArray = RacerEffects::HoofDustPaths();
    config->brakeEffectArray = RacerEffects::BrakeDustPaths();
    return config;
}
