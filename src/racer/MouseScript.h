// The single touch tracker of the race scene: each frame it turns the press into a status (down, held,
// dragged, up) and casts the pointer into the scene to keep the press, current and release points in its
// own frame. As the finger's driver it turns this frame's status and the pointer-over-UI test into the
// player's control record.
#pragma once

#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "racer/RacerControl.h"
#include "racer/RacerTypes.h"

namespace engine {
class Camera;
}

class MouseScript : public engine::Component, public IRacerDriver {
public:
    // Two local points closer than this count as the same point.
    static constexpr float kSamePointDistance = 0.00001f;

    engine::Ref<engine::Camera> cam;
    engine::LayerMask hitMask = engine::Physics::kDefaultRaycastLayers;
    // The key that acts as the press; None means the primary mouse button, which touches arrive as.
    engine::KeyCode key = engine::KeyCode::None;
    KeyStatus keyStatus = KeyStatus::NONE;
    engine::Vector3 localMouseDownPos{0.0f};
    engine::Vector3 localMousePos{0.0f};
    engine::Vector3 localMouseUpPos{0.0f};
    float dist = 0.0f;
    engine::Vector3 dir{0.0f};
    engine::Vector3 mouseDelta{0.0f};
    engine::Ray ray;
    engine::RaycastHit hit;
    // Never written: held presses compare against it, so they read as dragged on practically every frame,
    // which the player's input relies on to start a gallop from a press it did not see begin.
    engine::Vector3 localPrevMousePos{0.0f};
    engine::Vector3 prevMousePos{0.0f};

    // The tracker of the running race scene; null when there is none.
    static MouseScript* Instance();

    const engine::Vector3& LocalMouseDownPos_() const { return localMouseDownPos; }
    const engine::Vector3& LocalMousePos_() const { return localMousePos; }
    const engine::Vector3& LocalMouseUpPos_() const { return localMouseUpPos; }
    float Dist_() const { return dist; }
    const engine::Vector3& Dir_() const { return dir; }
    const engine::Vector3& MouseDelta_() const { return mouseDelta; }
    engine::Vector3 MouseDrag_() const { return dir * dist; }
    float Horizontal() const { return dir.x; }
    float Vertical() const { return dir.y; }

    static bool Raycast(const engine::Ray& ray, engine::RaycastHit& hit, float maxDistance, int layerMask);
    static bool Raycast(const engine::Vector3& origin, const engine::Vector3& direction, engine::RaycastHit& hit,
                        float maxDistance, int layerMask);

    // This frame's press as the racer's control record. A still finger (HOLD, which only a press on the
    // tracker's own origin reads as) neither starts nor ends a gallop, as the status never did.
    RacerControl Drive(const AvatarScript& racer) override;

    // One frame of tracking. The engine runs it in the input phase, before any per-frame update, so every
    // reader sees this frame's press.
    void Track();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool KeyDown() const;
    bool KeyHeld() const;
    bool KeyUp() const;
    // Casts through the pointer; the hit point in this tracker's frame (the zero point's on a miss).
    engine::Vector3 CastLocal();

    int m_systemId = 0;
};
