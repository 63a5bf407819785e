/*
 * Each handler walks the entries in list order and raises its event on every subscribed one whose
 * layer equals the other object's layer, so two entries with the same layer both fire. Listeners
 * must not add or remove entries while being called, because the loop runs over the live vector.
 */
#include "racer/ColliderScript.h"

#include "platform/scene/GameObject.h"

void ColliderScript::OnCollisionEnter(const engine::Collision& collision) {
    for (EventWithLayer& e : events)
        if (e.layer == collision.gameObject().layer() && e.collisionEnter.HasSubscribers()) e.collisionEnter.Raise(collision);
}

void ColliderScript::OnCollisionExit(const engine::Collision& collision) {
    for (EventWithLayer& e : events)
        if (e.layer == collision.gameObject().layer() && e.collisionExit.HasSubscribers()) e.collisionExit.Raise(collision);
}

void ColliderScript::OnTriggerEnter(engine::Collider& other) {
    for (EventWithLayer& e : events)
        if (e.layer == other.gameObject().layer() && e.triggerEnter.HasSubscribers()) e.triggerEnter.Raise(other);
}

void ColliderScript::OnTriggerExit(engine::Collider& other) {
    for (EventWithLayer& e : events)
        if (e.layer == other.gameObject().layer() && e.triggerExit.HasSubscribers()) e.triggerExit.Raise(other);
}
