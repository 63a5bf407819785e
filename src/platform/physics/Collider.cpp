/*
 * Turns collider settings into local shapes and world-space boxes, and keeps the physics world
 * told of changes. Awake registers the collider and the destructor takes it out again. Setters
 * store a value and then call ShapeChanged, while shape() gathers the current fields into a fresh
 * description that bounds() combines with the transform.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace engine {

Collider::~Collider() {
    if (m_physics) m_physics->Unregister(*this);
}

void Collider::Awake() { PhysicsWorld::Of(Engine::Current()).Register(*this); }

// Without a world there is nobody to tell; the new value simply waits in its field until shape()
// is next called.
void Collider::ShapeChanged() {
    if (m_physics) m_physics->NoteChange();
}

void Collider::SetIsTrigger(bool trigger) {
    m_isTrigger = trigger;
    ShapeChanged();
}

// The search starts at this object, so its own body wins over an ancestor's. Nothing is cached, so
// reparenting shows up on the next call, at the cost of a walk up the hierarchy.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* body = t->gameObject().GetComponent<Rigidbody>()) return body;
    return nullptr;
}

Bounds Collider::bounds() const {
    ColliderShape s = shape();
    const Transform& t = transform();
    Vector3 scale = t.lossyScale();
    glm::mat3 r = glm::mat3_cast(t.rotation());
    Vector3 center = t.TransformPoint(s.center);
    Vector3 extents(0.0f);
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            // The absolute value keeps half edges positive under a mirroring scale. With half
            // edges of 1 and a 45 degree turn about z, the x extent is 0.707 + 0.707, about 1.414.
            Vector3 half = glm::abs(s.size * scale) * 0.5f;
            // Each world axis gathers the box's half edges projected onto it.
            for (int k = 0; k < 3; ++k)
                extents[k] = std::fabs(r[0][k]) * half.x + std::fabs(r[1][k]) * half.y + std::fabs(r[2][k]) * half.z;
            break;
        }
        case ColliderShape::Kind::Sphere: {
            float radius = s.radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
            extents = Vector3(radius);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            // SetDirection stores its argument unchecked, so an out-of-range axis becomes y here,
            // before it is used as an index.
            int axis = (s.direction >= 0 && s.direction <= 2) ? s.direction : 1;
            float radius = s.radius * std::max(std::fabs(scale[(axis + 1) % 3]), std::fabs(scale[(axis + 2) % 3]));
            // Raising the height to at least two radii keeps halfSegment from going negative. An
            // unscaled capsule of radius 0.5 and height 2 has a halfSegment of 0.5, so standing
            // upright it reaches 1 along y and 0.5 sideways.
            float height = std::max(s.height * std::fabs(scale[axis]), 2.0f * radius);
            float halfSegment = height * 0.5f - radius;
            Vector3 axisWorld = r[axis];
            extents = glm::abs(axisWorld) * halfSegment + Vector3(radius);
            break;
        }
    }
    // Bounds takes the full size, hence the doubling.
    return Bounds(center, extents * 2.0f);
}

// Returns false with `hit` untouched while the collider belongs to no physics world.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    return m_physics && m_physics->ColliderRaycast(*this, ray, hit, maxDistance);
}

const std::string& Collider::tag() const { return gameObject().tag(); }
bool Collider::CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }
int Collider::layer() const { return gameObject().layer(); }

void BoxCollider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}
void BoxCollider::SetSize(const Vector3& size) {
    m_size = size;
    ShapeChanged();
}

void SphereCollider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}
void SphereCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
    m_height = height;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    m_direction = axis;
    ShapeChanged();
}

// Fields that a box doesn't use keep the ColliderShape defaults, so comparing two box shapes
// depends only on center and size. The sphere version below works the same way.
ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = m_center;
    s.size = m_size;
    return s;
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = m_center;
    s.radius = m_radius;
    return s;
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = m_center;
    s.radius = m_radius;
    s.height = m_height;
    s.direction = m_direction;
    return s;
}

}  // namespace engine
