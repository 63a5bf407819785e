// The touch tutorial's guides as the racers see them: the tips a racer brings up or lets go at its
// teaching moments, what the guides are waiting for, and the guide time factor that scales the racers'
// movement step. The guides themselves are a screen; they register here, so the racers never reach up.
#pragma once

class IRaceGuides {
public:
    virtual ~IRaceGuides() = default;
    // Hold to gallop (the racer is not holding), and its end once it holds.
    virtual void PlayAccel() = 0;
    virtual void StopAccel() = 0;
    // Release to stop (past the guide point), and its end once braking has begun.
    virtual void PlayBreak() = 0;
    virtual void StopBreak() = 0;
    // The brake line is behind: no more "hold to move" reminder.
    virtual void SetTipMoveDisable() = 0;
    // Release to jump (at the guide marker), and its end when the jump starts.
    virtual void PlayJumpUp() = 0;
    virtual void StopJumpUp() = 0;
    // Hold again after the guided jump, and its end on the next press.
    virtual void PlayJumpAccel() = 0;
    virtual void StopJumpAccel() = 0;

    // What the guides wait for.
    virtual bool InAccel() const = 0;           // a hold
    virtual bool InBreak() const = 0;           // a release
    virtual bool InGuideJumpUp() const = 0;     // the guided jump has begun (a release jumps)
    virtual bool InGuideJumpAccel() const = 0;  // the hold-again prompt has come up
};

namespace RaceGuides {

// Movement step factor: 1 in normal play, lower while a tip holds the race still.
float TimeFactor();
void SetTimeFactor(float factor);

// The running race's guides; null when none are up (a racer then shows no tips).
IRaceGuides* Current();
// Registering sets the factor back to 1: guides left with the race stopped must not freeze the next one.
void Register(IRaceGuides* guides);
// Only the registered guides are taken off; the factor goes back to 1 with them.
void Unregister(const IRaceGuides* guides);

}  // namespace RaceGuides
