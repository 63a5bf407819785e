// The random-input soak behind `gallop soak`: the whole game headless in one process for many races, played
// by random presses, releases, back keys and clicks on random visible buttons, with the real store in a
// scratch folder. It reports resident memory early and at the end; run under the sanitizers it finds memory
// errors and leaks that scripted races never reach.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app/Random.h"

namespace engine {
class Engine;
}

// Queues random input every frame: a finger that goes down and up at random places and times, the back key
// now and then, and presses on random visible buttons. Never the back key on or next to the start page,
// where it quits.
class RandomInputPlayer {
public:
    // Mean rates, per second of game time.
    static constexpr double kPressRate = 3.0;
    static constexpr double kReleaseRate = 1.5;
    static constexpr double kBackRate = 0.05;
    static constexpr double kButtonRate = 1.0;
    static constexpr double kLeaveRate = 0.01;  // buttons and the back key while riding a race

    RandomInputPlayer(engine::Engine& engine, uint64_t seed);
    ~RandomInputPlayer();
    RandomInputPlayer(const RandomInputPlayer&) = delete;
    RandomInputPlayer& operator=(const RandomInputPlayer&) = delete;

    long long presses() const { return m_Presses; }
    long long buttons() const { return m_Buttons; }
    long long backs() const { return m_Backs; }

private:
    void Frame();
    bool Chance(double ratePerSecond, double seconds);
    void ClickRandomButton();

    engine::Engine& m_Engine;
    engine::RandomSource m_Random;
    int m_System = -1;
    bool m_Down = false;
    long long m_Presses = 0, m_Buttons = 0, m_Backs = 0;
};

namespace Soak {

// Resident memory of this process in MiB (0 where the system does not say).
double ResidentMiB();

// The group an error line's text counts under in the report: the text with each number (digits with an
// optional sign, fraction and exponent) replaced by "N", so "player - slowdownDistance = 12.5" and
// "player - slowdownDistance = -3" are one kind of error. Words that only hold a number's letters ("nan",
// "inf") stay as they are: a distance that is not a number is another fault than a wrong one.
std::string ErrorGroup(const std::string& text);

// `gallop soak --races N [--seed S] [--early K]`: argv[0] is "soak". Exit 0 when every race ended.
int Main(int argc, char** argv, const std::string& assets);

}  // namespace Soak
