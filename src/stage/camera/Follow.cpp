/*
 * Copies the target's offset position onto this object along the chosen axes, leaving its own
 * coordinates on the others.
 */
#include "stage/camera/Follow.h"

engine::Vector3 Follow::Combine(const engine::Vector3& own, const engine::Vector3& target, Direction axes) {
    bool x = false, y = false, z = false;
    // A value outside the enum sets no flag, so `own` comes back unchanged.
    switch (axes) {
        case Direction::XYZ: x = y = z = true; break;
        case Direction::XZ: x = z = true; break;
        case Direction::XY: x = y = true; break;
        case Direction::YZ: y = z = true; break;
        case Direction::X: x = true; break;
        case Direction::Y: y = true; break;
        case Direction::Z: z = true; break;
    }
    // With XZ, own (1, 2, 3) and target (7, 8, 9) give (7, 2, 9).
    return {x ? target.x : own.x, y ? target.y : own.y, z ? target.z : own.z};
}

// After the per-frame updates, so the target's move of this frame is already in.
void Follow::LateUpdate() {
    if (!follow) return;
    // The offset is not turned with the target's rotation.
    engine::Vector3 p = follow->transform().position() + offset;
    transform().SetPosition(Combine(transform().position(), p, dir));
}
