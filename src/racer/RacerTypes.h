// The racer's enumerations shared by its movement controller, input and entity.
#pragma once

#include <cstdint>

// The racer's phase in the race.
enum class HorseMode : int32_t {
    BREAK = -1,  // past the brake line: it can only slow down from now on
    IDLE = 0,    // before the start
    ACCEL = 1,   // racing towards the brake line
};

enum class AvatarType : int32_t { PLAYER = 0, AI = 1 };

// The touch tracker's status for the current frame.
enum class KeyStatus : int32_t {
    NONE = 0,
    DOWN = 1,  // the press began this frame
    HOLD = 2,  // held, and the local hit point equals the stored previous local point
    DRAG = 3,  // held otherwise
    UP = 4,    // the press ended this frame
};

const char* HorseModeName(HorseMode mode);
