// The game's three scenes in build order: the start scene (opened first), the race scene at position 1,
// and "loading", through which every race returns to a fresh race scene.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/SceneManager.h"

inline constexpr int kStartSceneIndex = 0;
inline constexpr int kRaceSceneIndex = 1;
inline constexpr const char* kStartSceneName = "start";
inline constexpr const char* kRaceSceneName = "race";
inline constexpr const char* kLoadingSceneName = "loading";

// Top bar speeds in fill units per second. The start bar waits 0.2 s and then fills in the first frame in
// which the race scene is loaded (any frame of a millisecond or more), so the race is playable as soon as it
// is ready rather than when a slow bar says so; the "loading" bar needs at least 1 / 3 s, so a return to the
// race takes about 0.35 s when the files are read at once.
inline constexpr float kStartBarSpeed = 1000.0f;
inline constexpr float kLoadingBarSpeed = 3.0f;

// Sets the build list of the engine's scenes (start, race, "loading").
void RegisterGameScenes(engine::SceneSystem& scenes);
