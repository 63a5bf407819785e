// Behaviour attached to a scene object. The engine calls, in this order within a frame:
//   Awake       once, when the component is added to an active object (or when its object first becomes active);
//               inside Instantiate, after the whole template is built
//   OnEnable    after Awake, and whenever the component or its object becomes enabled/active again
//   Start       once, before the component's first FixedUpdate or Update
//   FixedUpdate once per physics step (0.02 s of game time), then trigger and collision events for that step
//   Update      once per frame
//   (timed sequences and tweens run here)
//   LateUpdate  once per frame, after every Update
//   OnDisable   when the component or its object is disabled, and before OnDestroy
//   OnDestroy   at the end of the frame in which Destroy was called
// Inactive objects and disabled components receive no per-frame or per-step calls.
#pragma once

#include <memory>

#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Timed sequences owned by this component's object: stopped when the object is destroyed or deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // Engine calls; override what the behaviour needs.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    // Solid contact begun or ended with another collider (at least one side a moving rigid body).
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableDelivered = false;  // OnEnable called and no OnDisable since
    bool m_destroyDelivered = false;
    size_t m_slot = 0;  // index in the world's component list
};

}  // namespace engine

// GetComponent's body needs the complete GameObject.
#include "platform/scene/GameObject.h"
