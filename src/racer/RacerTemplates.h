// The racer templates under their resource paths ("avatar_old/player", "avatar/boy", ...): a horse and
// jockey rigged on their bones (RacerRig) with the movement controller, the trigger collider, the hoof
// points, the speed and jump curves, the animator controllers of both bodies, and the skinned body parts
// the looks are put on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Animator.h"
#include "racer/RacerRig.h"

namespace engine {
class ResourceStore;
}

namespace RacerTemplates {

inline constexpr const char* kOldPlayerPath = "avatar_old/player";
inline constexpr const char* kOldBotPath = "avatar_old/bot";
inline constexpr const char* kPlayerPath = "avatar/player";
inline constexpr const char* kBoyPath = "avatar/boy";
inline constexpr const char* kGirl1Path = "avatar/girl_rival_001";
inline constexpr const char* kGirl2Path = "avatar/girl_rival_002";
inline constexpr const char* kGirl3Path = "avatar/girl_rival_003";

// The racer's trigger collider: the horse's barrel, not its legs, so a jump lifts it clear of a box.
inline constexpr float kBodyWidth = 0.9f;
inline constexpr float kBodyLength = 2.2f;
inline constexpr float kBodyBottom = 0.6f;
inline constexpr float kBodyTop = 1.6f;
// Track length between the spawn point and the start line.
inline constexpr float kReadyDistance = 1.5f;
inline constexpr float kJumpHeight = 1.6f;
// The jump animation's length in seconds; 1 makes the height curve span the jump exactly.
inline constexpr float kJumpStateLength = 1.0f;

std::vector<std::string> Paths();
void RegisterRacerPrefabs(engine::ResourceStore& store);

// The controller a body runs: both bodies share its parameters, states and layers (the jump state on layer
// 0, result, fall and stumble layers) and each poses its own bones with its own clips. Made once per engine.
std::shared_ptr<const engine::AnimatorController> RacerAnimatorController(RacerRig::Body body = RacerRig::Body::Horse);

// The tuning curves every template carries.
engine::AnimationCurve AccelCurve();   // A: acceleration factor over the normalised speed
engine::AnimationCurve BrakeCurve();   // B: slowdown factor over the normalised speed
engine::AnimationCurve SpeedCurve();   // C: share of the speed that carries the horse and drives its legs
engine::AnimationCurve JumpCurve();    // height over the jump, 0..1

}  // namespace RacerTemplates
