// A joint holds this object's rigid body to another body at a pivot, so a chain of bodies (a ragdoll's
// bones) swings as one figure instead of falling apart. Two kinds, each with limits: a cone-twist joint
// (a shoulder or hip: swings inside a cone about its axis and twists about it) and a hinge (a knee: turns
// about one axis only). Bodies held by a joint do not collide with each other.
//
// The pivot and axis are read in this object's frame when Connect is called, so connect the bodies while
// they stand in the pose the limits are measured from (a rig's rest pose). The joint acts while both bodies
// are enabled and at least one of them is dynamic. Units: metres, radians.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace physics_detail {
struct JointRecord;
}

enum class JointKind { ConeTwist, Hinge };

class Joint final : public Component {
public:
    ~Joint() override;

    JointKind kind = JointKind::ConeTwist;
    // The pivot in this object's frame; the object's origin by default.
    Vector3 anchor{0.0f};
    // Cone-twist: the twist axis (along the bone). Hinge: the axis it turns about. In this object's frame.
    Vector3 axis{0.0f, -1.0f, 0.0f};
    // Cone-twist: half-angles of the swing cone about the two axes across `axis`, and the twist half-angle.
    float swingLimit1 = 0.6f;
    float swingLimit2 = 0.6f;
    float twistLimit = 0.3f;
    // Hinge: the turn allowed either way from the connected pose.
    float lowLimit = -0.5f;
    float highLimit = 0.5f;

    // Ties this object's rigid body (on this object) to `other` with the pivot, axis and limits as they are
    // now. Connecting again replaces the earlier link; null unties.
    void Connect(Rigidbody* other);
    Rigidbody* connectedBody() const;
    // Whether the joint is in the simulation (both bodies live, one of them dynamic) after the last step.
    bool IsActing() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_physics = nullptr;
    physics_detail::JointRecord* m_record = nullptr;
    Ref<Rigidbody> m_connected;
    // The joint's frame in this object's frame and in the connected object's frame, taken by Connect.
    Vector3 m_ownPivot{0.0f};
    Quaternion m_ownFrame{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_otherPivot{0.0f};
    Quaternion m_otherFrame{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
