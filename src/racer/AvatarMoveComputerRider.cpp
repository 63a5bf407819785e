// The computer rider of AvatarMoveBase: a stop point drawn before the race (redrawn in the finish area at
// the brake line for rivals that aim there), braking in time to stop on it, and jumps with a small chance
// of hesitating.
#include <cmath>

#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/SplineComponent.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextFormat.h"
#include "racer/AvatarMoveBase.h"
#include "racer/RaceState.h"
#include "racer/RacerLog.h"
#include "stage/StageItemControl.h"

float AvatarMoveBase::DrawStopPos(bool winEnable) const {
    StageItemControl* stage = CurrentStage();
    // Without a stage there is nothing to draw from, so the earlier stop point stands.
    if (!stage) return m_StopPos;
    if (winEnable) {
        float a = stage->FinishAreaSize() * kStopAreaShare;
        float centre = stage->finishAreaDistance();
        // The result is a length on the spline, start distance included, unlike m_MoveDistance.
        // With a finish area size of 10 and a centre at 200, the draw falls between 192 and 208
        // past the start.
        return stage->startDistance() + engine::Random::Range(centre - a, centre + a);
    }
    return stage->startDistance() + engine::Random::Range(stage->BreakLineDistance() + kStopAfterBrakeLine,
                                                          stage->FinishLineDistance() - kStopBeforeFinishLine);
}

void AvatarMoveBase::PlaceStopMarker(const std::string& prefix, float trackLength) {
    // The marker only shows the plan in the scene; braking is decided from m_StopPos.
    engine::GameObject* marker = engine::GameObject::Create(prefix + Name());
    StageItemControl* stage = CurrentStage();
    if (!stage || !stage->trackSpline) return;
    engine::Spline& spline = *stage->trackSpline;
    marker->transform().SetPosition(spline.Interpolate(spline.DistanceToTF(trackLength, engine::Spline::Wrap::Loop)));
}

void AvatarMoveBase::SetBreakingDistance(bool winEnable) {
    m_WinEnable = winEnable;
    m_StopPos = DrawStopPos(winEnable);
    PlaceStopMarker("stop ", m_StopPos);
    // Summed from the current top speed and brake step, so the profile must have been applied
    // before this call.
    m_BreakingDistance = GetBreakDistance(moveSpeedLimit.y);
    RacerLog::Event(gameObject(), IsPlayer(), "racer_stop_plan", "plans its stop",
                    {{"winEnable", winEnable}, {"stopPos", m_StopPos}, {"breakingDistance", m_BreakingDistance}});
}

float AvatarMoveBase::GetBreakDistance(float maxSpeed) {
    // With no brake step (guide factor 0 when the profile was applied) the sum would never end.
    if (!(m_BreakAccelValue > 0.0f)) {
        engine::Log::Warning(Name() + ": no brake step to sum a braking distance from; taking 0");
        return 0.0f;
    }
    float v = moveSpeedStep * maxSpeed;
    float sum = 0.0f;
    float dt = deltaTime();
    // Follows the track speed down one brake step at a time, as SpeedBrake does. From 60 with a
    // brake step of about 1.6 at guide factor 1, the sum is about 46, slightly above the 45 the
    // step was derived from, because each step travels at its starting speed.
    while (v > kBreakDistanceEndSpeed) {
        sum += v * dt;
        v -= m_BreakAccelValue;
    }
    engine::Log::Info(engine::Format("{0} - moveDistance = {1} - 加速度a = {2}", Name(), sum, m_BreakAccelValue));
    return sum;
}

void AvatarMoveBase::UpdateAIStopPos() {
    // Rivals that do not aim for the finish area keep their first stop point. The braking distance
    // is not recomputed for the others either, as it does not depend on where they stop.
    if (!m_WinEnable) return;
    m_StopPos = DrawStopPos(true);
    PlaceStopMarker("stop2 ", m_StopPos);
    RacerLog::Event(gameObject(), IsPlayer(), "racer_stop_plan", "redraws its stop in the finish area",
                    {{"winEnable", true}, {"stopPos", m_StopPos}, {"breakingDistance", m_BreakingDistance}});
}

engine::Routine AvatarMoveBase::RidingSequence() {
    horseMode = HorseMode::ACCEL;
    RacerLog::Event(gameObject(), false, "racer_start", "off");
    // The condition reads m_StopPos anew at each check, so a stop point redrawn during the wait
    // counts at once. Being near the stop point is not enough: the mode must also have become
    // BREAK.
    co_await engine::WaitUntil([this] {
        StageItemControl* stage = CurrentStage();
        if (!stage || horseMode != HorseMode::BREAK) return false;
        // The start distance turns the travel into a spline length comparable with m_StopPos. With
        // start 20, stop 200 and a braking distance of 46, a travel of 130 leaves 50 and waits,
        // while 150 leaves 30 and brakes.
        return std::fabs(m_MoveDistance + stage->startDistance() - m_StopPos) < m_BreakingDistance;
    });
    BeginBraking();
}

void AvatarMoveBase::PlayAIJump() {
    // A marker met in mid-air is passed over without a draw or a log entry.
    if (m_InJump) return;
    const char* decision = "jump";
    // The second draw is made only after the first one fails, so about 85 % jump at once, 7.5 %
    // jump late and 7.5 % do not jump.
    if (engine::Random::value() >= kAIHesitateChance) {
        PlayJump();
    } else if (engine::Random::value() > 0.5f) {
        decision = "late";
        // The racer may be gone when the delay ends, so the reference is tested before the jump.
        engine::Ref<AvatarMoveBase> self(this);
        engine::Tweens::DelayedCall(&gameObject(), kAILateJumpSeconds, [self] {
            if (AvatarMoveBase* m = self.get()) m->PlayJump();
        });
    } else {
        decision = "none";
    }
    RacerLog::Event(gameObject(), false, "racer_ai_jump", "at its jump marker", {{"decision", decision}, {"distance", m_MoveDistance}});
}
