// The player's finger and the jump of AvatarMoveBase: gallop while held, coast on release, brake on a
// release past the brake line, jump on a release inside a jump window.
#include <algorithm>

#include "core/util/Obj.h"
#include "platform/app/Log.h"
#include "platform/haptics/Haptics.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/RaceGuides.h"
#include "racer/RaceState.h"
#include "racer/RacerLog.h"

void AvatarMoveBase::PlayerInputUpdate(const RacerControl& control) {
    if (RaceState::Get().PlayMode() == PlayModeType::Normal) {
        PlayerInputNormal(control);
    } else {
        PlayerInputJump(control);
    }
}

// Handles the hold in two steps: the first tracks press and release, the second turns a release
// past the brake line into braking.
void AvatarMoveBase::PlayerInputNormal(const RacerControl& control) {
    // The mode may turn to BREAK while the finger is still down. Testing m_InHoldAccel as well
    // keeps this branch open, so the later release still ends the hold.
    if (horseMode == HorseMode::ACCEL || m_InHoldAccel) {
        // A held press starts the gallop whenever it is first seen, also one begun before the start.
        if (control.pressed) {
            // The UI check matters only for starting a hold; one already running goes on when the
            // finger slides over a button.
            if (!control.onUI && !m_InHoldAccel) {
                m_InHoldAccel = true;
                if (!m_InJump) {
                    if (IAvatarMoveOwner* a = Owner()) a->PlaySoundRun(kRunSoundOnHold);
                }
            }
        } else if (control.released) {
            m_InHoldAccel = false;
            m_InSlowDown = true;
            m_SlowDownStartDistance = m_MoveDistance;
        }
    }
    // Runs after the block above, so one release past the line both ends the hold and starts the
    // brake. A release over the UI ends the hold without braking.
    if (horseMode == HorseMode::BREAK && !m_ForceStop && control.released && !control.onUI) InputPlayBrake();
}

void AvatarMoveBase::PlayerInputJump(const RacerControl& control) {
    // Has to come before PlayerInputNormal, which clears m_InHoldAccel on the same release; after
    // it this test would fail and no jump would start.
    if (control.released && m_InHoldAccel && horseMode == HorseMode::ACCEL) InputPlayJump();
    PlayerInputNormal(control);
    IRaceGuides* guide = RaceGuides::Current();
    if (control.down && guide && guide->InGuideJumpAccel()) {
        guide->StopJumpAccel();
        if (IAvatarMoveOwner* a = Owner()) a->SetJumpGuideEnable(false);
    }
}

void AvatarMoveBase::InputPlayJump() {
    IAvatarMoveOwner* a = Owner();
    // While the jump guide is pending, m_JumpEnable is not consulted: a release jumps only if the
    // jump-up hint is showing.
    if (a && a->GuideEnable_Jump()) {
        IRaceGuides* guide = RaceGuides::Current();
        if (guide && guide->InGuideJumpUp()) PlayJump();
    } else if (m_JumpEnable) {
        PlayJump();
    }
}

void AvatarMoveBase::BeginBraking() {
    // Speed and distance are recorded at the moment braking begins, as its starting point; this
    // method has no guard of its own against a second call.
    m_BreakStartSpeed = _speed_f;
    m_BreakStartDistance = m_MoveDistance;
    m_InBreaking = true;
    SetIsBreaking(true);
    RacerLog::Event(gameObject(), IsPlayer(), "racer_brake_start", "braking",
                    {{"speed", m_BreakStartSpeed}, {"distance", m_BreakStartDistance}, {"brakeStep", m_BreakAccelValue}});
}

void AvatarMoveBase::InputPlayBrake() {
    // A second call would overwrite the starting values and the handle of a pulse that never ends
    // by itself.
    if (m_InBreaking) return;
    BeginBraking();
    m_BrakePulse = StartCoroutine(BrakePulse());
    if (IAvatarMoveOwner* a = Owner()) a->PlaySoundBrake();
}

engine::Routine AvatarMoveBase::BrakePulse() {
    // Ends only when the racer finishes (or its object goes away).
    for (;;) {
        engine::Log::Info("Shake");
        engine::Haptics::HeavyImpact();
        co_await engine::WaitForSeconds(kBrakePulseSeconds);
    }
}

void AvatarMoveBase::PlayJump() {
    if (m_InObstacleTrigger || m_InJump) return;
    m_InJump = true;
    IAvatarMoveOwner* a = Owner();
    if (a && a->AnimationRoot()) a->AnimationRoot()->PlayJump();
    if (a) a->StopSoundRun();
    // Take-off speed comes from the upper speed limit, not the current speed, and is kept between
    // kJumpSpeedMin and kJumpSpeedMax.
    _speed_f = std::clamp(moveSpeedLimit.y * kJumpSpeedShare, kJumpSpeedMin, kJumpSpeedMax);
    if (IRaceGuides* guide = RaceGuides::Current()) guide->StopJumpUp();
    RacerLog::Event(gameObject(), IsPlayer(), "racer_jump_start", "jump", {{"speed", _speed_f}, {"distance", m_MoveDistance}});
}

void AvatarMoveBase::JumpStep() {
    IAvatarMoveOwner* a = Owner();
    if (!a || !a->AnimationRoot()) return;
    engine::AnimatorStateInfo state = a->AnimationRoot()->GetCurrentAnimatorStateInfo(0);
    if (state.IsName(RacerAnim::kJumpState)) {
        // Marks that the animator has really reached the jump state. Without it, the frames
        // between PlayJump and that state would be taken for a landing.
        m_InJumpAnimation = true;
        float h = a->EvaluateMoveCurve(MoveCurve::Jump, state.normalizedTime / state.length) * m_JumpHeight;
        Obj::AddLocalPosY(transform(), h);
    } else if (m_InJumpAnimation) {
        OnJumpEnd();
        // Called after OnJumpEnd has cleared the jump flags, so the handler sees a racer that has
        // landed.
        if (OnJumpFinishAction) OnJumpFinishAction();
    }
}

void AvatarMoveBase::OnJumpEnd() {
    m_InJump = false;
    m_InJumpAnimation = false;
    RacerLog::Event(gameObject(), IsPlayer(), "racer_jump_end", "landed", {{"speed", _speed_f}, {"distance", m_MoveDistance}});
    IRaceGuides* guide = RaceGuides::Current();
    if (guide && guide->InGuideJumpUp()) {
        guide->PlayJumpAccel();
    } else if (IAvatarMoveOwner* a = Owner()) {
        a->PlaySoundRun(kRunSoundResume);
    }
}
