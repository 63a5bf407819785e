/*
 * Keeps a scene object's active state and components, and reports changes to its world. An object
 * counts as active when it and all its ancestors have their own flag set, so the world is told
 * just when that combined state changes. The free functions and static lookups go through the
 * current engine.
 */
#include "platform/scene/GameObject.h"

#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : m_world(&world), m_transform(*this) {
    m_name = std::move(name);
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Engine::Current().world().CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) { return Engine::Current().world().Find(name); }

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &m_transform; t; t = t->parent())
        if (!t->gameObject().m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == m_activeSelf) return;
    // Under an inactive parent the combined state stays false either way, so just the own flag
    // changes.
    bool parentActive = !m_transform.parent() || m_transform.parent()->gameObject().activeInHierarchy();
    if (!active) {
        // Told before the flag is cleared, so the object still counts as active during the call;
        // activation sets the flag first for the same reason.
        if (parentActive) m_world->OnDeactivated(*this);
        m_activeSelf = false;
    } else {
        m_activeSelf = true;
        if (parentActive) m_world->OnActivated(*this);
    }
}

Scene* GameObject::scene() const { return m_world->GetScene(m_world->SceneOf(*this)); }

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The owner must be set before the world is told below, as that can lead to Awake, which may
    // use the game object.
    c.m_gameObject = this;
    c.SetName(m_name);
    m_components.push_back(std::move(component));
    m_world->OnComponentAttached(c);
}

void GameObject::OnParentChanged(bool wasActiveInHierarchy) {
    // A reparented root joins its new parent's scene; activation follows the new parent's state.
    bool nowActive = activeInHierarchy();
    // The caller passes the earlier state because the old parent can no longer be asked. Moving
    // from an active parent to an inactive one gives true then false, which deactivates.
    if (wasActiveInHierarchy == nowActive || !m_activeSelf) return;
    if (nowActive) {
        m_world->OnActivated(*this);
    } else {
        m_world->OnDeactivated(*this);
    }
}

void Destroy(Object* object, float delay) {
    if (!object) return;
    Engine& e = Engine::Current();
    if (delay > 0.0f) {
        // A delay of 2 at time 10 is due at 12; zero or a negative delay takes the undelayed
        // request below.
        e.world().RequestDestroy(object, e.time().time + delay);
    } else {
        e.world().RequestDestroy(object);
    }
}

void DontDestroyOnLoad(GameObject* object) {
    if (object) object->world().MakePersistent(object);
}

}  // namespace engine
