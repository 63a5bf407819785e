// The engine stand-in: owns the clock, the scene world, timed sequences, input, resources and devices, and
// runs one frame in a fixed order:
//   input, starts, physics steps (FixedUpdate then the step systems, e.g. simulation and trigger events),
//   background scene loading, Update, timed sequences, tweens, LateUpdate, render, end-of-frame waits,
//   deferred destruction and scene activation.
// Headless runs feed a fixed 1/60 s per frame, so a scripted run replays exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/app/Application.h"
#include "platform/app/Random.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "platform/routine/Routine.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace engine {

class IPrefsStore;

enum class FramePhase { Input, PhysicsStep, Update, Tweens, LateUpdate, Render, EndOfFrame };

struct EngineConfig {
    uint64_t seed = 1;
    int screenWidth = 1080;
    int screenHeight = 1920;
};

class Engine {
public:
    static constexpr double kHeadlessFrameTime = 1.0 / 60.0;

    explicit Engine(const EngineConfig& config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that static views (Time, Input, GameObject::Create, ...) talk to: the newest one alive.
    static Engine& Current();
    static Engine* CurrentOrNull();

    // Runs one frame that lasted `realSeconds` of wall time.
    void Frame(double realSeconds);
    void RunHeadlessFrames(int frames);

    TimeState& time() { return m_time; }
    World& world() { return m_world; }
    RoutineScheduler& routines() { return m_routines; }
    SceneSystem& scenes() { return m_scenes; }
    InputState& input() { return m_input; }
    ResourceStore& resources() { return m_resources; }
    RandomSource& random() { return m_random; }
    RandomSource& presentationRandom() { return m_presentationRandom; }
    void SeedRandom(uint64_t seed);

    void SetInputSource(IInputSource* source) { m_inputSource = source; }
    IInputSource* inputSource() const { return m_inputSource; }
    // Events queued by a backend or test, delivered with the next frame's input.
    void QueueInput(const InputEvent& e) { m_queuedInput.push_back(e); }

    IHapticsBackend& haptics() { return *m_haptics; }
    void SetHapticsBackend(std::shared_ptr<IHapticsBackend> backend);
    bool hapticsEnabled() const { return m_hapticsEnabled; }
    void SetHapticsEnabled(bool enabled) { m_hapticsEnabled = enabled; }

    IPrefsStore& prefs() { return *m_prefs; }
    void SetPrefs(std::unique_ptr<IPrefsStore> store);

    // Engine facilities that live outside this class (physics, tweens, UI, audio), one per type. The
    // engine owns them and frees them, newest first, before its world.
    template <class T>
    T* GetService() const {
        auto it = m_services.find(std::type_index(typeid(T)));
        return it == m_services.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T* SetService(std::shared_ptr<T> service) {
        T* raw = service.get();
        m_services[std::type_index(typeid(T))] = std::move(service);
        m_serviceOrder.push_back(std::type_index(typeid(T)));
        return raw;
    }

    // Systems that run in a phase after the engine's own calls of that phase. Returns an id for removal.
    int AddSystem(FramePhase phase, std::function<void()> system);
    void RemoveSystem(int id);

    // Quitting: components hear OnApplicationQuit at the end of the frame, then the loop stops.
    void RequestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }
    bool hasQuit() const { return m_quitDelivered; }
    // Focus from the window; paused engines still run frames but the app backend stops feeding time.
    void SetFocus(bool focused);

    // Screen and the browser opener.
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    Rect safeArea() const { return m_safeArea; }
    void SetScreenSize(int width, int height);
    void SetSafeArea(const Rect& area) { m_safeArea = area; }
    std::function<void(const std::string&)> urlOpener;

private:
    void RunPhase(FramePhase phase);
    void Step();

    TimeState m_time;
    RoutineScheduler m_routines;
    World m_world;
    ResourceStore m_resources;
    SceneSystem m_scenes;
    InputState m_input;
    IInputSource* m_inputSource = nullptr;
    std::vector<InputEvent> m_queuedInput;
    RandomSource m_random;
    RandomSource m_presentationRandom;
    std::shared_ptr<IHapticsBackend> m_haptics;
    bool m_hapticsEnabled = true;
    std::unique_ptr<IPrefsStore> m_prefs;
    struct System {
        int id;
        FramePhase phase;
        std::function<void()> run;
    };
    std::vector<System> m_systems;
    int m_nextSystemId = 1;
    double m_physicsAccumulator = 0.0;
    bool m_quitRequested = false;
    bool m_quitDelivered = false;
    int m_screenWidth;
    int m_screenHeight;
    Rect m_safeArea;
    Engine* m_previous = nullptr;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
    std::vector<std::type_index> m_serviceOrder;
};

}  // namespace engine
