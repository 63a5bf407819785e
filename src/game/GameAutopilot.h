// Plays the game as a person would, for tests, tools and demos: rides the player's racer through the racer
// autopilot, taps the start area, presses OK on popups, closes a rewarded ad once it has paid, and collects
// on the result page (with the plain button, or the rewarded multiplier). Screens are pressed through real
// pointer events, so every press goes the way a finger's would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/app/Random.h"
#include "platform/scene/Object.h"
#include "racer/RacerAutopilot.h"

namespace engine {
class Engine;
}

class GameManager;

class GameAutopilot {
public:
    enum class Collect { Plain, Rewarded };

    // A press every so often at most, so a page that is still fading in is pressed again once it takes input.
    static constexpr double kPressIntervalSeconds = 0.35;
    // How long it waits on the result page for a rewarded ad before it collects with the plain button.
    static constexpr double kRewardedPatienceSeconds = 3.0;

    GameAutopilot(engine::Engine& engine, AutopilotMode mode, uint64_t seed, Collect collect);
    ~GameAutopilot();
    GameAutopilot(const GameAutopilot&) = delete;
    GameAutopilot& operator=(const GameAutopilot&) = delete;

    // Every brake release of the rider this many seconds late (negative: early), from the next race scene on.
    void SetBrakeOffset(float seconds) { m_BrakeOffset = seconds; }

    // Races whose scene has been left for the next one.
    int racesDone() const { return m_RacesDone; }
private:
    // Which buttons the autopilot presses, first match wins.
    static std::vector<std::string> PressOrder(Collect collect);

    void Frame();
    bool Press(const std::string& path);

    engine::Engine& m_Engine;
    AutopilotMode m_Mode;
    // The human rider's reaction errors: its own stream, seeded once, so a run of races replays exactly.
    engine::RandomSource m_Random;
    // A fresh rider for every race scene.
    std::unique_ptr<RacerAutopilot> m_Racer;
    Collect m_Collect;
    engine::Ref<GameManager> m_Race;
    int m_System = -1;
    int m_LogSink = -1;
    int m_RacesDone = 0;
    double m_NextPress = 0.0;
    double m_ResultSince = -1.0;
    float m_BrakeOffset = 0.0f;  // seconds
    const std::vector<std::string> m_PressOrder;
};
