// Tweens: values, positions, scales, rotations and colours driven towards a target over time along an easing
// curve, with delays, loops, callbacks, delayed calls and cancelling by scene object.
//
//   Tweens::Scale(text->transform(), Vector3(1.06f), 1.0f).SetLoops(-1, LoopType::PingPong).SetRealTime(true);
//   Tweens::Value(0.0f, 1.0f, 0.5f, [anim](float w) { anim->SetLayerWeight(1, w); }).OnComplete(...);
//
// Tweens advance once a frame in the engine's Tweens phase (after timed sequences, before LateUpdate). A
// tween created before that phase of a frame advances in the same frame; one created from a tween callback
// waits for the next frame, so a chain of zero-length tweens cannot spin inside one frame.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/tween/Ease.h"

namespace engine {

class Engine;
class Object;
class Transform;
struct TweenRecord;

// Restart: every play runs from the start to the end again. PingPong: there and back counts as one loop.
enum class LoopType { Restart, PingPong };

// Handle to a tween. Cheap to copy; every call is safe on an empty handle or after the tween has ended (the
// setters then do nothing). Configure a tween right after creating it: the delay only counts before it starts.
class Tween {
public:
    Tween() = default;

    // Curve of each leg; Linear unless set.
    Tween& SetEase(Ease ease);
    // Seconds to wait before starting; the start values of transform tweens are read when it ends.
    Tween& SetDelay(float seconds);
    // Restart: `count` plays. PingPong: `count` there-and-back cycles, ending on the start value. -1 (any
    // negative count) loops without end; 0 counts as 1.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // Runs once after the delay, before the first value is applied.
    Tween& OnStart(std::function<void()> fn);
    // Runs on every step after the value is applied.
    Tween& OnUpdate(std::function<void()> fn);
    // Runs once after the last loop, or when killed with complete = true; never on a silent stop.
    Tween& OnComplete(std::function<void()> fn);
    // The scene object the tween belongs to: KillAll and IsTweening find it by this object, and the tween
    // stops silently once the object is freed. Null detaches it. Transform tweens start with the
    // transform's object as their target.
    Tween& SetTarget(const Object* target);
    // True: advances by unscaled frame time, so it runs while game time is slowed or frozen.
    Tween& SetRealTime(bool realTime);

    // Stops the tween. With `complete`, first jumps to its end (the end of the current leg for an endless
    // tween), applies that value and runs OnUpdate and OnComplete.
    void Kill(bool complete = false);

    // Playing or waiting out its delay, and its target still exists.
    bool IsActive() const;
    // Seconds played since the delay ended, over all loops.
    float Elapsed() const;
    // The eased progress last applied: 0 at the start value, 1 at the end value; back and elastic curves
    // go beyond that range in between.
    float Progress() const;

    bool operator==(const Tween& other) const { return m_record == other.m_record; }

private:
    friend class TweenSystem;
    explicit Tween(std::shared_ptr<TweenRecord> record) : m_record(std::move(record)) {}
    std::shared_ptr<TweenRecord> m_record;
};

// Owns and advances the tweens of one engine; made on first use by Of().
class TweenSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem();
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The engine's tween system, made and hooked into the Tweens phase the first time.
    static TweenSystem& Of(Engine& engine);

    // A negative or zero duration applies the end value on the first step and completes there.
    Tween Value(float from, float to, float duration, std::function<void(float)> setter);
    Tween Value(const Vector3& from, const Vector3& to, float duration, std::function<void(const Vector3&)> setter);
    Tween Value(const Color& from, const Color& to, float duration, std::function<void(const Color&)> setter);

    // Transform tweens read the start value when they start (after the delay) and belong to the
    // transform's object.
    Tween Move(Transform& transform, const Vector3& worldTo, float duration);
    Tween LocalMove(Transform& transform, const Vector3& localTo, float duration);
    Tween Scale(Transform& transform, const Vector3& localScaleTo, float duration);
    Tween Rotate(Transform& transform, const Quaternion& worldTo, float duration);
    Tween LocalRotate(Transform& transform, const Quaternion& localTo, float duration);

    // Calls `fn` after `seconds`, unless `owner` (may be null) has been freed by then or KillAll cancels it.
    Tween DelayedCall(const Object* owner, float seconds, std::function<void()> fn);

    // Stops every tween and delayed call whose target is `target`; with `complete` each one jumps to its
    // end and runs its OnComplete (a delayed call then calls its function). Returns how many were stopped.
    int KillAll(const Object* target, bool complete = false);
    bool IsTweening(const Object* target) const;
    // Appends the transforms a scale tween plays on (or waits out its delay for): what draws differently
    // while a size animates asks this once a frame.
    void ScalingTransforms(std::vector<const Transform*>& out) const;
    // Tweens playing or waiting out their delay.
    int ActiveCount() const;

    // One frame: scaled frame time for ordinary tweens, unscaled for real-time ones. Update() reads both
    // from the engine's clock and is what the Tweens phase calls.
    void Update();
    void Advance(float scaledSeconds, float unscaledSeconds);

private:
    Tween Add(std::shared_ptr<TweenRecord> record);
    void Compact();

    Engine& m_engine;
    int m_systemId = 0;
    std::vector<std::shared_ptr<TweenRecord>> m_tweens;
    // Above zero while tweens are being advanced or killed: finished records are dropped only at the outermost
    // level, so callbacks may create and kill tweens freely.
    int m_busy = 0;
};

// The same factories on the current engine's tween system.
namespace Tweens {
Tween Value(float from, float to, float duration, std::function<void(float)> setter);
Tween Value(const Vector3& from, const Vector3& to, float duration, std::function<void(const Vector3&)> setter);
Tween Value(const Color& from, const Color& to, float duration, std::function<void(const Color&)> setter);
Tween Move(Transform& transform, const Vector3& worldTo, float duration);
Tween LocalMove(Transform& transform, const Vector3& localTo, float duration);
Tween Scale(Transform& transform, const Vector3& localScaleTo, float duration);
Tween Rotate(Transform& transform, const Quaternion& worldTo, float duration);
Tween LocalRotate(Transform& transform, const Quaternion& localTo, float duration);
Tween DelayedCall(const Object* owner, float seconds, std::function<void()> fn);
int KillAll(const Object* target, bool complete = false);
bool IsTweening(const Object* target);
}  // namespace Tweens

}  // namespace engine
