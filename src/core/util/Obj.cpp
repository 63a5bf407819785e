/*
 * Each edit reads the whole local vector, changes one component and writes the vector back, so the
 * other two axes keep their values. AddLocalPosY works from the current position, so repeated
 * calls add up.
 */
#include "core/util/Obj.h"

void Obj::SetScaleZ(engine::Transform& transform, float z) {
    engine::Vector3 s = transform.localScale();
    s.z = z;
    transform.SetLocalScale(s);
}

void Obj::SetLocalPosY(engine::Transform& transform, float y) {
    engine::Vector3 p = transform.localPosition();
    p.y = y;
    transform.SetLocalPosition(p);
}

void Obj::SetLocalPosZ(engine::Transform& transform, float z) {
    engine::Vector3 p = transform.localPosition();
    p.z = z;
    transform.SetLocalPosition(p);
}

void Obj::AddLocalPosY(engine::Transform& transform, float dy) {
    engine::Vector3 p = transform.localPosition();
    p.y += dy;
    transform.SetLocalPosition(p);
}
