// Two small collider helpers: a footprint test against a box that ignores height, and a ray turned back on
// itself (cast from the far end towards its origin).
#pragma once

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

class ColliderExtention {
public:
    // True when the point, taken into the box's local space, lies within the box's x and z extents (bounds
    // inclusive); its height is not tested.
    static bool CheckInBox(const engine::BoxCollider& box, const engine::Vector3& worldPoint);
    // The ray starting `distance` along `ray` and pointing back.
    static engine::Ray Reverse(const engine::Ray& ray, float distance);
};
