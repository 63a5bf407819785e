// The park area's celebration over the winning slot: a fountain of sparks, bursts high above the slot
// and streamers drifting down across it.
#pragma once

#include <vector>

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

namespace StageEffects {

// Name of the holder the celebration is built into, below the park area's effect root.
inline constexpr const char* kCelebrationName = "Celebration";
// Height above the slot from which the streamers fall.
inline constexpr float kStreamerHeight = 5.5f;

// Builds the celebration below `parent` (x across the track, y up) and returns its systems, to be played
// together. Nothing plays until asked.
std::vector<engine::ParticleSystem*> BuildParkCelebration(engine::Transform& parent);

}  // namespace StageEffects
