/*
 * Drives one frame at a time through the world, sequences, scenes and registered systems, all on
 * the clock in m_time. Frame advances that clock first, then gathers input, runs as many physics
 * steps as game time has earned, and goes on to the update and end-of-frame work. Living engines
 * form a stack through g_current and m_previous, and the static Time functions read or change the
 * one on top. Engines must therefore be destroyed in the reverse order of their creation.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "platform/app/Log.h"
#include "platform/prefs/Prefs.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
// A physics step is due when the accumulator reaches the step length within this slack.
constexpr double kStepEpsilon = 1e-6;
}  // namespace

// Members are built in declaration order, so m_routines must stay declared before m_world, and
// m_world and m_resources before m_scenes. The presentation source gets a different seed derived
// from the same number, so one seed sets both streams without making them equal.
Engine::Engine(const EngineConfig& config)
    : m_world(m_routines),
      m_scenes(m_world, m_resources),
      m_random(config.seed),
      m_presentationRandom(config.seed ^ 0xA5A5A5A5DEADBEEFull),
      m_haptics(std::make_shared<NullHaptics>()),
      m_prefs(std::make_unique<MemoryPrefs>()),
      m_screenWidth(config.screenWidth),
      m_screenHeight(config.screenHeight),
      m_safeArea{0, 0, static_cast<float>(config.screenWidth), static_cast<float>(config.screenHeight)} {
    m_previous = g_current;
    g_current = this;
    // The clock captures this engine, so the destructor has to replace it before the engine is
    // gone.
    Log::SetClock([this] { return std::make_pair(m_time.frameCount, m_time.time); });
}

Engine::~Engine() {
    // Scene objects may talk to services (colliders to physics) while they are freed: free them first,
    // then the services, newest first.
    m_world.FreeAll();
    // A type that was set twice is listed twice; its second erase finds nothing. g_current still
    // points here, so code run while objects and services are freed can reach this engine.
    for (auto it = m_serviceOrder.rbegin(); it != m_serviceOrder.rend(); ++it) m_services.erase(*it);
    g_current = m_previous;
    if (g_current) {
        Engine* e = g_current;
        Log::SetClock([e] { return std::make_pair(e->m_time.frameCount, e->m_time.time); });
    } else {
        Log::SetClock(nullptr);
    }
}

Engine& Engine::Current() {
    if (!g_current) {
        std::fprintf(stderr, "engine: no engine is running\n");
        std::abort();
    }
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::SeedRandom(uint64_t seed) {
    m_random.Seed(seed);
    m_presentationRandom.Seed(seed ^ 0xA5A5A5A5DEADBEEFull);
}

// Null is replaced by a silent backend because haptics() dereferences the pointer without a test.
// SetPrefs keeps the same rule with an in-memory store.
void Engine::SetHapticsBackend(std::shared_ptr<IHapticsBackend> backend) {
    m_haptics = backend ? std::move(backend) : std::make_shared<NullHaptics>();
}

void Engine::SetPrefs(std::unique_ptr<IPrefsStore> store) {
    m_prefs = store ? std::move(store) : std::make_unique<MemoryPrefs>();
}

int Engine::AddSystem(FramePhase phase, std::function<void()> system) {
    int id = m_nextSystemId++;
    m_systems.push_back({id, phase, std::move(system)});
    return id;
}

// An unknown id removes nothing. Ids count upward and are not handed out again after a removal.
void Engine::RemoveSystem(int id) {
    m_systems.erase(std::remove_if(m_systems.begin(), m_systems.end(), [id](const System& s) { return s.id == id; }),
                    m_systems.end());
}

void Engine::RunPhase(FramePhase phase) {
    // By index: a system may add another.
    for (size_t i = 0; i < m_systems.size(); ++i) {
        if (m_systems[i].phase == phase) {
            // Runs a copy, since adding a system can move the vector's elements while this one is
            // executing. The size is read again each time round, so a system added for the current
            // phase still runs in this pass.
            auto run = m_systems[i].run;
            run();
        }
    }
}

// Resets the safe area to the full screen, so a narrower one must be set after this call.
void Engine::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
    m_safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

void Engine::SetFocus(bool focused) {
    m_world.BroadcastFocus(focused);
    m_world.BroadcastPause(!focused);
}

// For the length of a step, deltaTime holds the fixed step and Time::time() gives fixedTime, so
// code called from here sees fixed time through the usual functions. The frame's own delta is put
// back before Update needs it.
void Engine::Step() {
    m_time.inFixedTimeStep = true;
    float frameDelta = m_time.deltaTime;
    m_time.deltaTime = m_time.fixedDeltaTime;
    m_time.fixedTime += m_time.fixedDeltaTime;
    m_world.RunFixedUpdate();
    RunPhase(FramePhase::PhysicsStep);
    m_time.deltaTime = frameDelta;
    m_time.inFixedTimeStep = false;
}

void Engine::Frame(double realSeconds) {
    if (m_quitDelivered) return;
    if (realSeconds < 0.0) realSeconds = 0.0;
    // A long stall moves game time by maximumDeltaTime at most, which also bounds the number of
    // physics steps. realtimeSinceStartup still gets the full duration.
    double capped = std::min(realSeconds, static_cast<double>(m_time.maximumDeltaTime));
    m_time.frameCount += 1;
    m_time.unscaledDeltaTime = static_cast<float>(capped);
    m_time.deltaTime = static_cast<float>(capped * m_time.timeScale);
    m_time.unscaledTime += capped;
    m_time.realtimeSinceStartup += realSeconds;
    m_time.time += m_time.deltaTime;
    m_routines.SetClock(m_time.frameCount, m_time.time, m_time.realtimeSinceStartup);

    // Input.
    std::vector<InputEvent> events;
    // Queued events come before those of the input source. The swap empties the queue, so events
    // queued from here on wait for the next frame.
    events.swap(m_queuedInput);
    if (m_inputSource) m_inputSource->Poll(m_time.realtimeSinceStartup, events);
    m_input.BeginFrame(events);
    RunPhase(FramePhase::Input);

    m_world.RunStarts();

    // Physics steps on game time: none while the time scale is 0.
    if (m_time.fixedDeltaTime > 0.0f) {
        m_physicsAccumulator += m_time.deltaTime;
        // With a 0.02 s step and frames of 1/60 s, the first frame runs no step and the next five
        // run one each. On the sixth the sum is 0.02 give or take rounding, and the slack keeps
        // that step from slipping a frame.
        while (m_physicsAccumulator + kStepEpsilon >= m_time.fixedDeltaTime) {
            m_physicsAccumulator -= m_time.fixedDeltaTime;
            Step();
        }
        // A step taken within the slack can leave a tiny negative rest.
        if (m_physicsAccumulator < 0.0) m_physicsAccumulator = 0.0;
    }

    // A second pass, so that starts brought about by the physics steps come before RunUpdate.
    m_world.RunStarts();
    m_scenes.Update();
    m_world.RunUpdate();
    RunPhase(FramePhase::Update);
    m_routines.Tick(m_time.frameCount, m_time.time, m_time.realtimeSinceStartup);
    RunPhase(FramePhase::Tweens);
    m_world.RunLateUpdate();
    RunPhase(FramePhase::LateUpdate);
    RunPhase(FramePhase::Render);
    m_routines.TickEndOfFrame(m_time.frameCount, m_time.time, m_time.realtimeSinceStartup);
    RunPhase(FramePhase::EndOfFrame);
    m_world.FlushDestroyed(m_time.time);
    m_scenes.EndOfFrame();

    // The quit broadcast precedes the flush, so preferences changed by its handlers are included.
    // A request made during the frame lets the rest of that frame finish.
    if (m_quitRequested && !m_quitDelivered) {
        m_world.BroadcastApplicationQuit();
        m_prefs->Flush();
        m_quitDelivered = true;
    }
}

void Engine::RunHeadlessFrames(int frames) {
    for (int i = 0; i < frames && !m_quitDelivered; ++i) Frame(kHeadlessFrameTime);
}

// Static views.
float Time::deltaTime() { return Engine::Current().time().deltaTime; }
float Time::unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Engine::Current().time().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) { Engine::Current().time().fixedDeltaTime = seconds; }
float Time::timeScale() { return Engine::Current().time().timeScale; }
// A negative scale becomes 0, so game time stops and does not run backwards.
void Time::SetTimeScale(float scale) { Engine::Current().time().timeScale = std::max(0.0f, scale); }
double Time::time() {
    const TimeState& t = Engine::Current().time();
    return t.inFixedTimeStep ? t.fixedTime : t.time;
}
double Time::unscaledTime() { return Engine::Current().time().unscaledTime; }
double Time::realtimeSinceStartup() { return Engine::Current().time().realtimeSinceStartup; }
long long Time::frameCount() { return Engine::Current().time().frameCount; }
int Time::targetFrameRate() { return Engine::Current().time().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { Engine::Current().time().targetFrameRate = fps; }
bool Time::inFixedTimeStep() { return Engine::Current().time().inFixedTimeStep; }

}  // namespace engine
