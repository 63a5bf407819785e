// A timed sequence that waits a number of frames, then runs an action.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/routine/Routine.h"

class DorraWait {
public:
    // Waits for the end of the frame frameCount times, then runs `action` if given; 0 or less runs it at once.
    static engine::Routine WaitForFrame(int32_t frameCount, std::function<void()> action = {});
};
