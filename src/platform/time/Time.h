// The engine's clock. Game code reads time only from here, never from the system clock.
#pragma once

namespace engine {

struct TimeState {
    double time = 0.0;                 // game time since start, seconds (scaled)
    double unscaledTime = 0.0;         // since start, ignoring the time scale
    double realtimeSinceStartup = 0.0; // wall time fed to the loop (headless: the fixed frame times)
    double fixedTime = 0.0;            // game time of the last physics step
    float deltaTime = 0.0f;            // scaled duration of this frame; the step length inside a physics step
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;      // physics step length, seconds of game time
    float timeScale = 1.0f;            // 0 stops physics steps and scaled waits
    float maximumDeltaTime = 1.0f / 3.0f;  // a long frame counts as at most this much
    long long frameCount = 0;
    int targetFrameRate = -1;          // -1: as fast as the display allows
    bool inFixedTimeStep = false;
};

// Static view of the current engine's clock.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static long long frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool inFixedTimeStep();
};

}  // namespace engine
