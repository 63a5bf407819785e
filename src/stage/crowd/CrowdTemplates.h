// Spectator templates and the stands they fill, for the environment templates to place along a track.
#pragma once

namespace engine {
class GameObject;
class ResourceStore;
}  // namespace engine

namespace CrowdTemplates {

inline constexpr const char* kAudienceItemPath = "Crowd/AudienceItem";
// Seconds of one bob of an audience figure; the hair shares it so both move together.
inline constexpr float kAudienceLoopSeconds = 1.1f;
// Height of one tier of a stand.
inline constexpr float kTierRise = 0.45f;

void RegisterCrowdPrefabs(engine::ResourceStore& store);

// A tiered stand under `parent`: `rows` tiers rising away along local +z, `columns` figures per tier
// along local +x, `spacing` apart; the spectators face local -z. Registers the figure template in the
// current engine's store when it is missing. Returns the stand's root (null when rows or columns < 1).
engine::GameObject* BuildStand(engine::GameObject& parent, int rows, int columns, float spacing);

}  // namespace CrowdTemplates
