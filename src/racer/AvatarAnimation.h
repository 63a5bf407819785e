// The racer's animated bodies: the root that fans every request out to the horse and jockey items, and the
// item that drives one body's animator. The first item (the horse) is the one read from.
#pragma once

#include <string_view>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/scene/Component.h"

namespace engine {
class BoxCollider;
class GameObject;
}  // namespace engine

class AvatarScript;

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
    engine::Ref<engine::Animator> anim;
    // Points tested against the park area's box.
    std::vector<engine::Ref<engine::GameObject>> LegSizeTrans;
    bool isHorse = false;
    engine::Ref<AvatarScript> m_Avata;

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
    bool jockeyFallen() const { return m_JockeyFallen; }

private:
    bool m_JockeyFallen = false;
};

class AvatarAnimationRoot : public engine::Component {
public:
    std::vector<engine::Ref<AvatarAnimation>> items;

    // "Speed" of the first item; writing sets it on every item.
    float Speed() const;
    void SetSpeed(float value);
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
};
