// Spins a UI element at a steady rate (a loading wheel, a shining ray).
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

class UIRotate : public engine::Component {
public:
    // Degrees per second about x, y and z.
    engine::Vector3 rotate{0.0f, 0.0f, 0.0f};

    void Update() override;
};
