// Keeps a scene object on a target's position (plus an offset) along chosen axes only.
#pragma once

#include <cstdint>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

class Follow : public engine::Component {
public:
    enum class Direction : int32_t { XYZ = 0, XZ = 1, XY = 2, YZ = 3, X = 4, Y = 5, Z = 6 };

    Direction dir = Direction::XYZ;
    engine::Ref<engine::GameObject> follow;
    engine::Vector3 offset{0.0f};

    // `own` with the coordinates named by `axes` taken from `target`.
    static engine::Vector3 Combine(const engine::Vector3& own, const engine::Vector3& target, Direction axes);

    void LateUpdate() override;
};
