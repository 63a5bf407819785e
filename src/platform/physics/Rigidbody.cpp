#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {
// Keeps the mass above zero, because impulses are divided by it.
constexpr float kMinMass = 1e-4f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Rigidbody::~Rigidbody() {
    // The pointer starts null, so a body that never joined a world has nothing to leave.
    if (m_physics) m_physics->Unregister(*this);
}

void Rigidbody::Awake() { PhysicsWorld::Of(Engine::Current()).Register(*this); }

void Rigidbody::SettingsChanged() {
    if (m_physics) m_physics->NoteChange();
}

void Rigidbody::SetMass(float kilograms) {
    // Finiteness is tested first because std::max would hand a NaN first argument straight back;
    // NaN or infinity leaves the old mass in place.
    m_mass = std::isfinite(kilograms) ? std::max(kilograms, kMinMass) : m_mass;
    SettingsChanged();
}

void Rigidbody::SetFriction(float friction) {
    m_friction = std::isfinite(friction) ? std::max(friction, 0.0f) : m_friction;
    SettingsChanged();
}

void Rigidbody::SetSleepThreshold(float threshold) {
    m_sleepThreshold = std::isfinite(threshold) ? std::max(threshold, 0.0f) : m_sleepThreshold;
}

void Rigidbody::SetFigure(int figure) {
    m_figure = figure;
    SettingsChanged();
}

void Rigidbody::SetUseGravity(bool use) {
    m_useGravity = use;
    SettingsChanged();
}

void Rigidbody::SetDrag(float drag) { m_drag = std::isfinite(drag) ? std::max(drag, 0.0f) : m_drag; }

void Rigidbody::SetAngularDrag(float drag) {
    m_angularDrag = std::isfinite(drag) ? std::max(drag, 0.0f) : m_angularDrag;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // Setting the same value again returns early, so a body that is already kinematic keeps its
    // stored velocities.
    if (kinematic == m_isKinematic) return;
    m_isKinematic = kinematic;
    SettingsChanged();
    if (kinematic) {
        m_velocity = m_angularVelocity = Vector3(0.0f);
        // Dropping the accumulated force and torque keeps them from acting if the body turns
        // dynamic again.
        m_force = m_torque = Vector3(0.0f);
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (m_isKinematic || !Finite(force)) return;
    // With a mass of 2, an Impulse of 10 adds 5 to the velocity, and an Acceleration of 5
    // accumulates a force of 10.
    switch (mode) {
        case ForceMode::Force: m_force += force; break;
        case ForceMode::Acceleration: m_force += force * m_mass; break;
        case ForceMode::Impulse: m_velocity += force / m_mass; break;
        case ForceMode::VelocityChange: m_velocity += force; break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    if (m_isKinematic || !Finite(force) || !Finite(worldPoint)) return;
    AddForce(force, mode);
    // The lever arm runs from the centre of mass: 10 upward applied 1 m along +x from it gives a
    // torque of 10 about +z.
    Vector3 torque = glm::cross(worldPoint - worldCenterOfMass(), force);
    switch (mode) {
        case ForceMode::Force: m_torque += torque; break;
        case ForceMode::Acceleration: m_torque += torque * m_mass; break;
        case ForceMode::Impulse: m_angularVelocity += ApplyInverseInertia(torque); break;
        case ForceMode::VelocityChange: m_angularVelocity += ApplyInverseInertia(torque * m_mass); break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (m_isKinematic || !Finite(torque)) return;
    switch (mode) {
        case ForceMode::Force: m_torque += torque; break;
        case ForceMode::Acceleration: {
            // An angular acceleration whatever the inertia: the torque that gives it.
            Vector3 center(0.0f), inertia(m_mass / 6.0f);
            if (m_physics) m_physics->MassProperties(*this, center, inertia);
            glm::mat3 r = glm::mat3_cast(transform().rotation());
            // Inertia is per body axis, so the vector is rotated into the body frame, scaled there
            // by component and rotated back.
            m_torque += r * ((glm::transpose(r) * torque) * inertia);
            break;
        }
        case ForceMode::Impulse: m_angularVelocity += ApplyInverseInertia(torque); break;
        case ForceMode::VelocityChange: m_angularVelocity += torque; break;
    }
}

Vector3 Rigidbody::ApplyInverseInertia(const Vector3& angularImpulse) const {
    Vector3 center, inertia;
    if (m_physics) {
        // MassProperties takes a non-const body because it may refresh the body's shape, hence the
        // cast in this const method.
        m_physics->MassProperties(const_cast<Rigidbody&>(*this), center, inertia);
    } else {
        // One sixth of the mass is the inertia of a solid cube with 1 m sides.
        inertia = Vector3(m_mass / 6.0f);
    }
    glm::mat3 r = glm::mat3_cast(transform().rotation());
    // The transpose of a rotation matrix is its inverse, which takes the world vector into the
    // body frame.
    Vector3 local = glm::transpose(r) * angularImpulse;
    return r * (local / inertia);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    Vector3 center(0.0f), inertia;
    if (m_physics) m_physics->MassProperties(const_cast<Rigidbody&>(*this), center, inertia);
    return transform().position() + transform().rotation() * center;
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Spin adds nothing at the centre of mass and more with distance from it.
    return m_velocity + glm::cross(m_angularVelocity, worldPoint - worldCenterOfMass());
}

}  // namespace engine
