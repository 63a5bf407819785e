/*
 * Answers two geometric questions without changing the collider or ray.
 */
#include "stage/ColliderExtention.h"

bool ColliderExtention::CheckInBox(const engine::BoxCollider& box, const engine::Vector3& worldPoint) {
    // Local space makes the test follow a turned or scaled box.
    engine::Vector3 p = box.transform().InverseTransformPoint(worldPoint);
    engine::Vector3 c = box.center();
    engine::Vector3 half = box.size() * 0.5f;
    return p.x >= c.x - half.x && p.x <= c.x + half.x && p.z >= c.z - half.z && p.z <= c.z + half.z;
}

engine::Ray ColliderExtention::Reverse(const engine::Ray& ray, float distance) {
    // A ray from x = 0 along +x with distance 10 becomes one from x = 10 along -x.
    return engine::Ray(ray.origin + ray.direction * distance, -ray.direction);
}
