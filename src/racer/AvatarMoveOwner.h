// What a movement controller needs of the racer that owns it: its kind and name, its curves, its animation
// root, its sounds, its jump-guide flag and its finish. The racer entity implements it, so the mover never
// sees the entity itself.
#pragma once

#include <string>

namespace engine {
class Component;
}

class AvatarAnimationRoot;

// The racer's editor-set curves, each a function of [0, 1].
enum class MoveCurve { Accel, Brake, Speed, Jump };

class IAvatarMoveOwner {
public:
    virtual ~IAvatarMoveOwner() = default;
    // The owner as a scene component: its life bounds the mover's hold on it, its object names the racer.
    virtual engine::Component& OwnerComponent() = 0;
    virtual bool IsPlayer() const = 0;
    virtual float EvaluateMoveCurve(MoveCurve curve, float t) const = 0;
    virtual AvatarAnimationRoot* AnimationRoot() const = 0;
    virtual void PlaySoundRun(float time) = 0;
    virtual void StopSoundRun() = 0;
    virtual void PlaySoundBrake() = 0;
    // The jump guide still waits for this racer's first guided jump.
    virtual bool GuideEnable_Jump() const = 0;
    virtual void SetJumpGuideEnable(bool enable) = 0;
    // The mover has stopped for good: the owner settles and reports its result.
    virtual void SetFinish() = 0;
};
