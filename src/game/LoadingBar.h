// The loading bar shared by the start scene and the "loading" scene: a shown value that follows the race
// scene's background load at a capped speed, drawn as the horizontal fill of an image.
#pragma once

#include "platform/scene/Object.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Image.h"

namespace loadingbar {

// The engine reports 0..0.9 while activation is held back and 0.9 once the scene is ready.
inline constexpr float kReadyProgress = 0.9f;

inline float TargetFill(const engine::AsyncOperation& op) { return op.progress() / kReadyProgress; }

// One frame of the bar: moves `shown` towards the load's fill by at most `topSpeed` x frame time and draws
// it. True when the bar is full.
bool Advance(const engine::AsyncOperation& op, float& shown, float topSpeed, const engine::Ref<engine::Image>& bar);

void SetFill(const engine::Ref<engine::Image>& bar, float fill);

// A full-screen loading picture under a new canvas: background, bar frame and the filled bar (returned).
engine::Image* BuildLoadingScreen(engine::GameObject* root, const char* caption);

}  // namespace loadingbar
