#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace engine {

namespace {

// Frame times are floats summed in doubles: without slack a 0.5 s wait at 60 frames a second can miss its
// frame by a rounding step and end one frame late.
constexpr double kTimeEpsilon = 1e-5;

// Exact at both ends (a + (b - a) * t is not at t = 1), so a finished tween sits on its end value.
template <class T>
T Mix(const T& a, const T& b, float t) {
    return a * (1.0f - t) + b * t;
}

Color MixColor(const Color& a, const Color& b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

Quaternion MixRotation(const Quaternion& a, const Quaternion& b, float t) {
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    // glm's slerp takes the short way round and extrapolates for back and elastic curves.
    return glm::slerp(a, b, t);
}

}  // namespace

// What a tween writes: Begin reads start values when the tween starts, Apply writes the eased progress.
struct TweenDriver {
    virtual ~TweenDriver() = default;
    virtual void Begin() {}
    virtual void Apply(float progress) = 0;
    // The transform whose local scale this drives, if any.
    virtual const Transform* ScaledTransform() const { return nullptr; }
};

namespace {

template <class T, class Setter>
struct ValueDriver final : TweenDriver {
    ValueDriver(T from_, T to_, Setter setter_) : from(from_), to(to_), setter(std::move(setter_)) {}
    void Apply(float progress) override {
        if (!setter) return;
        if constexpr (std::is_same_v<T, Color>) {
            setter(MixColor(from, to, progress));
        } else {
            setter(Mix(from, to, progress));
        }
    }
    T from;
    T to;
    Setter setter;
};

enum class TransformChannel { Position, LocalPosition, LocalScale, Rotation, LocalRotation };

template <TransformChannel C>
struct TransformDriver final : TweenDriver {
    static constexpr bool kRotation = C == TransformChannel::Rotation || C == TransformChannel::LocalRotation;
    using Value = std::conditional_t<kRotation, Quaternion, Vector3>;

    TransformDriver(Transform& t, const Value& to_) : transform(&t), to(to_), from(to_) {}

    void Begin() override {
        if constexpr (C == TransformChannel::Position) from = transform->position();
        if constexpr (C == TransformChannel::LocalPosition) from = transform->localPosition();
        if constexpr (C == TransformChannel::LocalScale) from = transform->localScale();
        if constexpr (C == TransformChannel::Rotation) from = transform->rotation();
        if constexpr (C == TransformChannel::LocalRotation) from = transform->localRotation();
    }
    void Apply(float progress) override {
        if constexpr (kRotation) {
            Quaternion q = MixRotation(from, to, progress);
            if constexpr (C == TransformChannel::Rotation) transform->SetRotation(q);
            else transform->SetLocalRotation(q);
        } else {
            Vector3 v = Mix(from, to, progress);
            if constexpr (C == TransformChannel::Position) transform->SetPosition(v);
            if constexpr (C == TransformChannel::LocalPosition) transform->SetLocalPosition(v);
            if constexpr (C == TransformChannel::LocalScale) transform->SetLocalScale(v);
        }
    }
    const Transform* ScaledTransform() const override { return C == TransformChannel::LocalScale ? transform : nullptr; }

    Transform* transform;
    Value to;
    Value from;
};

}  // namespace

struct TweenRecord {
    enum class State { Playing, Completed, Killed };

    State state = State::Playing;
    float duration = 0.0f;
    double delayLeft = 0.0;
    int loops = 1;  // negative: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    bool realTime = false;
    std::shared_ptr<ObjectLife> target;  // grouping for KillAll; a freed target stops the tween
    std::shared_ptr<ObjectLife> bound;   // the object whose data the driver writes, whatever the target is

    std::unique_ptr<TweenDriver> driver;
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    std::function<void()> finish;  // a delayed call's function, kept apart from OnComplete

    bool started = false;
    bool startValuesRead = false;
    double time = 0.0;  // played seconds after the delay
    float progress = 0.0f;

    // Callbacks of this record running right now: its closures must outlive them even if the record is
    // dropped meanwhile.
    int calling = 0;
    bool dropped = false;
    bool completing = false;
    int callbackWrites = 0;  // bumped by the handle's callback setters

    bool Playing() const { return state == State::Playing; }
    bool Endless() const { return loops < 0; }
    int Legs() const { return loopType == LoopType::PingPong ? loops * 2 : loops; }
    bool ObjectsAlive() const { return (!target || target->object) && (!bound || bound->object); }
    // Still playing after user code ran; a target freed meanwhile ends it silently.
    bool StillPlaying() {
        if (!Playing()) return false;
        if (!ObjectsAlive()) {
            state = State::Killed;
            return false;
        }
        return true;
    }

    // Closures may hold handles to this very record; freeing them when the record is dropped breaks the cycle.
    void ReleaseClosures() {
        driver.reset();
        onStart = nullptr;
        onUpdate = nullptr;
        onComplete = nullptr;
        finish = nullptr;
        target.reset();
        bound.reset();
    }
};

namespace {

// Keeps the record's closures alive while user code of this record runs, even if the record is dropped
// meanwhile.
class CallScope {
public:
    explicit CallScope(TweenRecord& r) : m_record(r) { ++m_record.calling; }
    ~CallScope() {
        if (--m_record.calling == 0 && m_record.dropped) m_record.ReleaseClosures();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    TweenRecord& m_record;
};

// Runs a callback from a local copy of its slot, so the callback may replace itself (OnUpdate from inside
// OnUpdate) without destroying the closure that is running. While it runs the slot is empty, which also
// keeps a kill-with-complete from inside OnUpdate from re-entering OnUpdate.
void Call(TweenRecord& r, std::function<void()> TweenRecord::*slot) {
    if (!(r.*slot)) return;
    CallScope scope(r);
    std::function<void()> fn = std::move(r.*slot);
    r.*slot = nullptr;
    const int writes = r.callbackWrites;
    struct Restore {
        TweenRecord& r;
        std::function<void()> TweenRecord::*slot;
        std::function<void()>& fn;
        int writes;
        ~Restore() {
            if (r.callbackWrites == writes && !r.dropped) r.*slot = std::move(fn);
        }
    } restore{r, slot, fn, writes};
    fn();
}

void ApplyProgress(TweenRecord& r, float progress) {
    r.progress = progress;
    if (!r.driver) return;
    CallScope scope(r);
    r.driver->Apply(progress);
}

void ReadStartValues(TweenRecord& r) {
    if (r.startValuesRead) return;
    r.startValuesRead = true;
    if (!r.driver) return;
    CallScope scope(r);
    r.driver->Begin();
}

// OnStart, then the start values. False when the tween ended meanwhile.
bool Begin(TweenRecord& r) {
    r.started = true;
    r.delayLeft = 0.0;
    Call(r, &TweenRecord::onStart);
    if (!r.StillPlaying()) return false;
    ReadStartValues(r);
    return r.StillPlaying();
}

void Finish(TweenRecord& r) {
    // Marked first: a completion callback that kills this tween's target group must not complete it again.
    r.state = TweenRecord::State::Completed;
    Call(r, &TweenRecord::finish);
    Call(r, &TweenRecord::onComplete);
}

// Applies the value for the current play time; `toEnd` jumps to the end of the whole tween (or of the
// current leg when it never ends) and completes it.
void Evaluate(TweenRecord& r, bool toEnd) {
    const double legLength = r.duration;
    bool last = toEnd;
    long long leg = 0;
    float t = 1.0f;
    if (!r.Endless()) {
        const int legs = r.Legs();
        if (toEnd || legLength <= 0.0 || r.time + kTimeEpsilon >= legs * legLength) {
            // Whatever the step overshot is dropped: the tween ends exactly on its last value.
            last = true;
            leg = legs - 1;
            r.time = legs * legLength;
        } else {
            leg = static_cast<long long>(std::floor(r.time / legLength));
            t = static_cast<float>(std::clamp(r.time / legLength - static_cast<double>(leg), 0.0, 1.0));
        }
    } else if (legLength > 0.0) {
        leg = static_cast<long long>(std::floor(r.time / legLength));
        if (!toEnd) t = static_cast<float>(std::clamp(r.time / legLength - static_cast<double>(leg), 0.0, 1.0));
    }

    const bool backward = r.loopType == LoopType::PingPong && (leg % 2) == 1;
    ApplyProgress(r, EaseValue(r.ease, backward ? 1.0f - t : t));
    if (!r.StillPlaying()) return;
    Call(r, &TweenRecord::onUpdate);
    if (!r.StillPlaying()) return;
    if (last) Finish(r);
}

void StepRecord(TweenRecord& r, double dt) {
    if (!r.StillPlaying()) return;
    if (!r.started) {
        r.delayLeft -= dt;
        if (r.delayLeft > kTimeEpsilon) return;
        // What the frame had left after the delay counts as play time.
        dt = std::max(0.0, -r.delayLeft);
        if (!Begin(r)) return;
    }
    r.time += dt;
    Evaluate(r, false);
}

// Kill, optionally completing first. A kill requested while the tween is already completing is ignored:
// the completion wins.
void Stop(TweenRecord& r, bool complete) {
    if (!r.Playing() || r.completing) return;
    if (complete && r.StillPlaying()) {
        r.completing = true;
        // Completing from inside OnStart comes here before the start values were read.
        bool ready = r.started ? (ReadStartValues(r), r.StillPlaying()) : Begin(r);
        if (ready) Evaluate(r, true);
        r.completing = false;
    }
    if (r.Playing()) r.state = TweenRecord::State::Killed;
}

std::shared_ptr<TweenRecord> NewRecord(float duration, std::unique_ptr<TweenDriver> driver) {
    auto r = std::make_shared<TweenRecord>();
    // Also catches NaN.
    r->duration = duration > 0.0f ? duration : 0.0f;
    r->driver = std::move(driver);
    return r;
}

template <TransformChannel C, class V>
std::shared_ptr<TweenRecord> NewTransformRecord(Transform& transform, const V& to, float duration) {
    auto r = NewRecord(duration, std::make_unique<TransformDriver<C>>(transform, to));
    r->bound = transform.gameObject().Life();
    r->target = r->bound;
    return r;
}

}  // namespace

// ---- Tween handle ----

Tween& Tween::SetEase(Ease ease) {
    if (m_record && m_record->Playing()) m_record->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (m_record && m_record->Playing() && !m_record->started) m_record->delayLeft = seconds > 0.0f ? seconds : 0.0;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (m_record && m_record->Playing()) {
        m_record->loops = count < 0 ? -1 : std::max(1, count);
        m_record->loopType = type;
    }
    return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
    if (m_record && m_record->Playing()) {
        m_record->onStart = std::move(fn);
        ++m_record->callbackWrites;
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (m_record && m_record->Playing()) {
        m_record->onUpdate = std::move(fn);
        ++m_record->callbackWrites;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (m_record && m_record->Playing()) {
        m_record->onComplete = std::move(fn);
        ++m_record->callbackWrites;
    }
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    if (m_record && m_record->Playing()) m_record->target = target ? target->Life() : nullptr;
    return *this;
}

Tween& Tween::SetRealTime(bool realTime) {
    if (m_record && m_record->Playing()) m_record->realTime = realTime;
    return *this;
}

void Tween::Kill(bool complete) {
    if (!m_record || !m_record->Playing()) return;
    // A callback may reset this very handle while the tween completes.
    std::shared_ptr<TweenRecord> keep = m_record;
    Stop(*keep, complete);
}

bool Tween::IsActive() const { return m_record && m_record->Playing() && m_record->ObjectsAlive(); }

float Tween::Elapsed() const { return m_record ? static_cast<float>(m_record->time) : 0.0f; }

float Tween::Progress() const { return m_record ? m_record->progress : 0.0f; }

// ---- TweenSystem ----

TweenSystem::TweenSystem(Engine& engine) : m_engine(engine) {}

TweenSystem::~TweenSystem() {
    if (m_systemId) m_engine.RemoveSystem(m_systemId);
    // Handles kept by game code outlive the system; they must read as ended and hold nothing.
    for (auto& r : m_tweens) {
        if (r->Playing()) r->state = TweenRecord::State::Killed;
        r->dropped = true;
        if (r->calling == 0) r->ReleaseClosures();
    }
}

TweenSystem& TweenSystem::Of(Engine& engine) {
    if (TweenSystem* existing = engine.GetService<TweenSystem>()) return *existing;
    TweenSystem* system = engine.SetService(std::make_shared<TweenSystem>(engine));
    system->m_systemId = engine.AddSystem(FramePhase::Tweens, [system] { system->Update(); });
    return *system;
}

Tween TweenSystem::Add(std::shared_ptr<TweenRecord> record) {
    m_tweens.push_back(record);
    return Tween(std::move(record));
}

Tween TweenSystem::Value(float from, float to, float duration, std::function<void(float)> setter) {
    using Setter = std::function<void(float)>;
    return Add(NewRecord(duration, std::make_unique<ValueDriver<float, Setter>>(from, to, std::move(setter))));
}

Tween TweenSystem::Value(const Vector3& from, const Vector3& to, float duration,
                         std::function<void(const Vector3&)> setter) {
    using Setter = std::function<void(const Vector3&)>;
    return Add(NewRecord(duration, std::make_unique<ValueDriver<Vector3, Setter>>(from, to, std::move(setter))));
}

Tween TweenSystem::Value(const Color& from, const Color& to, float duration, std::function<void(const Color&)> setter) {
    using Setter = std::function<void(const Color&)>;
    return Add(NewRecord(duration, std::make_unique<ValueDriver<Color, Setter>>(from, to, std::move(setter))));
}

Tween TweenSystem::Move(Transform& transform, const Vector3& worldTo, float duration) {
    return Add(NewTransformRecord<TransformChannel::Position>(transform, worldTo, duration));
}

Tween TweenSystem::LocalMove(Transform& transform, const Vector3& localTo, float duration) {
    return Add(NewTransformRecord<TransformChannel::LocalPosition>(transform, localTo, duration));
}

Tween TweenSystem::Scale(Transform& transform, const Vector3& localScaleTo, float duration) {
    return Add(NewTransformRecord<TransformChannel::LocalScale>(transform, localScaleTo, duration));
}

Tween TweenSystem::Rotate(Transform& transform, const Quaternion& worldTo, float duration) {
    return Add(NewTransformRecord<TransformChannel::Rotation>(transform, worldTo, duration));
}

Tween TweenSystem::LocalRotate(Transform& transform, const Quaternion& localTo, float duration) {
    return Add(NewTransformRecord<TransformChannel::LocalRotation>(transform, localTo, duration));
}

Tween TweenSystem::DelayedCall(const Object* owner, float seconds, std::function<void()> fn) {
    auto r = NewRecord(0.0f, nullptr);
    r->delayLeft = seconds > 0.0f ? seconds : 0.0;
    r->finish = std::move(fn);
    if (owner) r->target = owner->Life();
    return Add(std::move(r));
}

int TweenSystem::KillAll(const Object* target, bool complete) {
    if (!target) return 0;
    const ObjectLife* life = target->Life().get();
    int stopped = 0;
    ++m_busy;
    // By index and up to the current end: completion callbacks may add tweens, even to this target, and
    // those are not part of this call.
    const size_t count = m_tweens.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenRecord> r = m_tweens[i];
        if (!r->Playing() || r->completing || r->target.get() != life) continue;
        ++stopped;
        Stop(*r, complete);
    }
    --m_busy;
    if (m_busy == 0) Compact();
    return stopped;
}

bool TweenSystem::IsTweening(const Object* target) const {
    if (!target) return false;
    const ObjectLife* life = target->Life().get();
    return std::any_of(m_tweens.begin(), m_tweens.end(), [life](const std::shared_ptr<TweenRecord>& r) {
        return r->Playing() && r->target.get() == life && r->ObjectsAlive();
    });
}

void TweenSystem::ScalingTransforms(std::vector<const Transform*>& out) const {
    for (const std::shared_ptr<TweenRecord>& r : m_tweens) {
        if (!r->Playing() || !r->ObjectsAlive() || !r->driver) continue;
        if (const Transform* t = r->driver->ScaledTransform()) out.push_back(t);
    }
}

int TweenSystem::ActiveCount() const {
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(), [](const std::shared_ptr<TweenRecord>& r) {
        return r->Playing() && r->ObjectsAlive();
    }));
}

void TweenSystem::Update() {
    const TimeState& t = m_engine.time();
    Advance(t.deltaTime, t.unscaledDeltaTime);
}

void TweenSystem::Advance(float scaledSeconds, float unscaledSeconds) {
    ++m_busy;
    const size_t count = m_tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy: the vector may grow (and move) while this record's callbacks run.
        std::shared_ptr<TweenRecord> r = m_tweens[i];
        StepRecord(*r, r->realTime ? unscaledSeconds : scaledSeconds);
    }
    --m_busy;
    if (m_busy == 0) Compact();
}

void TweenSystem::Compact() {
    auto keep = std::partition(m_tweens.begin(), m_tweens.end(),
                               [](const std::shared_ptr<TweenRecord>& r) { return r->Playing(); });
    for (auto it = keep; it != m_tweens.end(); ++it) {
        TweenRecord& r = **it;
        r.dropped = true;
        if (r.calling == 0) r.ReleaseClosures();
    }
    m_tweens.erase(keep, m_tweens.end());
}

// ---- Tweens on the current engine ----

namespace Tweens {

namespace {
TweenSystem& Current() { return TweenSystem::Of(Engine::Current()); }
}  // namespace

Tween Value(float from, float to, float duration, std::function<void(float)> setter) {
    return Current().Value(from, to, duration, std::move(setter));
}
Tween Value(const Vector3& from, const Vector3& to, float duration, std::function<void(const Vector3&)> setter) {
    return Current().Value(from, to, duration, std::move(setter));
}
Tween Value(const Color& from, const Color& to, float duration, std::function<void(const Color&)> setter) {
    return Current().Value(from, to, duration, std::move(setter));
}
Tween Move(Transform& transform, const Vector3& worldTo, float duration) {
    return Current().Move(transform, worldTo, duration);
}
Tween LocalMove(Transform& transform, const Vector3& localTo, float duration) {
    return Current().LocalMove(transform, localTo, duration);
}
Tween Scale(Transform& transform, const Vector3& localScaleTo, float duration) {
    return Current().Scale(transform, localScaleTo, duration);
}
Tween Rotate(Transform& transform, const Quaternion& worldTo, float duration) {
    return Current().Rotate(transform, worldTo, duration);
}
Tween LocalRotate(Transform& transform, const Quaternion& localTo, float duration) {
    return Current().LocalRotate(transform, localTo, duration);
}
Tween DelayedCall(const Object* owner, float seconds, std::function<void()> fn) {
    return Current().DelayedCall(owner, seconds, std::move(fn));
}
int KillAll(const Object* target, bool complete) {
    TweenSystem* system = Engine::Current().GetService<TweenSystem>();
    return system ? system->KillAll(target, complete) : 0;
}
bool IsTweening(const Object* target) {
    TweenSystem* system = Engine::Current().GetService<TweenSystem>();
    return system && system->IsTweening(target);
}

}  // namespace Tweens

}  // namespace engine
