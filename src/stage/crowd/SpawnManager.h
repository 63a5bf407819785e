// Fills a grid with copies of a template, one per cell of the object's local xz plane.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/Component.h"

class SpawnManager : public engine::Component {
public:
    // Resource path of the template.
    std::string spawnTemplate;
    int32_t gridWidth = 0;   // cells along local x
    int32_t gridHeight = 0;  // cells along local z
    // Distance between neighbouring cells; 1 puts copies on whole-unit points.
    float spacing = 1.0f;

    void Start() override;
};
