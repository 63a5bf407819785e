// Colliders: the shapes that physics sees on a scene object. A collider on an object that has (or sits
// under) a Rigidbody moves with that body; any other collider is static and moves only when code moves its
// transform. A trigger collider is a volume that reports OnTriggerEnter / OnTriggerExit and never pushes;
// solid colliders report OnCollisionEnter / OnCollisionExit when one of the two is a moving body.
// The tag and layer are the object's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace physics_detail {
struct ColliderRecord;
}

// A collider's shape in its object's local space, before the object's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 center{0.0f};
    Vector3 size{1.0f};   // box: full edge lengths
    float radius = 0.5f;  // sphere and capsule
    float height = 2.0f;  // capsule: end to end, caps included
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z

    friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);

    // The nearest Rigidbody on this object or one of its ancestors, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    // The world-space box around the shape as the transform stands now.
    Bounds bounds() const;

    // This collider alone: the ray's first meeting with its surface within `maxDistance`. False when the
    // collider is disabled or inactive, or when the ray starts inside it.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;
    int layer() const;

    virtual ColliderShape shape() const = 0;

protected:
    Collider() = default;
    // Joins the engine's physics world (created on first use).
    void Awake() override;
    void OnEnable() override { ShapeChanged(); }
    void OnDisable() override { ShapeChanged(); }
    // Tells physics that the shape or its settings changed, so the next query looks again.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_physics = nullptr;
    physics_detail::ColliderRecord* m_record = nullptr;
    bool m_isTrigger = false;
};

// One point where two solid colliders touch.
struct ContactPoint {
    Vector3 point{0.0f};     // world position, between the two surfaces
    Vector3 normal{0.0f};    // unit, from the other collider towards the one that hears the event
    float separation = 0.0f; // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a component hears in OnCollisionEnter / OnCollisionExit: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // its body; null for a static collider
    // The other body's velocity less this side's (either is zero without a moving body), metres per second.
    Vector3 relativeVelocity{0.0f};
    // Empty on exit.
    std::vector<ContactPoint> contacts;

    GameObject& gameObject() const { return collider->gameObject(); }
    Transform& transform() const { return collider->transform(); }
};

class BoxCollider final : public Collider {
public:
    const Vector3& center() const { return m_center; }
    void SetCenter(const Vector3& center);
    // Full edge lengths in local space; the object's scale multiplies them.
    const Vector3& size() const { return m_size; }
    void SetSize(const Vector3& size);

    ColliderShape shape() const override;

private:
    Vector3 m_center{0.0f};
    Vector3 m_size{1.0f};
};

class SphereCollider final : public Collider {
public:
    const Vector3& center() const { return m_center; }
    void SetCenter(const Vector3& center);
    // Scaled by the largest of the object's three scale factors.
    float radius() const { return m_radius; }
    void SetRadius(float radius);

    ColliderShape shape() const override;

private:
    Vector3 m_center{0.0f};
    float m_radius = 0.5f;
};

// A cylinder with round caps along one local axis. `height` is scaled by that axis' scale factor and
// `radius` by the larger of the other two; a height below twice the radius makes a sphere.
class CapsuleCollider final : public Collider {
public:
    const Vector3& center() const { return m_center; }
    void SetCenter(const Vector3& center);
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    float height() const { return m_height; }
    void SetHeight(float height);
    // 0 x, 1 y, 2 z; other values are taken as y.
    int direction() const { return m_direction; }
    void SetDirection(int axis);

    ColliderShape shape() const override;

private:
    Vector3 m_center{0.0f};
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

}  // namespace engine
