// Registers every stage template under its resource path: track splines with their edge colliders, the
// stage markers of each track family, environments, the park slot and the obstacle groups.
#pragma once

#include <string>
#include <vector>

namespace engine {
class ResourceStore;
}

namespace StageTemplates {

// Half the track's width: the edge colliders stand here on both sides of the centre line.
inline constexpr float kTrackHalfWidth = 6.5f;
inline constexpr const char* kParkItemPath = "StagePoint/ParkItem";
// Tag of the park area's box, for anyone that needs to find it by tag.
inline constexpr const char* kParkAreaTag = "ParkArea";
// Scenery (rails, trees, stands) lives on its own physics layer.
inline constexpr int kSceneryLayer = 8;
inline constexpr const char* kSceneryLayerName = "ENV";

// The jump window of an obstacle row, in track units before the box's centre: the player's marker opens
// it (kPlayerJumpOpens) and the box closes it (kBoxDepth / 2 before the centre); rivals decide at
// kAIJumpAt.
inline constexpr float kPlayerJumpOpens = 10.0f;
inline constexpr float kPlayerJumpCloses = 2.0f;
inline constexpr float kAIJumpAt = 5.0f;
inline constexpr float kBoxDepth = 1.0f;
// A fence's fall zone, right behind it and low enough for a jumping racer to pass over.
inline constexpr float kFallZoneDepth = 2.0f;
inline constexpr float kFallZoneHeight = 0.8f;

void RegisterStagePrefabs(engine::ResourceStore& store);

// Every track family spline path the templates serve, reversed ones included.
std::vector<std::string> TrackSplinePaths();

}  // namespace StageTemplates
