// Keeps a UI element over a point of the 3D world (a name tag over a racer), or at its own place when there
// is nothing to follow.
#pragma once

#include <functional>

#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

class UIFollowTarget : public engine::Component {
public:
    // The followed object (its transform's world position); empty: stay at `defaultLocalPos`.
    engine::Ref<engine::GameObject> follow;
    engine::Vector3 offset{0.0f};
    // Falls back to the scene's main camera while empty.
    engine::Ref<engine::Camera> gameCam;
    engine::Vector3 defaultLocalPos{0.0f};

    void SetFollow(engine::Transform* target) { follow = target ? &target->gameObject() : nullptr; }

    // Where the race camera comes from: the race controller sets this for its scene (the layer that owns it
    // sits above this one). Kept per engine.
    static void SetRaceCameraSource(std::function<engine::Camera*()> source);

    void Start() override;
    void Update() override;
};
