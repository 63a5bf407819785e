// A driver that rides the player's racer without a finger: `ideal` holds to the brake line and lets go at
// the point that stops the horse on the best park slot it can still reach, jumps in every jump window and
// presses again on landing; `human` does the same with a reaction-time error on each release; `hold` never
// lets go. All three follow the touch tutorial's tips (press for a hold tip, let go for a release tip).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "racer/RacerControl.h"

namespace engine {
class RandomSource;
}

class AvatarMoveBase;
class StageItemControl;

enum class AutopilotMode { Ideal, Human, Hold };

class RacerAutopilot : public IRacerDriver {
public:
    // Standard deviation of a human release's timing error, in seconds.
    static constexpr float kReactionSigma = 0.06f;
    // How long after a jump window opens the ideal rider lets go, in seconds of game time: early enough to
    // clear the box from anywhere in the window, late enough not to land in front of it.
    static constexpr float kJumpReleaseDelay = 0.05f;
    // The stop point's growth rate is measured over about this many seconds.
    static constexpr double kRateWindow = 0.1;

    // `random` draws the human's errors; not owned, it must outlive the autopilot (the other modes never
    // draw from it and may pass null).
    RacerAutopilot(AutopilotMode mode, engine::RandomSource* random);

    RacerControl Drive(const AvatarScript& racer) override;

    // Shifts every brake release by `seconds` on top of the mode's own error (positive: late), so a tool can
    // ask what a steady timing error costs. Jumps keep their own timing.
    void SetBrakeOffset(float seconds) { m_BrakeOffset = seconds; }

    // A release as it happened.
    struct Release {
        enum class Kind { Brake, Jump, Guide } kind;
        double time;        // game seconds
        float distance;     // the racer's covered track length
        float plannedStop;  // brakes: where the racer's centre will stop, in race distance
        float error;        // seconds the release was shifted from the ideal moment (human only)
    };
    const std::vector<Release>& releases() const { return m_Releases; }
    // The park slot the ideal release aims at, once chosen (race distance of its centre, and its rate).
    float targetDistance() const { return m_Target; }
    float targetRate() const { return m_TargetRate; }
    bool hasTarget() const { return m_HasTarget; }
    AutopilotMode mode() const { return m_Mode; }

    // One draw of a normal distribution with mean 0 and standard deviation 1 (Box-Muller on the raw 32-bit
    // output), the same on every compiler.
    static float StandardNormal(engine::RandomSource& random);
    // "ideal", "human" or "hold": the name the command line and reports use.
    static const char* ModeName(AutopilotMode mode);
    // Parses a ModeName; false for anything else.
    static bool ParseMode(const std::string& text, AutopilotMode& mode);

private:
    RacerControl Press(bool pressed);
    bool GuideWants(const AvatarScript& racer, const AvatarMoveBase& m, bool& pressed);
    bool BrakeNow(const AvatarMoveBase& m, const StageItemControl& stage);
    void ChooseTarget(const StageItemControl& stage, float earliestStop);
    float NextError();

    AutopilotMode m_Mode;
    engine::RandomSource* m_Random;
    bool m_Pressed = false;
    bool m_HasTarget = false;
    float m_Target = 0.0f;
    float m_TargetRate = 0.0f;
    // The predicted stop of the previous frame and how much it grew per frame, to release at the frame
    // nearest the target rather than the first one past it.
    float m_PrevStop = -1.0f;
    float m_StopGrowth = 0.0f;
    double m_RateTime = -1.0;
    float m_RateStop = 0.0f;
    float m_StopPerSecond = 0.0f;
    // When the ideal moment came, for a late release.
    double m_IdealAt = -1.0;
    // This release's timing error, drawn when the release is first considered.
    float m_Error = 0.0f;
    bool m_ErrorDrawn = false;
    float m_BrakeOffset = 0.0f;  // seconds
    double m_WindowOpenedAt = -1.0;
    std::vector<Release> m_Releases;
};
