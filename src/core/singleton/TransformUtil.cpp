/*
 * Puts a transform back at its parent's origin, unrotated and at scale one.
 */
#include "core/singleton/TransformUtil.h"

void TransformUtil::Reset(engine::Transform& transform) {
    transform.SetLocalPosition(engine::Vector3(0.0f));
    transform.SetLocalRotation(engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    transform.SetLocalScale(engine::Vector3(1.0f));
}
