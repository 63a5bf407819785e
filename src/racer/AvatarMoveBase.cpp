// The speed model and the track following of AvatarMoveBase.
#include "racer/AvatarMoveBase.h"

#include <algorithm>
#include <cmath>

#include "core/util/Obj.h"
#include "data/GameConfigData.h"
#include "data/UserProfileData.h"
#include "platform/app/Log.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/SplineComponent.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextFormat.h"
#include "racer/AvatarAnimation.h"
#include "racer/RaceGuides.h"
#include "racer/RaceState.h"
#include "racer/RacerLog.h"
#include "stage/StageItemControl.h"

namespace {

// Degrees from `from` to `to` about the world up axis, both flattened onto the ground; positive to the right.
float SignedTurnDegrees(engine::Vector3 from, engine::Vector3 to) {
    // Height is dropped first, so riding up or down a slope does not count as a turn.
    from.y = 0.0f;
    to.y = 0.0f;
    // A heading of zero length or pointing straight up has no direction on the ground, so it
    // counts as no turn.
    if (glm::length(from) < 1e-6f || glm::length(to) < 1e-6f) return 0.0f;
    // Neither vector is normalised: sine and cosine both carry the product of the two lengths,
    // which atan2 cancels. From (0,0,1) to (1,0,0) the pair is 1 and 0, giving +90.
    float sine = glm::dot(engine::Vector3(0, 1, 0), glm::cross(from, to));
    float cosine = glm::dot(from, to);
    return std::atan2(sine, cosine) * engine::Mathf::Rad2Deg;
}

// Normalised linear interpolation along the shorter way round.
engine::Quaternion Nlerp(const engine::Quaternion& a, engine::Quaternion b, float t) {
    // A quaternion and its negative are the same rotation. Flipping `b` when the dot product is
    // negative keeps the blend off the long way round.
    if (glm::dot(a, b) < 0.0f) b = -b;
    engine::Quaternion q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return glm::normalize(q);
}

}  // namespace

// Read afresh on each call, so a changed guide factor reaches travel and speed changes on the next
// step. At factor 0 both stand still.
float AvatarMoveBase::deltaTime() { return RaceGuides::TimeFactor() * kStepTime; }

float AvatarMoveBase::_speed_f_Norm() const {
    float range = moveSpeedLimit.y - moveSpeedLimit.x;
    // Equal or reversed limits would make the division below meaningless, so the result becomes a
    // plain switch: 1 at or above the upper limit, otherwise 0.
    if (!(range > 0.0f)) return _speed_f >= moveSpeedLimit.y ? 1.0f : 0.0f;
    return engine::Mathf::Clamp01((_speed_f - moveSpeedLimit.x) / range);
}

float AvatarMoveBase::SmoothStep(float from, float to, float t) {
    t = engine::Mathf::Clamp01(t);
    // For small t the weight is about 3t², far less than t itself: t = 0.2 gives 0.104. Doubling a
    // rate that feeds t therefore changes the speed by much more than double.
    float s = 3.0f * t * t - 2.0f * t * t * t;
    return to * s + from * (1.0f - s);
}

void AvatarMoveBase::SetOwner(IAvatarMoveOwner* owner) {
    // m_AvatarLife watches the owner's component while m_Avatar is a bare pointer. The two must be
    // set together, because Owner() trusts the pointer only while the reference is alive.
    m_Avatar = owner;
    m_AvatarLife = owner ? &owner->OwnerComponent() : nullptr;
}

bool AvatarMoveBase::IsPlayer() const {
    IAvatarMoveOwner* a = Owner();
    // A controller without an owner counts as the player and so follows the player's speed rules.
    return !a || a->IsPlayer();
}

StageItemControl* AvatarMoveBase::CurrentStage() const { return RaceState::Get().CurrentStage(); }

const std::string& AvatarMoveBase::Name() const {
    IAvatarMoveOwner* a = Owner();
    return a ? a->OwnerComponent().gameObject().name() : gameObject().name();
}

// The three curve readers fall back to 1 without an owner, which leaves the rate or speed they
// multiply unchanged.
float AvatarMoveBase::CurveA(float n) const {
    IAvatarMoveOwner* a = Owner();
    return a ? a->EvaluateMoveCurve(MoveCurve::Accel, n) : 1.0f;
}
float AvatarMoveBase::CurveB(float n) const {
    IAvatarMoveOwner* a = Owner();
    return a ? a->EvaluateMoveCurve(MoveCurve::Brake, n) : 1.0f;
}
float AvatarMoveBase::CurveC(float n) const {
    IAvatarMoveOwner* a = Owner();
    return a ? a->EvaluateMoveCurve(MoveCurve::Speed, n) : 1.0f;
}

float AvatarMoveBase::Speed() const {
    IAvatarMoveOwner* a = Owner();
    return a && a->AnimationRoot() ? a->AnimationRoot()->Speed() : 0.0f;
}

void AvatarMoveBase::SetSpeed(float value) {
    IAvatarMoveOwner* a = Owner();
    if (a && a->AnimationRoot()) a->AnimationRoot()->SetSpeed(value);
}

void AvatarMoveBase::AddGroundTravel(float metres) {
    IAvatarMoveOwner* a = Owner();
    if (a && a->AnimationRoot()) a->AnimationRoot()->AddGroundTravel(metres);
}

void AvatarMoveBase::SetIsBreaking(bool breaking) {
    IAvatarMoveOwner* a = Owner();
    if (a && a->AnimationRoot()) a->AnimationRoot()->SetBreaking(breaking);
    if (breakingEffect) {
        if (breaking) {
            breakingEffect->Play();
        } else {
            breakingEffect->Stop();
        }
    }
}

// ---- Speed model ------------------------------------------------------------------------------------------

void AvatarMoveBase::SetProfileData(IAvatarMoveOwner* avatar, const UserProfileData* profile) {
    // This return and the one for a missing config come before SetOwner, so a refused call leaves
    // the earlier owner, levels and speed values as they were.
    if (!profile || !avatar) return;
    const GameConfigData* config = RaceState::Get().config;
    if (!config) {
        engine::Log::Error(Name() + ": no tuning asset in the race state; the speed model keeps its template values");
        return;
    }
    SetOwner(avatar);
    // The levels are copied, so later changes to the caller's profile have no effect here until it
    // is applied again.
    m_ProfileData = std::make_shared<const UserProfileData>(*profile);
    const AvatarMoveValue& move = config->playerMoveValue;
    int32_t ms = config->profileSpeed.maxLevel;
    int32_t mb = config->profileBreak.maxLevel;
    // Level 1 is the bottom of the range, and the divisor is the maximum level itself: with a
    // maximum of 10, level 10 gives 0.9 of the range. The maximum must be at least 1, since it is
    // both the divisor and the upper clamp bound.
    float speedSteps = static_cast<float>(std::clamp(profile->speedLevel - 1, 0, ms)) / static_cast<float>(ms);
    moveSpeedStep = move.speedStepRange.x + (move.speedStepRange.y - move.speedStepRange.x) * speedSteps;
    moveSpeedLimit.y = !avatar->IsPlayer() ? config->GetAIMoveSpeed(profile->speedLevel) : config->GetMoveSpeed(profile->speedLevel);
    // A top speed of 16 gives a factor of 4, while a top speed of 6 would give 1.5 and is raised
    // to 2.
    moveAccelMul = std::max(kAccelMulMin, moveSpeedLimit.y * kAccelMulShare);
    float brakeSteps = static_cast<float>(std::clamp(profile->breakLevel - 1, 0, mb)) / static_cast<float>(mb);
    moveBreakMul = move.breakMulRange.x + (move.breakMulRange.y - move.breakMulRange.x) * brakeSteps;
    // Must come after the profile copy, moveSpeedStep and the top speed, because the brake step is
    // worked out from all three.
    DeriveBrakeStep();
    RacerLog::Event(gameObject(), IsPlayer(), "racer_profile", "profile applied",
                    {{"speedLevel", profile->speedLevel},
                     {"breakLevel", profile->breakLevel},
                     {"topSpeed", moveSpeedLimit.y},
                     {"moveSpeedStep", moveSpeedStep},
                     {"brakeStep", m_BreakAccelValue}});
}

void AvatarMoveBase::DeriveBrakeStep() {
    const GameConfigData* config = RaceState::Get().config;
    if (!config || !m_ProfileData) return;
    float d = config->GetBreakDistance(m_ProfileData->breakLevel);
    float v = moveSpeedLimit.y * moveSpeedStep;
    // This is v² / 2d, the constant deceleration that stops from v within d, times one step's
    // time. With v = 60 and d = 45 each step takes about 1.6 off the track speed. The braking
    // distance must not be 0, and the result keeps the guide factor in force at this moment.
    m_BreakAccelValue = v * (deltaTime() * v) / (d + d);
}

void AvatarMoveBase::SetMoveSpeedMax(float max) {
    moveSpeedLimit.y = max;
    moveAccelMul = std::max(kAccelMulMin, max * kAccelMulShare);
    DeriveBrakeStep();
}

// The formula of DeriveBrakeStep for a freely chosen top speed and distance. It stores nothing,
// and breakDistance must not be 0.
float AvatarMoveBase::GetBreakAcceleration(float maxSpeed, float breakDistance) const {
    float v = moveSpeedStep * maxSpeed;
    return v * v * deltaTime() / (2.0f * breakDistance);
}

float AvatarMoveBase::BrakeTravel(float speed) const {
    const float dt = deltaTime();
    // Without a positive brake step the loop below would never get under zero, and moveSpeedStep
    // is a divisor in it. For example, speed 1 with a speed step of 3 and a brake step of 1.5
    // passes through 1, 0.5 and 0, a travel of about 0.18 at guide factor 1.
    if (!(m_BreakAccelValue > 0.0f) || !(moveSpeedStep > 0.0f) || !(dt > 0.0f)) return 0.0f;
    float travel = 0.0f;
    // The same arithmetic as SpeedBrake, so the sum lands where the racer will.
    for (float v = speed; v >= 0.0f; v = (v * moveSpeedStep - m_BreakAccelValue) / moveSpeedStep) travel += v * moveSpeedStep * dt;
    return travel;
}

// Only raises the flag; the speed falls in the following physics steps. Repeated calls are
// harmless and log nothing more.
void AvatarMoveBase::SetForceStop() {
    if (!m_ForceStop) RacerLog::Event(gameObject(), IsPlayer(), "racer_force_stop", "forced stop", {{"speed", _speed_f}});
    m_ForceStop = true;
}

void AvatarMoveBase::OnObstacleTrigger() {
    // Further hits during a stumble are ignored. Otherwise two contacts in a row would cut a speed
    // of 10 to 1.6 instead of 4.
    if (m_InObstacleTrigger) return;
    m_InObstacleTrigger = true;
    _speed_f *= kStumbleSpeedShare;
    // Taken before OnJumpEnd so that the log tells the state at the moment of the hit.
    bool wasJumping = m_InJump;
    if (m_InJump) OnJumpEnd();
    RacerLog::Event(gameObject(), IsPlayer(), "racer_stumble", "hit an obstacle",
                    {{"speed", _speed_f}, {"distance", m_MoveDistance}, {"inJump", wasJumping}});
    // The delayed call can outlive this controller, so it holds a reference that is tested when
    // the call fires rather than a bare `this`.
    engine::Ref<AvatarMoveBase> self(this);
    engine::Tweens::DelayedCall(&gameObject(), kStumbleSeconds, [self] {
        AvatarMoveBase* m = self.get();
        if (!m) return;
        m->m_InObstacleTrigger = false;
        if (IAvatarMoveOwner* a = m->Owner()) a->PlaySoundRun(kRunSoundResume);
        RacerLog::Event(m->gameObject(), m->IsPlayer(), "racer_stumble_end", "back in stride", {{"speed", m->_speed_f}});
    });
}

void AvatarMoveBase::SetFinish() {
    // The first call wins, so the owner hears of the finish once. m_IsFinish is set before the
    // owner is told, so a call coming back from there returns here.
    if (m_IsFinish) return;
    _speed_f = 0.0f;
    // FixedPosition no longer runs once the racer has finished, so the animators would keep the
    // last gallop speed if 0 were not written here.
    SetSpeed(0.0f);
    m_IsFinish = true;
    SetIsBreaking(false);
    m_InBreaking = false;
    StopCoroutine(m_BrakePulse);
    if (IAvatarMoveOwner* a = Owner()) a->SetFinish();
}

void AvatarMoveBase::StepSpeed() {
    if (IsPlayer()) {
        StepSpeed_Normal();
    } else {
        StepSpeed_AI();
    }
}

void AvatarMoveBase::StepSpeed_Normal() {
    // The player's forced stop waits for the landing, then takes precedence over the stumble, the
    // held gallop and the horse mode.
    if (m_ForceStop && !m_InJump) {
        SpeedForceStop();
        return;
    }
    // The speed is left alone in the air and during a stumble, so the value set when either began
    // holds until it ends.
    if (m_InJump || m_InObstacleTrigger) return;
    // A held gallop comes before the horse mode, so it accelerates even in BREAK.
    if (m_InHoldAccel) {
        SpeedAccel();
    } else if (horseMode == HorseMode::BREAK) {
        // BREAK has two forms: active braking takes a fixed step off the speed, while without it
        // the horse coasts down. Both end in SetFinish.
        if (m_InBreaking) {
            SpeedBrake();
        } else {
            SpeedBrakeSlowDown();
        }
    } else if (horseMode == HorseMode::ACCEL) {
        SpeedAccelSlowdown();
    }
    // The inner maximum keeps the clamp's bounds in order when the top speed lies below the lower
    // limit.
    _speed_f = std::clamp(_speed_f, moveSpeedLimit.x, std::max(moveSpeedLimit.x, moveSpeedLimit.y));
}

void AvatarMoveBase::StepSpeed_AI() {
    // A rival's forced stop applies even in the air.
    if (m_ForceStop) {
        SpeedForceStop();
        return;
    }
    if (m_InJump || m_InObstacleTrigger) return;
    // A rival in BREAK that is not yet braking matches neither branch and keeps its speed.
    // RidingSequence relies on this while it waits for the braking point.
    if (horseMode == HorseMode::BREAK && m_InBreaking) {
        SpeedBrake();
    } else if (horseMode == HorseMode::ACCEL) {
        SpeedAccel();
    }
}

void AvatarMoveBase::SpeedAccel() {
    float n = _speed_f_Norm();
    // Closes a share of the gap to the top speed and cannot overshoot it. With a top speed of 16
    // (factor 4), a curve value of 1 and guide factor 1, t is about 0.16, so each step closes
    // about 6.8 % of the gap.
    _speed_f = SmoothStep(_speed_f, moveSpeedLimit.y, deltaTime() * CurveA(n) * moveAccelMul);
}

// Works out the new speed without storing it, so that both coasting rules can share it and end
// differently. With moveBreakMul 5, a curve value of 1 and guide factor 1, a step removes about 3
// % of the speed above the lower limit.
float AvatarMoveBase::SlowdownSpeed() const {
    float n = _speed_f_Norm();
    return SmoothStep(_speed_f, moveSpeedLimit.x, deltaTime() * (CurveB(n) * moveBreakMul * kCoastShare));
}

void AvatarMoveBase::SpeedAccelSlowdown() {
    _speed_f = SlowdownSpeed();
    // The blend only ever takes a share of what is left and would creep on towards the lower
    // limit, so the cut-off makes the standstill definite. Unlike SpeedBrakeSlowDown, this one
    // does not finish the race.
    if (_speed_f >= kStandstillSpeed) return;
    _speed_f = 0.0f;
    // The flag limits the report to one per slowdown, since this branch can be reached on every
    // step while the horse stands.
    if (!m_InSlowDown) return;
    float covered = m_MoveDistance - m_SlowDownStartDistance;
    engine::Log::Error(engine::Format("{0} - slowdownDistance = {1}", Name(), covered));
    RacerLog::Event(gameObject(), IsPlayer(), "racer_standstill", "coasted to a standstill",
                    {{"slowdownDistance", covered}, {"distance", m_MoveDistance}});
    m_InSlowDown = false;
}

void AvatarMoveBase::SpeedBrakeSlowDown() {
    _speed_f = SlowdownSpeed();
    if (_speed_f >= kStandstillSpeed) return;
    SetFinish();
    engine::Log::Info(engine::Format("{0} - breakDistance = {1}", Name(), m_MoveDistance - m_BreakStartDistance));
}

void AvatarMoveBase::SpeedBrake() {
    // The brake step is in units of track speed, so the speed is scaled up, reduced and scaled
    // back: 10 with a speed step of 3 and a brake step of 1.5 becomes 9.5. BrakeTravel repeats
    // this arithmetic and must change with it.
    _speed_f = (_speed_f * moveSpeedStep - m_BreakAccelValue) / moveSpeedStep;
    if (_speed_f >= 0.0f) return;
    SetFinish();
    engine::Log::Info(engine::Format("{0} - breakSpeed = {1}, breakDistance = {2}", Name(), m_BreakStartSpeed,
                                     m_MoveDistance - m_BreakStartDistance));
}

void AvatarMoveBase::SpeedForceStop() {
    const GameConfigData* config = RaceState::Get().config;
    float base = config ? config->playerMoveValue.speedBase : moveSpeedLimit.y;
    float k = base * kForceStopBaseShare;
    // Equals speed / k, held to the limits, so a faster horse is slowed harder. With a base of 10,
    // k is 11: speed 16.5 gives 1.5, and speed 8 gives 0.73, raised to 1.2. The base must not be
    // 0.
    float f = std::clamp((_speed_f - k) / k + 1.0f, kForceStopFactorMin, kForceStopFactorMax);
    float n = _speed_f_Norm();
    _speed_f = SmoothStep(_speed_f, moveSpeedLimit.x, deltaTime() * (f * (CurveB(n) * moveBreakMul)));
    // The blend never goes below moveSpeedLimit.x, so the stop completes only if that limit is
    // under this threshold.
    if (_speed_f >= kForceStopEndSpeed) return;
    _speed_f = 0.0f;
    SetFinish();
}

// ---- Track following --------------------------------------------------------------------------------------

void AvatarMoveBase::InitPosition() {
    m_MoveDistance = 0.0f;
    StageItemControl* stage = CurrentStage();
    if (!stage || !stage->trackSpline) return;
    engine::Spline& spline = *stage->trackSpline;
    // The racer waits readyDistance behind the start. The length can turn negative, as with start
    // 5 and ready 8, hence the looping wrap.
    float tf = spline.DistanceToTF(stage->startDistance() - readyDistance, engine::Spline::Wrap::Loop);
    engine::Transform& t = transform();
    t.SetRotation(engine::LookRotation(spline.GetTangent(tf)));
    t.SetRotation(spline.GetOrientationLocal(tf));
    t.SetPosition(spline.Interpolate(tf));
    // The sideways offset follows the racer's own right, so rotation and spline position must both
    // be set before it.
    t.SetPosition(t.position() + t.right() * offset_X);
    // Gives UpdateRotation its reference heading, so the first step does not read the turn into
    // the start pose as a curve.
    m_Forward = t.forward();
}

void AvatarMoveBase::FixedUpdate() {
    // The racer moves with the speed left by the previous step, leans by the heading just reached,
    // and only then gets its next speed.
    if (RaceState::Get().isStart && !m_IsFinish) {
        FixedPosition();
        UpdateRotation();
        StepSpeed();
    } else if (m_RollValue != 0.0f) {
        UpdateRotation();
    }
}

void AvatarMoveBase::FixedPosition() {
    _speed_f_curve = CurveC(_speed_f_Norm()) * _speed_f;
    SetSpeed(_speed_f_curve);
    float dt = deltaTime();
    const float before = m_MoveDistance;
    if (m_InBreaking) {
        // Braking travels by the raw speed, without the speed curve, so the distance covered
        // agrees with BrakeTravel and GetBreakDistance.
        m_MoveDistance += _speed_f * moveSpeedStep * dt;
    } else {
        // The guide factor is already inside dt; it enters this advance a second time.
        m_MoveDistance += _speed_f_curve * moveSpeedStep * dt * RaceGuides::TimeFactor();
    }
    AddGroundTravel(m_MoveDistance - before);
    StageItemControl* stage = CurrentStage();
    // Without a track the distance and the animation still advance; only the placing is skipped.
    if (!stage || !stage->trackSpline) return;
    engine::Spline& spline = *stage->trackSpline;
    float tf = spline.DistanceToTF(stage->startDistance() + m_MoveDistance - readyDistance, engine::Spline::Wrap::Loop);
    engine::Transform& t = transform();
    // This uses the engine's real step length, not kStepTime. A step of 0.02 s turns the racer 8 %
    // of the way to the track's orientation; the clamp stops a very long step from overshooting.
    float follow = engine::Mathf::Clamp01(engine::Time::fixedDeltaTime() * m_RotateValue);
    t.SetRotation(Nlerp(t.rotation(), spline.GetOrientationLocal(tf), follow));
    // The position sits exactly on the spline while the rotation trails behind, so in curves the
    // offset below points along the trailing right.
    t.SetPosition(spline.Interpolate(tf));
    t.SetPosition(t.position() + t.right() * offset_X);
    if (m_InJump) JumpStep();
}

void AvatarMoveBase::UpdateRotation() {
    engine::Vector3 forward = transform().forward();
    float a = SignedTurnDegrees(m_Forward, forward);
    if (a > kLeanTurnThreshold || a < -kLeanTurnThreshold) {
        // A right turn leans to negative roll. The speed scaling below acts on the accumulated
        // value in every step, so a steady 2 degrees per step at n = 0.8 gives -0.8, then -1.44,
        // and settles at -4.
        m_RollValue += a * -m_RollValueMult;
    } else {
        // On a straight the lean eases back by 0.5 degrees per step, the larger of the two
        // constants, before the speed scaling shrinks it further.
        m_RollValue = engine::Mathf::MoveTowards(m_RollValue, 0.0f, std::max(kLeanTurnThreshold, m_RollValueMult));
    }
    float n = _speed_f_Norm();
    if (m_RollValue < 0.0f) {
        // Each sign is clamped on its own side of zero. At n = 0 both bounds are 0, so a horse at
        // the lower speed limit stands upright.
        m_RollValue = std::clamp(m_RollValue * n, -kLeanLimit * n, 0.0f);
    } else if (m_RollValue > 0.0f) {
        m_RollValue = std::clamp(m_RollValue * n, 0.0f, kLeanLimit * n);
    }
    // Only the child object leans. The racer's own transform, from which the heading is measured,
    // stays free of the roll.
    if (m_RotateJumpRoot) m_RotateJumpRoot->transform().SetLocalEulerAngles({0.0f, 0.0f, m_RollValue});
    m_Forward = forward;
}

// ---- Start ------------------------------------------------------------------------------------------------

void AvatarMoveBase::PlayStart() {
    if (IsPlayer()) {
        horseMode = HorseMode::ACCEL;
        RacerLog::Event(gameObject(), true, "racer_start", "off");
    } else {
        // A rival's riding runs as a coroutine because it has to wait for its braking point; the
        // player's braking comes from input.
        StartCoroutine(RidingSequence());
    }
}
