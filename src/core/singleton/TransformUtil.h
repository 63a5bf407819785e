#pragma once

#include "platform/scene/Transform.h"

class TransformUtil {
public:
    // What a copy's transform holds once it is placed under its new parent.
    enum class StayOption {
        Local = 0,  // its local position, rotation and scale, now relative to the new parent
        World = 1,  // its world position and rotation
        Reset = 2,  // local position zero, identity rotation, scale one
    };

    static void Reset(engine::Transform& transform);
};
