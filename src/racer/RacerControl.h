// One racer's controls for one step, and whoever writes them. The finger, the autopilot and a replay all
// drive a racer through the same record, so the movement code cannot tell them apart.
#pragma once

class AvatarScript;

struct RacerControl {
    bool pressed = false;   // the press is held at this step
    bool released = false;  // the press ended at this step
    bool onUI = false;      // the press landed on a screen widget, not on the race
    // The press began at this step. Only the hold-again prompt after a guided jump asks for a fresh press;
    // everything else reads `pressed`, so a press begun before the racer looked still counts.
    bool down = false;
};

// Writes a racer's controls once per frame, before the racer reads them.
class IRacerDriver {
public:
    virtual ~IRacerDriver() = default;
    virtual RacerControl Drive(const AvatarScript& racer) = 0;
};
