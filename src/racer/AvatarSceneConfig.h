// The race scene's choice of hoof dust and brake dust for the ground a stage is run on. Each array holds
// effect template paths by ground kind; a racer swaps its own effects for copies of the stage's entries.
// Paths rather than template objects: an effect template is a registered builder, and a copy is made the
// way every template is, by instantiating its path under the parent it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/StageConfigFile.h"
#include "platform/scene/Component.h"

namespace engine {
class Transform;
}

class AvatarSceneConfig : public engine::Component {
public:
    // Ground kinds in use: dirt, grass and sand. Each array needs an entry for every one of them.
    static constexpr int kMinEntries = 3;

    std::vector<std::string> legEffectArray;    // hoof dust template paths, by ground kind
    std::vector<std::string> brakeEffectArray;  // brake dust template paths, same indexing

    // The ground kind of a stage: grass on StageB and on StageA with grass, sand on StageD, dirt elsewhere.
    static int32_t GetIndex(const StageItemConfigData& stage);
    // The path for `index`, empty when the array has no such entry.
    const std::string& LegEffect(int32_t index) const;
    const std::string& BrakeEffect(int32_t index) const;

    // One config object with the shipped dust effects for every ground kind. The effect templates are
    // registered with the engine's resources first if nobody has yet.
    static AvatarSceneConfig* Create(engine::Transform* parent = nullptr);
};
