// The balance simulator behind `gallop sim`: whole races of the real game run headless by the autopilot, one
// race per worker process on every core, merged in race order so a seed gives the same report on any
// number of cores. `--upgrades auto` plays a campaign through the stages, buying the cheapest affordable
// upgrade after every race.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "racer/RacerAutopilot.h"

namespace BalanceSim {

struct Levels {
    int speed = 1;
    int brake = 1;
    int income = 1;
};

// One race to run: everything its outcome depends on besides the shipped content.
struct RaceSpec {
    int stage = 1;
    uint64_t seed = 1;
    AutopilotMode policy = AutopilotMode::Ideal;
    Levels levels;
    float brakeOffset = 0.0f;  // seconds every brake release comes late (negative: early)
    bool pricesOnly = false;   // boot the game only far enough to read the upgrade prices at `levels`
};

// What one race gave, read from the game's structured log.
struct RaceOutcome {
    bool finished = false;     // the result came within two minutes of game time
    bool win = false;
    int rank = 0;              // 1.. among the winners; 0 for a loss
    float slotRate = 0.0f;     // the rate of the slot the player stopped on (0 outside the park)
    int gold = 0;              // gold paid for the race
    std::string winner;        // the racer ranked first ("player", "bot1".."bot3"), empty when nobody won
    double seconds = 0.0;      // game seconds from the start to the player coming to rest
    int nextPrice = 0;         // price of the cheapest next upgrade at the race's levels (0: all at the cap)
    int speedPrice = 0, brakePrice = 0, incomePrice = 0;  // each upgrade's next price, 0 at its cap
};

// Runs one race in this process with a fresh engine (assets from `assets`); the caller's log sinks hear it.
RaceOutcome RunRace(const std::string& assets, const RaceSpec& spec);

// Runs every spec, `jobs` worker processes at a time, and returns the outcomes in spec order.
std::vector<RaceOutcome> RunRaces(const std::string& assets, const std::vector<RaceSpec>& specs, int jobs);

// The seed of race `index` of `stage` under the run's seed: independent of the order races are run in.
uint64_t RaceSeed(uint64_t seed, int stage, int index);

// After a race that paid `gold`, the campaign's purchase: the cheapest next upgrade it can afford (speed,
// then brake, then income between equal prices). Returns false when none is affordable.
bool BuyCheapest(int& wallet, Levels& levels, const RaceOutcome& pricesAt);

struct StageReport {
    int stage = 0;
    Levels levels;
    int races = 0;
    int wins = 0;    // races the player was ranked first in
    int parked = 0;  // races the player came to rest inside the park area (paid, at any rank)
    int unfinished = 0;  // races with no result within two minutes of game time (counted as lost)
    std::map<int, int> ranks;          // rank (0: lost) -> races
    std::map<std::string, int> slots;  // slot rate as written ("x2", "none") -> races
    std::map<std::string, int> rivalWins;
    double meanGold = 0.0;
    double meanSeconds = 0.0;
    int nextPrice = 0;
    int campaignRaces = 0;  // races the campaign spent on this stage (auto upgrades only)
};

struct PolicyReport {
    std::string policy;
    std::vector<StageReport> stages;
};

struct Settings {
    int firstStage = 1, lastStage = 1;
    int races = 10;
    std::vector<AutopilotMode> policies{AutopilotMode::Ideal};
    uint64_t seed = 1;
    enum class Upgrades { None, Auto, Fixed } upgrades = Upgrades::None;
    Levels fixed;
    float brakeOffset = 0.0f;
    int jobs = 0;  // 0: every core
    bool json = false;
    std::string svg;
};

// Parses the words after `sim`; returns -1 to go on, or the exit code (usage or a refused value on stderr).
int ParseSettings(int argc, char** argv, Settings& settings);

// The report of every policy: a pure function of the settings (but for jobs) and the content.
std::vector<PolicyReport> Simulate(const std::string& assets, const Settings& settings);

std::string ReportJson(const Settings& settings, const std::vector<PolicyReport>& reports);
std::string ReportText(const std::vector<PolicyReport>& reports);
// The difficulty curve: win rate per stage for each policy, and gold per race against the next upgrade's price.
std::string ReportSvg(const std::vector<PolicyReport>& reports);

// `gallop sim ...`: argv[0] is "sim".
int Main(int argc, char** argv, const std::string& assets);

}  // namespace BalanceSim
