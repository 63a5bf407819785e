/*
 * Hands the rig a speed callback that holds a checked reference, so it returns a default
 * RaceCameraSpeed once the racer no longer resolves.
 */
#include "racer/RaceCamera.h"

#include "racer/AvatarScript.h"
#include "stage/camera/GameCameraFollow.h"

namespace RaceCamera {

void Follow(GameCameraFollow& rig, AvatarScript& racer) {
    engine::Ref<AvatarScript> followed(&racer);
    rig.SetPlayer(&racer.gameObject(), racer.cameraLookAt.get(), [followed] {
        return followed ? RaceCameraSpeed{followed->_speed_f(), followed->moveSpeedLimit().y} : RaceCameraSpeed{};
    });
    rig.UpdatePosition();
}

}  // namespace RaceCamera
