/*
 * Suspends once per counted frame, so the action runs after the last wait.
 */
#include "core/util/DorraWait.h"

engine::Routine DorraWait::WaitForFrame(int32_t frameCount, std::function<void()> action) {
    for (int32_t i = 0; i < frameCount; ++i) co_await engine::WaitForEndOfFrame();
    if (action) action();
}
