// Material sets and a seed for dressing audiences while authoring a scene; inert in the running game.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

class StageAudienceControl : public engine::Component {
public:
    std::vector<engine::MaterialPtr> m_Materials_Man;
    std::vector<engine::MaterialPtr> m_Materials_Woman;
    std::vector<engine::MaterialPtr> m_Materials_Man_Hair;
    std::vector<engine::MaterialPtr> m_Materials_Woman_Hair;
    engine::Ref<engine::GameObject> target;
    int32_t seed = 0;
};
