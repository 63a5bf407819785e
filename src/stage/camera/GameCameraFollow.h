// The race camera rig: trails the player's racer, eases towards its pose each frame, and widens the view
// as the horse speeds up. Its views are tuned on a 9:16 screen; a narrower screen keeps that screen's
// width of the world in the picture (and shows more above and below) instead of cutting the outer lanes.
#pragma once

#include <functional>

#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

// What the rig reads of the racer's speed model: its current speed and its top speed, in speed units.
struct RaceCameraSpeed {
    float speed = 0.0f;
    float topSpeed = 0.0f;
};

class GameCameraFollow : public engine::Component {
public:
    static constexpr float kBaseFieldOfView = 72.0f;
    // The screen shape the views are tuned on, width over height.
    static constexpr float kTunedAspect = 9.0f / 16.0f;
    // How much the race scene's rig widens at top speed. A new rig's 40 degrees take a portrait view to 112
    // degrees high, where the horses shrink to specks; 20 keeps the rush without losing them.
    static constexpr float kRaceSceneCameraField = 20.0f;

    // The racer's scene object; the stage layer sees only its transform, the racer layer sits above it.
    engine::Ref<engine::GameObject> player;
    // Reads the followed racer's speeds; empty reads as standing still.
    std::function<RaceCameraSpeed()> playerSpeed;
    engine::Ref<engine::Camera> m_Camera;
    engine::Ref<engine::GameObject> lookAt;
    float smoothTime = 0.5f;
    float CameraField = 40.0f;
    engine::Ref<engine::GameObject> pos1;
    engine::Ref<engine::GameObject> pos2;
    static inline bool selectPos1 = true;

    // Builds the race scene's rig with its camera and the two mountings under `parent`, the camera on
    // `pos1`, its background in the scene's fog colour so the sky meets the fogged distance without a seam.
    static GameCameraFollow* Create(engine::Transform* parent = nullptr);

    // Follows `racer` from now on, aiming at `aimPoint` when the rig is reset.
    void SetPlayer(engine::GameObject* racer, engine::GameObject* aimPoint, std::function<RaceCameraSpeed()> speed);

    // Snaps the rig onto the player, aims the camera and narrows the view back to its base.
    void UpdatePosition();
    void ChangeCamera();

    // The view the rig eases towards at this speed, on the tuned 9:16 screen (vertical degrees).
    float TargetFieldOfView(const RaceCameraSpeed& s) const;
    // The vertical view that shows on a screen of `aspect` (width over height) what `tunedFieldOfView`
    // shows across a 9:16 screen; wider screens keep the tuned view.
    static float FieldOfViewForAspect(float tunedFieldOfView, float aspect);
    // The eased view on the tuned screen; the camera gets it fitted to its own screen.
    float tunedFieldOfView() const { return m_TunedFieldOfView; }

    void LateUpdate() override;

private:
    void ApplyFieldOfView();

    float m_TunedFieldOfView = kBaseFieldOfView;
};
