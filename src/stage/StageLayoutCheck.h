// Lays out every stage of the catalogue headless and refuses one that cannot be raced: a missing template,
// a brake line before the start, a park area longer than the straight it sits on, a trigger volume off
// the track.
#pragma once

#include <string>

#include "data/AssetProblem.h"

class StageConfigFile;

namespace StageLayoutCheck {

// How far the track may bend away from the straight strip of park slots before a slot hangs off it.
inline constexpr float kParkStraightTolerance = 0.75f;
// Obstacle rows need this much track after the start line to reach speed, and must end this far before
// the brake line so a jump never runs into braking.
inline constexpr float kObstacleRunUp = 20.0f;
inline constexpr float kObstacleBrakeMargin = 10.0f;

// Checks stage `index` (1-based) of the catalogue in a fresh headless engine reading `assetRoot`.
AssetCheck CheckStage(const std::string& assetRoot, const StageConfigFile& catalogue, int index);
// Every stage of the catalogue, first problem wins.
AssetCheck CheckAllStages(const std::string& assetRoot, const StageConfigFile& catalogue);

}  // namespace StageLayoutCheck
