// Easing curves for tweens: each maps normalised time t in [0, 1] to progress, 0 at the start and 1 at the end.
#pragma once

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InElastic,
    OutElastic,
    InOutElastic,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutElastic) + 1;

// Progress at t; t is clamped to [0, 1], and the ends are exactly 0 and 1 so a tween lands on its values.
// Back and elastic curves leave [0, 1] in between.
float EaseValue(Ease ease, float t);

// "OutBack" and so on, for logs and test names; "Unknown" for a value outside the enum.
const char* EaseName(Ease ease);

}  // namespace engine
