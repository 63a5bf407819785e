// One racer's movement controller: its speed and how it changes every physics step, its place on the track
// spline and its lean in curves, the player's finger (gallop, coast, brake, jump) and the computer rider's
// plan (stop point, braking, jumps). The racer entity owns it and feeds it the track events; the mover
// reaches back only through IAvatarMoveOwner. The speed model and the track following are in
// AvatarMoveBase.cpp, the player's rules and the jump in AvatarMovePlayerInput.cpp, the rival's plan in
// AvatarMoveComputerRider.cpp.
//
// A racer advances `_speed_f` x `moveSpeedStep` x step time of track length per physics step, where the step
// time is a fixed 0.03988694 x the guide time factor: the same on every step, whatever the step's length.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "racer/AvatarMoveOwner.h"
#include "racer/RacerControl.h"
#include "racer/RacerTypes.h"

namespace engine {
class GameObject;
class ParticleSystem;
}  // namespace engine

class StageItemControl;
class UserProfileData;

class AvatarMoveBase : public engine::Component {
public:
    // Step time of one physics step at guide factor 1, whatever the step's real length.
    static constexpr float kStepTime = 0.03988694f;
    // Coasting slows by this share of the slowdown factor.
    static constexpr float kCoastShare = 0.5175f;
    // A coasting or post-line slowdown below this speed stands the horse still.
    static constexpr float kStandstillSpeed = 2.0f;
    // A forced stop below this speed ends the race.
    static constexpr float kForceStopEndSpeed = 0.2f;
    // The forced stop's factor is the speed over this share of the base speed, held to [1.2, 1.9].
    static constexpr float kForceStopBaseShare = 1.1f;
    static constexpr float kForceStopFactorMin = 1.2f;
    static constexpr float kForceStopFactorMax = 1.9f;
    // A hit slows the horse to this share of its speed; the stumble lasts this long.
    static constexpr float kStumbleSpeedShare = 0.4f;
    static constexpr float kStumbleSeconds = 1.0f;
    // A jump holds the speed at this share of the top speed, kept within [8, 14].
    static constexpr float kJumpSpeedShare = 0.7f;
    static constexpr float kJumpSpeedMin = 8.0f;
    static constexpr float kJumpSpeedMax = 14.0f;
    // Acceleration factor: a quarter of the top speed, at least 2.
    static constexpr float kAccelMulShare = 0.25f;
    static constexpr float kAccelMulMin = 2.0f;
    // A turn of at most this many degrees per step builds no lean.
    static constexpr float kLeanTurnThreshold = 0.3f;
    // Largest lean in degrees, at top speed.
    static constexpr float kLeanLimit = 10.0f;
    // The brake pulse's period in seconds.
    static constexpr float kBrakePulseSeconds = 0.1f;
    // The brake-distance sum stops once the track speed is this low.
    static constexpr float kBreakDistanceEndSpeed = 0.1f;
    // A rival's stop point: within 80 % of the finish area's half-length around its centre, or between
    // 2 past the brake line and 1 before the finish line.
    static constexpr float kStopAreaShare = 0.8f;
    static constexpr float kStopAfterBrakeLine = 2.0f;
    static constexpr float kStopBeforeFinishLine = 1.0f;
    // A rival jumps at its marker unless a draw falls below this; then half of those jump late.
    static constexpr float kAIHesitateChance = 0.15f;
    static constexpr float kAILateJumpSeconds = 1.5f;
    // Gallop sound start times (seconds on the audio clock) after a hold and after a jump or stumble.
    static constexpr float kRunSoundOnHold = 0.0f;
    static constexpr float kRunSoundResume = 3.0f;

    // Fields, in the order the racer's template knows them.
    engine::Ref<engine::ParticleSystem> breakingEffect;
    engine::Ref<engine::GameObject> m_RotateJumpRoot;
    engine::Vector2 moveSpeedLimit{0.0f, 2.0f};
    float moveSpeedStep = 3.0f;
    float moveAccelMul = 3.0f;
    float moveBreakMul = 5.0f;
    float offset_X = 0.0f;
    float _speed_f = 0.0f;
    float _speed_f_curve = 0.0f;
    // The racer that owns this controller, through what the mover needs of it; read it with Owner(),
    // which is null once the owner's component is gone.
    IAvatarMoveOwner* m_Avatar = nullptr;
    engine::Ref<engine::Component> m_AvatarLife;
    float m_BreakAccelValue = 0.0f;
    HorseMode horseMode = HorseMode::IDLE;
    float m_MoveDistance = 0.0f;
    float m_BreakingDistance = 0.0f;
    float m_StopPos = 0.0f;
    float m_BreakStartSpeed = 0.0f;
    float m_BreakStartDistance = 0.0f;
    bool m_InBreaking = false;
    bool m_BreakStart = false;  // not used
    float m_RollValue = 0.0f;
    engine::Vector3 m_Forward{0.0f};
    static constexpr float m_RotateValue = 4.0f;
    bool m_IsFinish = false;
    bool m_InJump = false;
    bool m_InJumpAnimation = false;
    bool m_ForceStop = false;
    bool m_InHoldAccel = false;
    bool m_NoRagdoll = false;  // not used
    bool m_WinEnable = false;
    float readyDistance = 0.0f;
    // The upgrade levels in force, copied when the profile is applied.
    std::shared_ptr<const UserProfileData> m_ProfileData;
    static constexpr float m_RollValueMult = 0.5f;
    float m_JumpHeight = 1.0f;
    std::function<void()> OnJumpFinishAction;
    bool m_InObstacleTrigger = false;
    bool m_InSlowDown = false;
    float m_SlowDownStartDistance = 0.0f;
    bool m_JumpEnable = false;

    // Derived values.
    // Guide time factor x the fixed step time.
    static float deltaTime();
    // Speed between the two limits, as 0..1.
    float _speed_f_Norm() const;
    // 3t^2 - 2t^3 of t held to [0, 1], blending `from` towards `to`.
    static float SmoothStep(float from, float to, float t);

    bool IsFinish() const { return m_IsFinish; }
    float MoveDistance() const { return m_MoveDistance; }
    bool InBreaking() const { return m_InBreaking; }
    bool InHoldAccel() const { return m_InHoldAccel; }
    bool InJump() const { return m_InJump; }

    // The animator's "Speed" (read from the first body, written to all).
    float Speed() const;
    void SetSpeed(float value);
    // The ground the racer covered in a step, for the gallop's cycle.
    void AddGroundTravel(float metres);
    // Braking look: the animators' "IsBreaking" and the brake dust.
    void SetIsBreaking(bool breaking);

    // Speed model.
    // Binds the controller to its owner (also done by SetProfileData).
    void SetOwner(IAvatarMoveOwner* owner);
    IAvatarMoveOwner* Owner() const { return m_AvatarLife ? m_Avatar : nullptr; }
    void SetProfileData(IAvatarMoveOwner* avatar, const UserProfileData* profile);
    void SetMoveSpeedMax(float max);
    float GetBreakAcceleration(float maxSpeed, float breakDistance) const;
    // Track length a racer braking from `speed` still covers, step by step as the brake rule moves it
    // (each step advances by the speed it starts with, then takes the brake step off; the step that would
    // go below zero is the last). 0 without a brake step.
    float BrakeTravel(float speed) const;
    void SetForceStop();
    void OnObstacleTrigger();
    void SetFinish();
    void StepSpeed();

    // Track following.
    void InitPosition();
    void FixedPosition();
    void UpdateRotation();

    // Player input and jumps.
    // One frame of the player's rules, reading only this frame's control record.
    void PlayerInputUpdate(const RacerControl& control);
    void InputPlayBrake();
    void SetJumpEnable(bool enable) { m_JumpEnable = enable; }
    void PlayJump();
    void OnJumpEnd();
    bool BrakePulseRunning() const { return m_BrakePulse.IsRunning(); }

    // Computer rider.
    void SetBreakingDistance(bool winEnable);
    float GetBreakDistance(float maxSpeed);
    void UpdateAIStopPos();
    void PlayAIJump();

    // Starts the racer: the player gallops at once, a rival begins its riding sequence.
    void PlayStart();

    void FixedUpdate() override;

private:
    bool IsPlayer() const;
    StageItemControl* CurrentStage() const;
    const std::string& Name() const;
    float CurveA(float n) const;
    float CurveB(float n) const;
    float CurveC(float n) const;

    void StepSpeed_Normal();
    void StepSpeed_AI();
    void SpeedAccel();
    void SpeedAccelSlowdown();
    void SpeedBrakeSlowDown();
    void SpeedBrake();
    void SpeedForceStop();
    // The coasting rule's new speed.
    float SlowdownSpeed() const;
    // Brake step for the current top speed and the profile's braking distance.
    void DeriveBrakeStep();

    void PlayerInputNormal(const RacerControl& control);
    void PlayerInputJump(const RacerControl& control);
    void InputPlayJump();
    void JumpStep();
    void BeginBraking();

    engine::Routine BrakePulse();
    engine::Routine RidingSequence();
    // An empty object named `prefix` + the racer's name at the track's position for a spline length.
    void PlaceStopMarker(const std::string& prefix, float trackLength);
    float DrawStopPos(bool winEnable) const;

    engine::RoutineHandle m_BrakePulse;
};
