#include "platform/physics/Joint.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {

// The turn that carries `from` onto `to` (both unit length), the shortest way.
Quaternion TurnOnto(const Vector3& from, const Vector3& to) {
    float d = glm::dot(from, to);
    if (d > 0.99999f) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    if (d < -0.99999f) {
        Vector3 side = std::fabs(from.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(glm::cross(from, side)));
    }
    return glm::normalize(Quaternion(1.0f + d, glm::cross(from, to)));
}

}  // namespace

Joint::~Joint() {
    if (m_physics) m_physics->Unregister(*this);
}

void Joint::Connect(Rigidbody* other) {
    m_connected = other;
    Transform& own = transform();
    float len = glm::length(axis);
    Vector3 a = len > 1e-6f ? axis / len : Vector3(0.0f, -1.0f, 0.0f);
    // The frame's x axis is the cone's twist axis, its z axis the hinge's: the axis the limits are about.
    m_ownPivot = anchor;
    m_ownFrame = TurnOnto(kind == JointKind::Hinge ? Vector3(0, 0, 1) : Vector3(1, 0, 0), a);
    if (other) {
        const Transform& t = other->transform();
        Quaternion inv = glm::inverse(t.rotation());
        Vector3 worldPivot = own.position() + own.rotation() * m_ownPivot;
        m_otherPivot = inv * (worldPivot - t.position());
        m_otherFrame = inv * own.rotation() * m_ownFrame;
    }
    PhysicsWorld& world = PhysicsWorld::Of(Engine::Current());
    if (!m_physics) world.Register(*this);
    world.NoteChange();
}

Rigidbody* Joint::connectedBody() const { return m_connected.get(); }

void Joint::OnEnable() {
    if (m_physics) m_physics->NoteChange();
}

void Joint::OnDisable() {
    if (m_physics) m_physics->NoteChange();
}

}  // namespace engine
