/*
 * Fades run as a coroutine that holds the group through a Ref and tests it again after each
 * suspension, while the remaps are plain arithmetic.
 */
#include "core/util/Extension.h"

#include <algorithm>

#include "platform/time/Time.h"
#include "platform/ui/CanvasGroup.h"

namespace {

engine::Routine Fade(engine::Ref<engine::CanvasGroup> cg, float end, float duration, float delay) {
    if (cg) {
        // Input switches before the delay, so a group fading out stops taking clicks at once.
        if (end == 0.0f) cg->blocksRaycasts = false;
        if (end == 1.0f) cg->blocksRaycasts = true;
    }
    if (delay > 0.0f) co_await engine::WaitForSeconds(delay);
    float t = 0.0f;
    // Read after the delay, so the fade starts from the opacity at that moment.
    const float start = cg ? cg->alpha : end;
    while (t < duration && cg) {
        t += engine::Time::deltaTime();
        cg->alpha = start + (end - start) * std::min(1.0f, t / duration);
        co_await engine::NextFrame();
    }
    // Lands exactly on end, also when a zero duration skips the loop.
    if (cg) cg->alpha = end;
}

}  // namespace

engine::Routine Extension::IAlpha(engine::CanvasGroup* cg, float end, float duration, float delay) {
    return Fade(engine::Ref<engine::CanvasGroup>(cg), end, duration, delay);
}

float Extension::Remap(float x, float x0, float x1, float y0, float y1) {
    // Dividing by an empty range would hand NaN or infinity to whatever is being positioned or faded.
    if (x1 == x0) return y0;
    return (x - x0) / (x1 - x0) * (y1 - y0) + y0;
}

float Extension::RemapClamp(float x, float x0, float x1, float y0, float y1) {
    // std::clamp needs its lower bound first, so a falling range such as 1 to 0 is sorted.
    return std::clamp(Remap(x, x0, x1, y0, y1), std::min(y0, y1), std::max(y0, y1));
}
