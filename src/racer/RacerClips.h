// The poses of the racer controller's states, keyed on the rig's bones: idle, the gallop, braking, the
// jump, the upgrade show-offs, win and lose, the falls and the stumble. The horse's legs are placed by
// solving each leg for where its sole should stand, so planted hooves stay on the ground whatever the
// body does above them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "racer/RacerRig.h"

namespace RacerClips {

// The gallop's footfalls: where in the run cycle (normalised) each hoof lands, in RacerRig::LegAt order,
// and the share of the cycle it stays down. Hind left, hind right, fore right, fore left, then the
// suspension with no hoof down.
float FootfallPhase(int leg);
inline constexpr float kStanceShare = 0.11f;
// How far (metres) a planted sole travels back under the body during its stance, fore and hind alike, and
// so the ground one gallop cycle covers when the soles do not slide: the run state's cycle follows the
// ground speed at one cycle per stride.
inline constexpr float kStanceSweep = 0.63f;
inline constexpr float kStrideLength = kStanceSweep / kStanceShare;

// The clip a body shows in a state of the racer controller, by the state's name; null for a state that
// holds the rest pose. Each call builds the clip afresh.
engine::AnimationClipPtr ForState(RacerRig::Body body, std::string_view state);
// The states ForState has clips for.
const std::vector<std::string>& States();

}  // namespace RacerClips
