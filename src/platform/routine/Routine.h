// Timed sequences as C++20 coroutines. A routine is written top to bottom with explicit waits:
//
//   Routine Countdown() {
//       for (int i = 3; i > 0; --i) { Show(i); co_await WaitForSeconds(1.0f); }
//       co_await NextFrame();
//   }
//
// The scheduler resumes each routine once per frame after the per-frame calls, or at the end of the frame for
// WaitForEndOfFrame. A routine started with StartCoroutine runs at once up to its first wait. Every wait lasts
// at least until the next frame, except the end-of-frame wait and awaiting a child routine that ends at once.
// A coroutine lambda must outlive the routine it creates: capture nothing, or keep the lambda alive.
#pragma once

#include <functional>
#include <memory>
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
#endif

namespace engine {

// The coroutine library's types: libc++ 13 (the browser build's) still keeps them under std::experimental.
#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

class Component;
class RoutineScheduler;

struct RoutineWait {
    enum class Kind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Child };
    Kind kind = Kind::None;
    double seconds = 0.0;             // duration for Seconds/RealSeconds, turned into a deadline by the scheduler
    std::function<bool()> condition;  // Until: resume when true
    std::shared_ptr<struct RoutineState> child;
};

// Shared state of one running routine; handles and the scheduler both see it.
struct RoutineState {
    coro::coroutine_handle<> handle;
    RoutineWait wait;
    double deadline = 0.0;
    long long notBeforeFrame = 0;
    Component* owner = nullptr;
    std::shared_ptr<struct ObjectLife> ownerLife;  // empty for engine-owned routines
    bool done = false;
    bool stopRequested = false;
    bool running = false;
    std::shared_ptr<RoutineState> parent;  // a parent waiting on this child
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object() {
            state->handle = coro::coroutine_handle<promise_type>::from_promise(*this);
            return Routine(state);
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept {
            state->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : m_state(std::move(other.m_state)) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return m_state != nullptr; }
    std::shared_ptr<RoutineState> Release() { return std::move(m_state); }

    // co_await a child routine: it starts at once and the parent continues when it ends.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(coro::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    explicit Routine(std::shared_ptr<RoutineState> state) : m_state(std::move(state)) {}
    std::shared_ptr<RoutineState> m_state;
};

// What StartCoroutine returns; stops the routine through the scheduler, safe after it ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : m_state(std::move(s)) {}
    bool IsRunning() const { return m_state && !m_state->done && !m_state->stopRequested; }
    const std::shared_ptr<RoutineState>& state() const { return m_state; }

private:
    std::shared_ptr<RoutineState> m_state;
};

// Awaitables.
struct RoutineAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

RoutineAwaiter NextFrame();
RoutineAwaiter WaitForSeconds(float seconds);          // game time: stands still while the time scale is 0
RoutineAwaiter WaitForSecondsRealtime(float seconds);  // unscaled time
RoutineAwaiter WaitForEndOfFrame();
RoutineAwaiter WaitUntil(std::function<bool()> condition);
RoutineAwaiter WaitWhile(std::function<bool()> condition);

// Runs routines for the engine. Owned by the Engine; game code reaches it through Component::StartCoroutine.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();

    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(const std::shared_ptr<RoutineState>& state);
    void StopAllOwnedBy(const Component* owner);
    // Resumes routines whose waits are over (all but end-of-frame waits).
    void Tick(long long frame, double gameTime, double realTime);
    void TickEndOfFrame(long long frame, double gameTime, double realTime);
    size_t RunningCount() const;
    // The frame clock waits are measured against; the engine sets it at the start of every frame.
    void SetClock(long long frame, double gameTime, double realTime);

    // The routine being resumed right now (for awaiters), or null.
    static RoutineState* Current();

private:
    friend class Routine;
    friend struct RoutineAwaiter;
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Arm(RoutineState& state);
    bool Ready(const RoutineState& s, bool endOfFrame) const;
    void Finish(const std::shared_ptr<RoutineState>& state);
    void Collect();

    std::vector<std::shared_ptr<RoutineState>> m_routines;
    long long m_frame = 0;
    double m_gameTime = 0.0;
    double m_realTime = 0.0;
    bool m_inEndOfFrame = false;
};

}  // namespace engine
