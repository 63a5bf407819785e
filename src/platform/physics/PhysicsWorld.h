// The engine's physics service: every collider and rigid body of one engine, stepped once per physics step.
//
// One step (run after every component's FixedUpdate, as a FramePhase::PhysicsStep system), in this order:
//   1. colliders and bodies take their poses from their transforms (objects moved by code), shapes follow
//      size and scale changes, enable/disable and activation changes take effect;
//   2. dynamic bodies move by gravity, forces and contacts over Time::fixedDeltaTime() and write their poses
//      back to their transforms;
//   3. trigger overlaps are compared with the previous step's and the changes delivered: every exit, then
//      every enter, each sorted by the pair's colliders in creation order, once per pair per step, to the
//      active and enabled components of both objects (and of each side's rigid body object when that is
//      another object). A pair needs at least one trigger; two solid colliders never make a trigger event.
//   4. solid contacts (at least one side a moving body) are compared the same way and delivered as
//      OnCollisionEnter / OnCollisionExit, after the trigger events, to the same listeners.
//
// A collider that is disabled, deactivated or destroyed while overlapping leaves without an exit event, on
// either side: a volume switched off is gone, not left (a racer's collider is switched off when it finishes,
// inside whatever zone it stands). Enabling it again inside a volume enters anew.
// Events whose collider was destroyed, disabled or deactivated by an earlier event of the same step are
// dropped. Trigger colliders overlap static colliders as well as moving ones; colliders of one body or one
// object never report each other.
#pragma once

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"

namespace engine {

class Engine;
class Collider;
class Joint;
class Rigidbody;

class PhysicsWorld {
public:
    // The engine's physics world, made (and hooked into the frame) on first use.
    static PhysicsWorld& Of(Engine& engine);

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One physics step of `seconds` (the engine passes Time::fixedDeltaTime(), 0.02 s).
    void Step(float seconds);
    // Step 1 alone: what queries run before they look.
    void SyncTransforms();

    // Physics::Raycast and RaycastAll on this world. Bullet's tree of boxes finds the candidates; each is then
    // met exactly (box faces, sphere and capsule surfaces), edges included.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction triggers);
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                       QueryTriggerInteraction triggers);

    Vector3 gravity() const;
    void SetGravity(const Vector3& gravity);
    bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    // What the world holds, for tests and benchmarks.
    struct Stats {
        int colliders = 0;       // registered (awake) colliders
        int activeColliders = 0; // of them, in the simulation at the last sync
        int rigidbodies = 0;
        int triggerPairs = 0;    // overlapping trigger pairs after the last step
        int joints = 0;          // registered joints
        int actingJoints = 0;    // of them, in the simulation after the last sync
        long long steps = 0;
    };
    Stats stats() const;

private:
    struct Impl;
    friend class Collider;
    friend class Rigidbody;
    friend class Joint;
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Joint& joint);
    void Unregister(Joint& joint);
    bool ColliderRaycast(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance);
    // Centre of mass in the body's local frame and principal inertia; brings the body's shape up to date.
    void MassProperties(Rigidbody& body, Vector3& localCenter, Vector3& inertia);
    // A collider or body setting changed (shape, trigger flag, enabled, kinematic...): the next query syncs.
    void NoteChange();

    Engine& m_engine;
    std::unique_ptr<Impl> m_impl;
    int m_systemId = 0;
};

}  // namespace engine
