// A body that physics moves: it takes the colliders on its object and on descendants without a body of
// their own, falls under gravity, and writes its pose back to the transform after each physics step. A
// kinematic body is moved by code (through its transform) and pushes dynamic bodies without being pushed.
// Units: metres, kilograms, seconds; angular values in radians.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class PhysicsWorld;

namespace physics_detail {
struct BodyRecord;
}

enum class ForceMode {
    Force,          // newtons, spread over the next physics step
    Acceleration,   // metres per second squared over the next step, whatever the mass
    Impulse,        // newton-seconds, at once
    VelocityChange  // metres per second, at once, whatever the mass
};

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    // Kilograms; values below 1e-4 are raised to it. Default 1.
    float mass() const { return m_mass; }
    void SetMass(float kilograms);
    // Linear drag per second (0: none); each step scales the velocity by 1 / (1 + step * drag). Default 0.
    float drag() const { return m_drag; }
    void SetDrag(float drag);
    // The same for the angular velocity. Default 0.05.
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);

    // How much the body's surfaces grip; a contact grips by the product of both sides' values (static
    // colliders count 0.5). Default 0.5.
    float friction() const { return m_friction; }
    void SetFriction(float friction);

    // 0 (the default): the body never sleeps. Above 0: once it and every body it touches or is jointed to
    // have stayed for a second within a fifth of a second's travel at this speed (metres per second;
    // turning, twice this in radians per second) of where they were, they lie still without being simulated
    // until something moves one of them: a ragdoll comes to rest instead of trembling on the ground. Judged by
    // where the bodies went, not by their velocity of the moment, so a limb that twitches in place for a step
    // against a joint's limit does not keep a figure awake.
    float sleepThreshold() const { return m_sleepThreshold; }
    void SetSleepThreshold(float threshold);

    // Bodies of one figure (the same nonzero number: the bones of one ragdoll) collide with each other while
    // both are dynamic, even where their layers ignore each other, so a limb of a figure lying down rests on
    // another limb instead of sinking through it to hang at its joint's limit. Two bodies held by a joint, or
    // by joints to one same body (a shoulder's neighbours), never collide, nor two that already overlapped when
    // the later of them began to move (a pose with limbs crossed would burst apart). 0 (the default): no
    // figure, the layers alone decide.
    int figure() const { return m_figure; }
    void SetFigure(int figure);

    bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool use);
    // A kinematic body ignores forces, gravity and velocities it is given; it follows its transform.
    // Becoming kinematic stops the body.
    bool isKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool kinematic);

    // Of the centre of mass, metres per second. Kept while kinematic and not applied until dynamic.
    const Vector3& velocity() const { return m_velocity; }
    void SetVelocity(const Vector3& velocity) { m_velocity = velocity; }
    // Radians per second about the world axes.
    const Vector3& angularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(const Vector3& velocity) { m_angularVelocity = velocity; }

    // Through the centre of mass. Impulse and VelocityChange change `velocity()` at once; Force and
    // Acceleration act during the next physics step. Ignored while kinematic.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // At a world point: also turns the body about its centre of mass.
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    // About the world axes; newton-metres for Force.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    // The centre of mass follows the body's solid colliders (by volume); the object's origin without any.
    Vector3 worldCenterOfMass() const;
    // Velocity of the body's material at a world point.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

protected:
    // Joins the engine's physics world (created on first use).
    void Awake() override;
    void OnEnable() override { SettingsChanged(); }
    void OnDisable() override { SettingsChanged(); }
    void SettingsChanged();

private:
    friend class PhysicsWorld;
    // World-space inverse inertia applied to an angular impulse.
    Vector3 ApplyInverseInertia(const Vector3& angularImpulse) const;

    PhysicsWorld* m_physics = nullptr;
    physics_detail::BodyRecord* m_record = nullptr;
    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    float m_friction = 0.5f;
    float m_sleepThreshold = 0.0f;
    int m_figure = 0;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    Vector3 m_velocity{0.0f};
    Vector3 m_angularVelocity{0.0f};
    Vector3 m_force{0.0f};   // accumulated for the next step
    Vector3 m_torque{0.0f};
};

}  // namespace engine
