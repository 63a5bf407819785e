// A relay for scene objects: passes this object's trigger and collision events on to listeners wired per
// physics layer of the other object.
#pragma once

#include <cstdint>
#include <vector>

#include "data/GameEvent.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"

struct EventWithLayer {
    int32_t layer = 0;
    GameEvent<const engine::Collision&> collisionEnter;
    GameEvent<const engine::Collision&> collisionExit;
    GameEvent<engine::Collider&> triggerEnter;
    GameEvent<engine::Collider&> triggerExit;
};

class ColliderScript : public engine::Component {
public:
    std::vector<EventWithLayer> events;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
