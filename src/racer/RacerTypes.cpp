/*
 * Gives the constant text of a horse mode, or "?" for another value.
 */
#include "racer/RacerTypes.h"

const char* HorseModeName(HorseMode mode) {
    switch (mode) {
        case HorseMode::BREAK: return "BREAK";
        case HorseMode::IDLE: return "IDLE";
        case HorseMode::ACCEL: return "ACCEL";
    }
    return "?";
}
