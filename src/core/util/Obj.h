// One-axis edits of a transform's local scale or position, and of 3D vectors.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Transform.h"

class Obj {
public:
    static void SetScaleZ(engine::Transform& transform, float z);
    static void SetLocalPosY(engine::Transform& transform, float y);
    static void SetLocalPosZ(engine::Transform& transform, float z);
    static void AddLocalPosY(engine::Transform& transform, float dy);

    static engine::Vector3 SetY(engine::Vector3 v, float y) {
        v.y = y;
        return v;
    }
    static engine::Vector3 AddY(engine::Vector3 v, float dy) {
        v.y += dy;
        return v;
    }
};
