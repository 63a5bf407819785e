#include "racer/RacerAutopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/time/Time.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceGuides.h"
#include "racer/RaceState.h"
#include "stage/StageItemControl.h"
#include "stage/StageParkArea.h"

namespace {

const char* KindName(RacerAutopilot::Release::Kind k) {
    switch (k) {
        case RacerAutopilot::Release::Kind::Brake: return "brake";
        case RacerAutopilot::Release::Kind::Jump: return "jump";
        case RacerAutopilot::Release::Kind::Guide: return "guide";
    }
    return "?";
}

}  // namespace

RacerAutopilot::RacerAutopilot(AutopilotMode mode, engine::RandomSource* random) : m_Mode(mode), m_Random(random) {}

const char* RacerAutopilot::ModeName(AutopilotMode mode) {
    switch (mode) {
        case AutopilotMode::Ideal: return "ideal";
        case AutopilotMode::Human: return "human";
        case AutopilotMode::Hold: return "hold";
    }
    return "?";
}

bool RacerAutopilot::ParseMode(const std::string& text, AutopilotMode& mode) {
    for (AutopilotMode m : {AutopilotMode::Ideal, AutopilotMode::Human, AutopilotMode::Hold}) {
        if (text == ModeName(m)) {
            mode = m;
            return true;
        }
    }
    return false;
}

float RacerAutopilot::StandardNormal(engine::RandomSource& random) {
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kScale = 1.0 / 4294967296.0;  // 2^-32
    // u1 in (0, 1] keeps the logarithm finite; u2 in [0, 1).
    double u1 = (static_cast<double>(random.NextU32()) + 1.0) * kScale;
    double u2 = static_cast<double>(random.NextU32()) * kScale;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2));
}

float RacerAutopilot::NextError() {
    if (m_Mode != AutopilotMode::Human || !m_Random) return 0.0f;
    return kReactionSigma * StandardNormal(*m_Random);
}

RacerControl RacerAutopilot::Press(bool pressed) {
    RacerControl c;
    c.pressed = pressed;
    c.down = pressed && !m_Pressed;
    c.released = !pressed && m_Pressed;
    m_Pressed = pressed;
    return c;
}

bool RacerAutopilot::GuideWants(const AvatarScript& racer, const AvatarMoveBase& m, bool& pressed) {
    IRaceGuides* guides = RaceGuides::Current();
    if (!guides) return false;
    auto note = [&] {
        if (m_Pressed) m_Releases.push_back({Release::Kind::Guide, engine::Time::time(), m.m_MoveDistance, 0.0f, 0.0f});
    };
    // The hold-again prompt is up from the landing until the press that ends the jump guide; its flag stays
    // set after that, the guided jump's does not.
    const bool holdAgain = guides->InGuideJumpAccel() && guides->InGuideJumpUp();
    if (guides->InAccel() || holdAgain) {
        // "Tap and Hold", "再次按住加速": the latter ends only on a fresh press, which Press gives.
        pressed = true;
        return true;
    }
    if (guides->InBreak()) {
        // "松开急停".
        note();
        pressed = false;
        return true;
    }
    if (guides->InGuideJumpUp() && !m.InJump() && racer.GuideEnable_Jump()) {
        // "松开手指跳跃": only a release while galloping jumps, so a finger that is up goes down first.
        if (!m.InHoldAccel()) {
            pressed = true;
        } else {
            note();
            pressed = false;
        }
        return true;
    }
    return false;
}

void RacerAutopilot::ChooseTarget(const StageItemControl& stage, float earliestStop) {
    m_HasTarget = true;
    m_Target = earliestStop;
    m_TargetRate = 0.0f;
    StageParkArea* park = stage.stagePoint ? stage.stagePoint->parkArea.get() : nullptr;
    if (!park) return;
    // Slots wholly beyond the earliest stop come first: aiming at the middle of one the horse can only just
    // reach would leave it on the edge. A slot it can only partly reach counts when none is wholly left.
    for (bool whole : {true, false}) {
        bool found = false;
        for (const auto& slot : park->m_ParkItems) {
            if (!slot) continue;
            // The area's origin is the finish line and its slots run back along the track (its -z).
            float z = park->transform().InverseTransformPoint(slot->transform().position()).z;
            float centre = stage.FinishLineDistance() + z;
            float nearEdge = whole ? centre - slot->Length() * 0.5f : centre;
            if (nearEdge < earliestStop) continue;
            // The best rate; between equals the nearer one, reached with less hold.
            if (!found || slot->rate > m_TargetRate || (slot->rate == m_TargetRate && centre < m_Target)) {
                found = true;
                m_Target = centre;
                m_TargetRate = slot->rate;
            }
        }
        if (found) return;
    }
}

bool RacerAutopilot::BrakeNow(const AvatarMoveBase& m, const StageItemControl& stage) {
    // Where the racer's centre comes to rest if it lets go now: braking starts at the next physics step
    // from the speed it has now.
    float stop = m.m_MoveDistance - m.readyDistance + m.BrakeTravel(m._speed_f);
    if (!m_HasTarget) ChooseTarget(stage, stop);
    const double now = engine::Time::time();
    if (m_PrevStop >= 0.0f && stop > m_PrevStop) m_StopGrowth = stop - m_PrevStop;
    m_PrevStop = stop;
    // The stop point's growth per second, over the last tenth of a second or so (frames run 0, 1 or 2
    // physics steps, so one frame's growth alone is a poor rate).
    if (m_RateTime < 0.0) {
        m_RateTime = now;
        m_RateStop = stop;
    } else if (now - m_RateTime >= kRateWindow) {
        m_StopPerSecond = (stop - m_RateStop) / static_cast<float>(now - m_RateTime);
        m_RateTime = now;
        m_RateStop = stop;
    }
    if (!m_ErrorDrawn) {
        m_Error = NextError() + m_BrakeOffset;
        m_ErrorDrawn = true;
    }
    // The frame whose stop lies nearest the target: the next frame's would be a growth further on.
    const bool idealNow = stop + m_StopGrowth * 0.5f >= m_Target;
    if (m_Error > 0.0f) {
        // Late: the ideal moment, then the reaction time counted on the game clock.
        if (idealNow && m_IdealAt < 0.0) m_IdealAt = now;
        if (m_IdealAt < 0.0 || now - m_IdealAt + 1e-6 < m_Error) return false;
    } else if (m_Error < 0.0f) {
        // Early: the point the stop will have reached that many seconds before the ideal moment.
        if (stop + m_StopGrowth * 0.5f < m_Target + m_Error * m_StopPerSecond) return false;
    } else if (!idealNow) {
        return false;
    }
    m_Releases.push_back({Release::Kind::Brake, now, m.m_MoveDistance, stop, m_Error});
    m_ErrorDrawn = false;
    m_IdealAt = -1.0;
    return true;
}

RacerControl RacerAutopilot::Drive(const AvatarScript& racer) {
    const AvatarMoveBase* m = racer.MoveControl();
    if (!m || m->IsFinish()) return Press(m_Pressed);
    const size_t before = m_Releases.size();
    RacerControl c = [&] {
        bool guided = m_Pressed;
        if (GuideWants(racer, *m, guided)) return Press(guided);
        if (m_Mode == AutopilotMode::Hold) return Press(true);
        // Off the ground no press counts; the finger goes down again on landing.
        if (m->InJump()) return Press(false);
        RaceState& race = RaceState::Get();
        const PlayModeType mode = race.PlayMode();
        if (m->horseMode == HorseMode::BREAK) {
            // Past the line only a held gallop can still be ridden on; on a player-jump stage the forced stop
            // brakes whatever the finger does.
            StageItemControl* stage = race.CurrentStage();
            if (!stage || mode == PlayModeType::Jump_Player || m->InBreaking() || !m->InHoldAccel()) return Press(false);
            return Press(!BrakeNow(*m, *stage));
        }
        const bool window = mode != PlayModeType::Normal && m->m_JumpEnable && !racer.GuideEnable_Jump();
        if (!window) {
            m_WindowOpenedAt = -1.0;
            return Press(true);
        }
        const double now = engine::Time::time();
        if (m_WindowOpenedAt < 0.0) {
            m_WindowOpenedAt = now;
            m_Error = NextError();
        }
        // A jump cannot start before its window: an early error only shortens the wait.
        if (!m->InHoldAccel() || now - m_WindowOpenedAt + 1e-6 < std::max(0.0f, kJumpReleaseDelay + m_Error)) return Press(true);
        m_Releases.push_back({Release::Kind::Jump, now, m->m_MoveDistance, 0.0f, m_Error});
        m_WindowOpenedAt = -1.0;
        return Press(false);
    }();
    if (m_Releases.size() > before) {
        const Release& r = m_Releases.back();
        engine::Log::Event(engine::LogLevel::Info, "autopilot_release", racer.gameObject().name() + ": autopilot lets go",
                           {{"kind", KindName(r.kind)},
                            {"distance", r.distance},
                            {"plannedStop", r.plannedStop},
                            {"target", m_Target},
                            {"targetRate", m_TargetRate},
                            {"error", r.error}});
    }
    return c;
}
