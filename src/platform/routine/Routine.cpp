/*
 * Runs coroutines cooperatively on a frame clock. Start resumes a routine at once; at each
 * co_await the awaiter writes its wait into the current routine's state, and when control returns
 * to Resume, Arm turns that wait into a frame and a deadline. Tick and TickEndOfFrame then resume
 * whatever Ready accepts. A routine that ends or is stopped goes through Finish, which frees its
 * frame and may resume a waiting parent. Finished states stay in the list until Collect runs after
 * a pass.
 */
#include "platform/routine/Routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/app/Log.h"
#include "platform/scene/Component.h"

namespace engine {

namespace {
// The scheduler and routine being resumed on this thread; awaiters report their waits to it.
thread_local RoutineScheduler* t_scheduler = nullptr;
thread_local std::shared_ptr<RoutineState>* t_current = nullptr;
// Waits compare against deadlines with this slack so a 1/60 s frame clock does not resume a frame late.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// The exception ends here, so it reaches neither the scheduler nor a parent: a parent awaiting
// this routine carries on as if it had ended normally.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("Routine stopped by an unknown exception");
    }
    state->done = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        // A routine still held here was not handed to the scheduler, so its frame must be freed
        // before the state is replaced.
        if (m_state && m_state->handle) m_state->handle.destroy();
        m_state = std::move(other.m_state);
    }
    return *this;
}

Routine::~Routine() {
    // A routine that was never started still owns its coroutine frame.
    if (m_state && m_state->handle) {
        m_state->handle.destroy();
        m_state->handle = nullptr;
    }
}

bool Routine::await_suspend(coro::coroutine_handle<>) {
    RoutineScheduler* scheduler = t_scheduler;
    std::shared_ptr<RoutineState> parent = t_current ? *t_current : nullptr;
    // Release empties this object, so its destructor, run later in the parent's frame, does not
    // destroy the child's coroutine.
    std::shared_ptr<RoutineState> child = Release();
    if (!scheduler || !parent || !child) return false;
    // The child shares its parent's owner, so stopping or losing that component ends both.
    child->owner = parent->owner;
    child->ownerLife = parent->ownerLife;
    child->parent = parent;
    scheduler->m_routines.push_back(child);
    // The parent's wait is still None during this call, so a child that ends at once is not
    // matched in Finish and does not resume the parent from there. Returning false below does that
    // instead.
    scheduler->Resume(child);
    if (child->done) {
        child->parent.reset();
        return false;  // the child ended at once: carry on without waiting a frame
    }
    parent->wait = RoutineWait{RoutineWait::Kind::Child, 0.0, {}, child};
    return true;
}

void RoutineAwaiter::await_suspend(coro::coroutine_handle<>) {
    // Just records the wait; the deadline is set by Arm once the coroutine has suspended and
    // control is back in Resume.
    if (t_current && *t_current) (*t_current)->wait = wait;
}

RoutineAwaiter NextFrame() { return {RoutineWait{RoutineWait::Kind::NextFrame, 0.0, {}, nullptr}}; }
RoutineAwaiter WaitForSeconds(float seconds) { return {RoutineWait{RoutineWait::Kind::Seconds, seconds, {}, nullptr}}; }
RoutineAwaiter WaitForSecondsRealtime(float seconds) {
    return {RoutineWait{RoutineWait::Kind::RealSeconds, seconds, {}, nullptr}};
}
RoutineAwaiter WaitForEndOfFrame() { return {RoutineWait{RoutineWait::Kind::EndOfFrame, 0.0, {}, nullptr}}; }
RoutineAwaiter WaitUntil(std::function<bool()> condition) {
    return {RoutineWait{RoutineWait::Kind::Until, 0.0, std::move(condition), nullptr}};
}
RoutineAwaiter WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : m_routines) {
        if (s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
        // A parent and the child it waits on hold each other; let go of both so neither outlives the engine.
        s->parent.reset();
        s->wait = RoutineWait{};
    }
}

RoutineState* RoutineScheduler::Current() { return t_current ? t_current->get() : nullptr; }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    std::shared_ptr<RoutineState> state = routine.Release();
    if (!state) return {};
    state->owner = owner;
    if (owner) state->ownerLife = owner->Life();
    // Listed before it first runs, so a StopAllOwnedBy call made from inside the routine finds it.
    // A routine without waits has already ended when its handle is returned.
    m_routines.push_back(state);
    Resume(state);
    return RoutineHandle(state);
}

void RoutineScheduler::SetClock(long long frame, double gameTime, double realTime) {
    m_frame = frame;
    m_gameTime = gameTime;
    m_realTime = realTime;
}

void RoutineScheduler::Arm(RoutineState& s) {
    // Keeps a routine from running twice in one pass, for example a parent woken by its child and
    // then reached by the loop. WaitForSeconds(0) asked for in frame 10 ends in frame 11.
    s.notBeforeFrame = m_frame + 1;
    switch (s.wait.kind) {
        // Counted from the frame's clock, not the moment of the call: 1 s asked for in a frame at
        // 2.0 s is due at 3.0 s.
        case RoutineWait::Kind::Seconds: s.deadline = m_gameTime + s.wait.seconds; break;
        case RoutineWait::Kind::RealSeconds: s.deadline = m_realTime + s.wait.seconds; break;
        case RoutineWait::Kind::EndOfFrame:
            // Asked for during the end-of-frame pass itself: that is the next frame's end.
            s.notBeforeFrame = m_inEndOfFrame ? m_frame + 1 : m_frame;
            break;
        default: break;
    }
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    // The running test blocks re-entry: resuming a coroutine that is not suspended is undefined
    // behaviour.
    if (!state->handle || state->done || state->running) return;
    // Resumptions nest when a routine starts or awaits another, so the outer scheduler and routine
    // are put back afterwards.
    RoutineScheduler* prevScheduler = t_scheduler;
    std::shared_ptr<RoutineState>* prevCurrent = t_current;
    // t_current needs an address that stays valid for the whole resumption, and the copy also
    // keeps the state alive.
    std::shared_ptr<RoutineState> keep = state;
    t_scheduler = this;
    t_current = &keep;
    // Clears the wait just served. A suspension that sets no new one leaves None, which Ready
    // treats as a wait for the next frame.
    keep->wait = RoutineWait{};
    keep->running = true;
    keep->handle.resume();
    keep->running = false;
    t_scheduler = prevScheduler;
    t_current = prevCurrent;
    // A stop requested while the routine ran takes effect here, now that it is suspended and its
    // frame can be destroyed.
    if (keep->done || keep->stopRequested) {
        Finish(keep);
    } else {
        Arm(*keep);
    }
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& state) {
    state->done = true;
    if (state->handle) {
        state->handle.destroy();
        state->handle = nullptr;
    }
    // A child that was stopped does not wake its parent; one that ended does, in the same frame.
    std::shared_ptr<RoutineState> parent = std::move(state->parent);
    // The parent must be waiting on exactly this child. It resumes inside this call, so a chain of
    // nested routines that end together unwinds in one frame.
    if (parent && !state->stopRequested && !parent->done && parent->wait.kind == RoutineWait::Kind::Child &&
        parent->wait.child == state) {
        parent->wait = RoutineWait{};
        Resume(parent);
    }
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& state) {
    if (!state || state->done) return;
    // Marked before the child is stopped, and the child is stopped before this frame is freed, so
    // the chain ends without resuming anyone.
    state->stopRequested = true;
    if (state->wait.kind == RoutineWait::Kind::Child && state->wait.child) Stop(state->wait.child);
    // A routine stopping itself is still executing in its frame, so Resume finishes it at its next
    // suspension.
    if (!state->running) Finish(state);
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
    if (!owner) return;
    // Destroying a frame runs its locals' destructors, which may start routines and grow the list;
    // an index and a copied pointer survive that, iterators would not.
    for (size_t i = 0; i < m_routines.size(); ++i) {
        auto s = m_routines[i];
        if (s->owner == owner && !s->done) Stop(s);
    }
}

bool RoutineScheduler::Ready(const RoutineState& s, bool endOfFrame) const {
    if (s.done || s.stopRequested || s.running) return false;
    if (s.wait.kind == RoutineWait::Kind::Child) return false;  // woken by the child itself
    // Must come before the next test, which turns away the remaining kinds during the end-of-frame
    // pass.
    if (s.wait.kind == RoutineWait::Kind::EndOfFrame) return endOfFrame && m_frame >= s.notBeforeFrame;
    if (endOfFrame || m_frame < s.notBeforeFrame) return false;
    switch (s.wait.kind) {
        case RoutineWait::Kind::Seconds: return m_gameTime + kTimeEpsilon >= s.deadline;
        case RoutineWait::Kind::RealSeconds: return m_realTime + kTimeEpsilon >= s.deadline;
        // Evaluated once per Tick from the frame after the wait began; an empty condition counts
        // as met.
        case RoutineWait::Kind::Until: return !s.wait.condition || s.wait.condition();
        default: return true;
    }
}

void RoutineScheduler::Tick(long long frame, double gameTime, double realTime) {
    SetClock(frame, gameTime, realTime);
    // Routines started during the pass lie beyond this count. They have already run to their first
    // wait and get their turn next frame.
    size_t count = m_routines.size();
    for (size_t i = 0; i < count && i < m_routines.size(); ++i) {
        auto s = m_routines[i];
        // A life record without an object means the owner is gone. Engine-owned routines have no
        // record and skip this test.
        if (s->ownerLife && !s->ownerLife->object) {
            Stop(s);
            continue;
        }
        if (Ready(*s, false)) Resume(s);
    }
    Collect();
}

void RoutineScheduler::TickEndOfFrame(long long frame, double gameTime, double realTime) {
    SetClock(frame, gameTime, realTime);
    // Arm reads this flag: an end-of-frame wait begun in frame 7's Tick ends in frame 7, one begun
    // during this pass ends in frame 8.
    m_inEndOfFrame = true;
    size_t count = m_routines.size();
    for (size_t i = 0; i < count && i < m_routines.size(); ++i) {
        auto s = m_routines[i];
        if (Ready(*s, true)) Resume(s);
    }
    m_inEndOfFrame = false;
    Collect();
}

// Called after the loops, since erasing during one would shift the indices. Handles may keep a
// finished state alive beyond this.
void RoutineScheduler::Collect() {
    m_routines.erase(std::remove_if(m_routines.begin(), m_routines.end(),
                                    [](const std::shared_ptr<RoutineState>& s) { return s->done; }),
                     m_routines.end());
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(m_routines.begin(), m_routines.end(),
                                             [](const std::shared_ptr<RoutineState>& s) { return !s->done; }));
}

}  // namespace engine
