// Spectator templates and the stands they fill, for the environment templates to place along a track.
#pragma once

namespace engine {
class GameObject;
class ResourceStore;
}  // namespace engine

namespace CrowdTemplates {

inline constexpr const char* kAudienceItemPath = "Crowd/AudienceItem";
// One animated person, standing, facing its local +z.
inline constexpr const char* kPersonPath = "Crowd/Person";
// Seconds of one bob of an audience figure; the hair shares it so both move together.
inline constexpr float kAudienceLoopSeconds = 1.1f;
// Height of one tier of a stand.
inline constexpr float kTierRise = 0.45f;
// A stand seats animated people in its front rows, at most this many of them; the seats behind take the
// cheap figures whose bob their material plays.
inline constexpr int kPeopleRows = 2;
inline constexpr int kMaxPeoplePerStand = 56;

void RegisterCrowdPrefabs(engine::ResourceStore& store);

// A tiered stand under `parent`: `rows` tiers rising away along local +z, `columns` seats per tier along
// local +x, `spacing` apart; the spectators face local -z. Seat (i, r) is at (i x spacing, (r + 1) x rise,
// r x spacing). The front rows hold people run by one CrowdManager on the stand's root, which now and then
// makes them clap or cheer and pauses them while no camera sees the stand; the rows behind hold audience
// figures. Registers the templates in the current
// engine's store when they are missing. Returns the stand's root (null when rows or columns < 1).
engine::GameObject* BuildStand(engine::GameObject& parent, int rows, int columns, float spacing);

}  // namespace CrowdTemplates
