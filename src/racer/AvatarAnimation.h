// The racer's animated bodies: the root that fans every request out to the horse and jockey items, and the
// item that drives one body's animator: idle variations until the race is armed, the stumble, win and
// lose, and the three kinds of fall that hand the bodies over to their ragdolls. The first item (the horse)
// is the one read from.
#pragma once

#include <string_view>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/scene/Component.h"

namespace engine {
class BoxCollider;
class GameObject;
class RandomSource;
}  // namespace engine

class AvatarScript;
class Ragdoll;

// Animator names the racer's controllers carry.
namespace RacerAnim {
inline constexpr const char* kSpeed = "Speed";
inline constexpr const char* kIsBreaking = "IsBreaking";
inline constexpr const char* kJump = "jump";
inline constexpr const char* kObstacle = "obstacle";
inline constexpr const char* kRagdoll = "Ragdoll";
inline constexpr const char* kRagdollIdx = "RagdollIdx";
inline constexpr const char* kWin = "Win";
inline constexpr const char* kLose = "Lose";
inline constexpr const char* kIdleDelay = "idle_delay";
inline constexpr const char* kStandby = "Standby";
inline constexpr const char* kLeg = "leg";
inline constexpr const char* kTail = "tail";
inline constexpr const char* kJumpState = "Horse_jumping";
// Metres per second the horse covers over the ground: the gallop's cycle follows it, not the abstract speed.
inline constexpr const char* kGroundSpeed = "GroundSpeed";
inline constexpr int kResultLayer = 1;
inline constexpr int kStumbleLayer = 3;
// The stumble layer's weight for a hit in the air and on the ground.
inline constexpr float kStumbleWeightInJump = 1.0f;
inline constexpr float kStumbleWeightOnGround = 0.75f;
// "Standby" once the idle has ended.
inline constexpr int kStandbyEnded = 10;
inline constexpr int kRagdollIdxHorse = 0;
inline constexpr int kRagdollIdxJockey = 1;
}  // namespace RacerAnim

class AvatarAnimation : public engine::Component {
public:
    // Idle: playback speeds drawn from this range so idle horses are out of step; the delay before the idle
    // settles (seconds, drawn from 0 to this); then the standby sequence's first pause and its pause between
    // variations.
    static constexpr float kIdleSpeedMin = 0.5f, kIdleSpeedMax = 2.0f;
    static constexpr float kIdleDelayMax = 3.0f;
    static constexpr float kStandbyFirstWait = 1.0f;
    static constexpr float _waitForSeconds = 3.0f;
    // Standby draws run 0 to this; draws above the last variation (2) leave "Standby" as it is.
    static constexpr int kStandbyDrawMax = 3;
    static constexpr int kStandbyVariations = 3;
    // Win, lose and the lose after a horse fall fade layer 1 in over this long; the lose after a fall waits.
    static constexpr float kResultFadeSeconds = 0.5f;
    static constexpr float kFallLoseDelay = 1.0f;
    // Horse fall: the slide lasts kSlideAtRest seconds at standstill, kSlideAtRest + kSlidePerSpeed at top
    // speed; with nothing on "ENV" ahead it slides kSlideFree; the ray looks kSlideRay ahead.
    static constexpr float kSlideAtRest = 0.33f, kSlidePerSpeed = -0.266f;
    static constexpr float kSlideFree = 10.0f, kSlideRay = 100.0f, kSlideStopShare = 0.75f;
    // Release speeds: unit direction x clamp(speed, kReleaseMinSpeed, top) x gain, at most the gain long.
    static constexpr float kReleaseMinSpeed = 0.5f;
    static constexpr float kHorseReleaseGain = 20.0f, kFallGain = 10.0f;
    static constexpr float kJockeyReleaseDelay = 0.1f;

    engine::Ref<engine::Animator> anim;
    engine::Ref<Ragdoll> jockeyRagdoll;
    engine::Ref<Ragdoll> horseRagdoll;
    // Points tested against the park area's box.
    std::vector<engine::Ref<engine::GameObject>> LegSizeTrans;
    bool isHorse = false;
    engine::Ref<AvatarScript> m_Avata;

    // An idle variation draw from 0 to kStandbyDrawMax that differs from `previous` (-1 before the first).
    static int DrawStandby(int previous, engine::RandomSource& random);
    // Sets "Standby" to a draw that names a variation; other draws leave it.
    void ApplyStandby(int draw);
    // Seconds the horse-fall slide lasts at curve speed v for a racer whose speeds run over `limit`.
    static float SlideSeconds(float v, engine::Vector2 limit);
    // A release velocity: `direction` made unit, times clamp(speed, kReleaseMinSpeed, top) x gain, at most
    // `gain` long.
    static engine::Vector3 ReleaseVelocity(const engine::Vector3& direction, float speed, float top, float gain);
    // The slide's length: up to the first "ENV" hit ahead of `origin` (along the unit `forward`) less
    // kSlideStopShare of the racer's depth, or kSlideFree when nothing is there.
    static float SlideDistance(const engine::Vector3& origin, const engine::Vector3& forward, float racerDepth);

    // True when any leg point, taken at the box's own height, lies in the box's footprint.
    bool IsInFinishArea(const engine::BoxCollider& box) const;
    void OnObstacleTrigger();
    void StopIdleDelay();
    void StopStandby();
    // The fall and result signals on this body's animator; the ragdoll that takes over the body and the
    // result poses are the animation's own.
    void RagdollHorse();
    void RagdollJockey();
    void RagdollBoth();
    void Win();
    void Lose();
    // The jockey has left the saddle (its ragdoll is on): it no longer reacts to win or lose.
    bool jockeyFallen() const;
    // The fall parents and grounds this item made, for tests; gone with the item.
    const std::vector<engine::Ref<engine::GameObject>>& fallObjects() const { return m_FallObjects; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine IdleRoutine();
    engine::Routine StandbyRoutine();
    // Layer 1 faded in over kResultFadeSeconds after `delay`, starting with `trigger`.
    void FadeInResult(const char* trigger, float delay);
    // The racer's heading, level: the frame a fall slides, flies and lands in.
    engine::Quaternion FallFrame() const;
    // An empty object at `at` with its height at the ground, turned to the fall's frame, named `name` +
    // this item's object name.
    engine::GameObject* MakeFallParent(const char* name, const engine::Vector3& at);
    // A wide static floor under a fallen body, so it lands on the track instead of through it.
    void MakeGround(const engine::Vector3& at);
    // Switches the ragdoll on in the pose it has now, keeping the animator's states running for the result
    // layer but no longer posing the bones.
    void TakeOver(Ragdoll& ragdoll);
    void HorseSlide(Ragdoll& ragdoll, engine::GameObject& holder, float v, engine::Vector2 limit);
    bool m_JockeyFallen = false;
    std::vector<engine::Ref<engine::GameObject>> m_FallObjects;
};

class AvatarAnimationRoot : public engine::Component {
public:
    std::vector<engine::Ref<AvatarAnimation>> items;

    // "Speed" of the first item; writing sets it on every item.
    float Speed() const;
    void SetSpeed(float value);
    // Metres per second over the ground, for the gallop's cycle.
    void SetGroundSpeed(float metresPerSecond);
    // Ground covered in a physics step. Each frame turns what was covered since the last frame into the
    // ground speed, so the legs move exactly as far as the body did: the racer moves in physics steps,
    // which do not fall on every frame, and a cycle run on the average speed would slide the planted soles
    // on the frames between steps.
    void AddGroundTravel(float metres);
    void Update() override;
    void SetBreaking(bool breaking);
    void PlayJump();
    // The current state of layer 0 of the first item's animator, whatever layer is asked for.
    engine::AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    void StopIdleDelay();
    void SetAvatar(AvatarScript* avatar);
    void PlayLeg();
    void PlayTail();
    void OnObstacleTrigger();
    void RagdollHorse();
    void RagdollJockey();
    void RagdollBoth();
    void Win();
    void Lose();
    bool IsInFinishArea(const engine::BoxCollider& box) const;

private:
    AvatarAnimation* First() const;
    float m_Travel = 0.0f;       // metres since the last frame
    bool m_Travelling = false;  // the mover has reported: from then on every frame sets the ground speed
};
