/*
 * Forwards a component's enable switch and coroutine calls to the world of its game object. The
 * methods rely on m_gameObject, which GameObject::Attach sets, so a component's constructor must
 * not call them.
 */
#include "platform/scene/Component.h"

#include "platform/scene/World.h"

namespace engine {

Transform& Component::transform() const { return m_gameObject->transform(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    // Changed before the world is told, so its handler sees the new value.
    m_enabled = enabled;
    m_gameObject->world().OnComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return m_enabled && m_gameObject->activeInHierarchy(); }

RoutineHandle Component::StartCoroutine(Routine routine) {
    // Like the engine: an inactive object cannot run timed sequences.
    if (!m_gameObject->activeInHierarchy() || IsDestroyRequested()) return {};
    return m_gameObject->world().routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(const RoutineHandle& handle) {
    // Empty handles and those of routines owned by another component are ignored.
    if (handle.state() && handle.state()->owner == this) m_gameObject->world().routines().Stop(handle.state());
}

void Component::StopAllCoroutines() { m_gameObject->world().routines().StopAllOwnedBy(this); }

}  // namespace engine
