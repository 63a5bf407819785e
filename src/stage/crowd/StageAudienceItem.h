// A cheap spectator whose loop is played by its material: each figure starts at its own phase and gets a
// hair colour, through a property block so the figures keep sharing one material.
#pragma once

#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"

class StageAudienceItem : public engine::Component {
public:
    static constexpr const char* kDefaultHairColor = "#502F0A";

    engine::Ref<engine::Renderer> body;
    engine::Ref<engine::Renderer> hairMan;
    engine::Ref<engine::Renderer> hairWoman;
    std::vector<std::string> hairColors{kDefaultHairColor};

    void Start() override;
};
