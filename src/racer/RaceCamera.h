// The race camera on a racer: the rig follows the racer's scene object, aims at its camera point when
// reset, and reads its speeds to widen the view; then snaps onto it.
#pragma once

class AvatarScript;
class GameCameraFollow;

namespace RaceCamera {

void Follow(GameCameraFollow& rig, AvatarScript& racer);

}  // namespace RaceCamera
