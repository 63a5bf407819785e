/*
 * Plays batches of whole races without a display, ridden by the autopilot, and reports win rates,
 * gold and upgrade prices per stage. Main reads the options, Simulate takes each policy through
 * the stages, RunRaces forks a process per race and gathers the outcomes as JSON over pipes, and
 * Summarise condenses them for the JSON, text and SVG reports. Race seeds depend on the master
 * seed, the stage and the race number, so the worker count does not affect the report. With
 * automatic upgrades the stages have to run in order, because levels and wallet carry over from
 * one to the next.
 */
#include "game/BalanceSim.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

#include "data/GameConfigData.h"
#include "data/UserProfileData.h"
#include "game/GameAutopilot.h"
#include "game/GameMainControl.h"
#include "game/GameSetup.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/LocalPublisherSdk.h"

namespace BalanceSim {

namespace {

// Longest a simulated race may take, start page to paid gold: two minutes of game time. A rider that never
// lets go on a jump stage never reaches the line; its race counts as lost and unfinished.
constexpr long long kMaxRaceFrames = 60LL * 60 * 2;
// Limits enforced by ParseSettings, whose refusal texts spell out the same numbers and have to
// change with them.
constexpr int kMaxSimStage = 1000;
constexpr int kMaxSimRaces = 100000;

// Makes the key under which Summarise counts slots: 1.5 becomes "x1.5", 2 becomes "x2", and 0, the
// rate of a lost race, becomes "none". The negated test sends NaN to "none" as well.
std::string RateName(float rate) {
    if (!(rate > 0.0f)) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "x%g", static_cast<double>(rate));
    return text;
}

// Returns 0 when nothing can be bought, because the tuning has no entry or the level is at its
// cap; BuyCheapest skips such a price.
int NextPrice(const GameConfigData& config, UserProfileType type, int level) {
    const ProfileConfigValue* p = config.GetProfileConfigVale(type);
    if (!p || level >= p->maxLevel) return 0;
    return config.GetLevelupCost(type, level);
}

// The format a worker process sends to its parent. The keys must match those read by
// OutcomeFromJson; nextPrice is left out because the reader derives it from the three prices.
nlohmann::json OutcomeJson(const RaceOutcome& o) {
    return {{"finished", o.finished}, {"win", o.win},       {"rank", o.rank},
            {"slotRate", o.slotRate}, {"gold", o.gold},     {"winner", o.winner},
            {"seconds", o.seconds},   {"speed", o.speedPrice}, {"brake", o.brakePrice},
            {"income", o.incomePrice}};
}

// Returns false with the reason in `error` when the text is not JSON, or when a key is missing or
// has the wrong type. The fields read up to that point have already been overwritten.
bool OutcomeFromJson(const std::string& text, RaceOutcome& o, std::string& error) {
    nlohmann::json j;
    if (engine::JsonResult r = engine::ParseJson(text, j); !r) {
        error = r.error;
        return false;
    }
    try {
        o.finished = j.at("finished").get<bool>();
        o.win = j.at("win").get<bool>();
        o.rank = j.at("rank").get<int>();
        o.slotRate = j.at("slotRate").get<float>();
        o.gold = j.at("gold").get<int>();
        o.winner = j.at("winner").get<std::string>();
        o.seconds = j.at("seconds").get<double>();
        o.speedPrice = j.at("speed").get<int>();
        o.brakePrice = j.at("brake").get<int>();
        o.incomePrice = j.at("income").get<int>();
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
    // The lowest price above 0, since 0 marks an upgrade that cannot be bought: 0, 120 and 80 give
    // 80, and three zeros leave 0.
    o.nextPrice = 0;
    for (int p : {o.speedPrice, o.brakePrice, o.incomePrice})
        if (p > 0 && (o.nextPrice == 0 || p < o.nextPrice)) o.nextPrice = p;
    return true;
}

// Writes all of `text` to `fd`, across short writes.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Gives up without a report; the parent then holds a cut-off text, which OutcomeFromJson
        // refuses.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

// Draws nothing: a race's outcome never reads a drawn frame, and building the frames the null renderer counts
// is about 40% of a headless race (perf: FrameBuilder::Build, most of it laying out the overlay's text).
class NoFrameRenderer : public engine::IRenderer {
public:
    const char* name() const override { return "none"; }
    void Render(engine::Engine&) override { ++m_Stats.frames; }
    const engine::RenderStats& stats() const override { return m_Stats; }
    bool ReadPixels(engine::RgbaImage&) override { return false; }

private:
    engine::RenderStats m_Stats;
};

// Uses nothing but its arguments, so race 7 of a stage has the same seed under every policy,
// worker count and batch size. A longer batch therefore begins with the races of a shorter one.
uint64_t RaceSeed(uint64_t seed, int stage, int index) {
    // splitmix64 over the three numbers: nearby seeds, stages and races give unrelated streams.
    uint64_t z = seed * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(stage) * 0xBF58476D1CE4E5B9ULL +
                 static_cast<uint64_t>(index) * 0x94D049BB133111EBULL;
    // Shifting folds the high bits into the low ones and the multiplication spreads them upwards
    // again. Unsigned overflow wraps by definition, so the result is the same on every platform.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Boots an engine of its own, rides one race in it and returns what happened. The result is
// collected from the game's log events through a sink, so renaming an event or one of its fields
// changes what is found here. With spec.pricesOnly it stops as soon as the tuning is loaded and
// only the prices matter.
RaceOutcome RunRace(const std::string& assets, const RaceSpec& spec) {
    RaceOutcome out;
    engine::EngineConfig config;
    config.seed = spec.seed;
    auto e = std::make_unique<engine::Engine>(config);
    // In-memory preferences start the race from the profile written below and not from a stored
    // one.
    e->SetPrefs(std::make_unique<engine::MemoryPrefs>());
    // These keys must match UserProfileData::Reflect, and the record must be stored before
    // GameSetup::Launch. The wallet starts at 0 because the campaign's gold is kept by Simulate.
    const nlohmann::json profile = {{"speedLevel", spec.levels.speed}, {"breakLevel", spec.levels.brake},
                                    {"goldLevel", spec.levels.income}, {"currentLevel", spec.stage},
                                    {"maxLevel", spec.stage},          {"unlockList", nlohmann::json::array()},
                                    {"goldData", {{"gold", 0}}}};
    e->prefs().SetString("UserProfileData", profile.dump());
    e->resources().SetAssetRoot(assets);
    // Ads come at once and close quickly: they change no outcome, only how long a race takes to run.
    std::string error;
    if (!engine::InstallLocalPublisherSdk(*e, "", {{"--sdk-load-delay", "0"}, {"--sdk-countdown", "1"},
                                                   {"--sdk-interstitial", "0.5"}}, error)) {
        engine::Log::Error("sim: " + error);
        return out;
    }
    engine::InstallRenderer(*e, std::make_shared<NoFrameRenderer>());
    GameSetup::Install(*e);
    auto pilot = std::make_unique<GameAutopilot>(*e, spec.policy, spec.seed, GameAutopilot::Collect::Plain);
    pilot->SetBrakeOffset(spec.brakeOffset);

    // Below 0 until race_started arrives; a finish without a start then counts as 0 seconds.
    double startedAt = -1.0;
    bool done = false;
    // Holds references to the locals `out`, `startedAt` and `done`, so it has to be removed before
    // this function returns. It is added before Launch so that no event is missed.
    const int sink = engine::Log::AddSink([&](const engine::LogRecord& r) {
        if (r.event.empty()) return;
        const nlohmann::json& f = r.fields;
        if (r.event == "race_started") {
            startedAt = r.time;
        } else if (r.event == "racer_finished" && f.value("racer", "") == "player") {
            // The player's own riding time in game seconds: a start at 4.5 and a finish at 21 give
            // 16.5.
            out.seconds = startedAt >= 0.0 ? r.time - startedAt : 0.0;
        } else if (r.event == "ranked") {
            const auto& winners = f.value("winners", nlohmann::json::array());
            if (!winners.empty() && winners.front().is_string()) out.winner = winners.front().get<std::string>();
        } else if (r.event == "result_opened") {
            out.win = f.value("win", false);
            // Rank and slot rate are forced to 0 for a lost race, whatever the event says;
            // Summarise counts rank 0 as lost and rate 0 as "none".
            out.rank = out.win ? f.value("rank", 0) : 0;
            out.slotRate = out.win ? f.value("goldRate", 0.0f) : 0.0f;
            // A lost race pays nothing and goes to the retry button.
            if (!out.win) done = true;
        } else if (r.event == "gold_paid") {
            // A won race ends here and not at result_opened, because the amount is known only once
            // the gold is paid.
            out.gold = f.value("amount", 0);
            done = true;
        }
    });
    GameSetup::Launch(*e, spec.stage);
    // Tested once before the loop as well, so a price probe runs no frame if Launch has already
    // loaded the tuning.
    if (spec.pricesOnly) done = GameMainControl::Instance().ConfigData() != nullptr;
    // Ends on a result, on the frame limit or when the engine quits; the last two leave `done`
    // false, and the race is reported as unfinished.
    for (long long i = 0; i < kMaxRaceFrames && !done && !e->hasQuit(); ++i) {
        e->Frame(engine::Engine::kHeadlessFrameTime);
        if (spec.pricesOnly) done = GameMainControl::Instance().ConfigData() != nullptr;
    }
    out.finished = done;
    // Read while the engine still exists, since the tuning is reached through its GameMainControl.
    // The prices belong to the levels this race was ridden with.
    if (const GameConfigData* c = GameMainControl::Instance().ConfigData()) {
        out.speedPrice = NextPrice(*c, UserProfileType::Accel, spec.levels.speed);
        out.brakePrice = NextPrice(*c, UserProfileType::Break, spec.levels.brake);
        out.incomePrice = NextPrice(*c, UserProfileType::Income, spec.levels.income);
    }
    // The sink goes first so that nothing logged during shutdown can alter the outcome, and the
    // autopilot goes before the engine it was given a reference to.
    engine::Log::RemoveSink(sink);
    pilot.reset();
    e.reset();
    std::string ignored;
    OutcomeFromJson(OutcomeJson(out).dump(), out, ignored);  // fills nextPrice the one way the parent does
    return out;
}

// Keeps up to `jobs` worker processes busy and returns the outcomes in the order of `specs`,
// whichever race ends first. There is no partial result: if one race fails, the whole program
// exits with code 1.
std::vector<RaceOutcome> RunRaces(const std::string& assets, const std::vector<RaceSpec>& specs, int jobs) {
    // A race in progress: `fd` is the read end of its pipe, `index` its place in `specs` and
    // `text` the JSON received so far.
    struct Worker {
        pid_t pid;
        int fd;
        size_t index;
        std::string text;
    };
    std::vector<RaceOutcome> outcomes(specs.size());
    std::vector<Worker> running;
    size_t next = 0;
    // With 0 no worker would start, and poll would wait for ever on an empty list.
    jobs = std::max(1, jobs);
    // A forked child inherits unwritten stdio text; emptying the buffers first means it has
    // nothing to print a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    // Does not return. It kills and reaps the workers still in `running`, so no race outlives the
    // program.
    auto fail = [&](size_t index, const std::string& why) {
        const RaceSpec& s = specs[index];
        std::fprintf(stderr, "gallop sim: race %zu (stage %d, seed %llu) failed: %s\n", index, s.stage,
                     static_cast<unsigned long long>(s.seed), why.c_str());
        for (Worker& w : running) {
            ::kill(w.pid, SIGKILL);
            ::close(w.fd);
            ::waitpid(w.pid, nullptr, 0);
        }
        std::exit(1);
    };
    while (next < specs.size() || !running.empty()) {
        // Every race in its own process: no state of one race's engine can reach another's.
        while (running.size() < static_cast<size_t>(jobs) && next < specs.size()) {
            int fds[2];
            if (::pipe(fds) != 0) fail(next, std::strerror(errno));
            const pid_t pid = ::fork();
            if (pid < 0) fail(next, std::strerror(errno));
            if (pid == 0) {
                ::close(fds[0]);
                // The child has inherited the read ends of the other workers' pipes. Left open,
                // they would keep those pipes alive even after the parent has gone.
                for (const Worker& w : running) ::close(w.fd);
                // Silences the worker's log output; RunRace gets its events through a sink and
                // does not need these channels.
                engine::Log::SetStderrEnabled(false);
                engine::Log::SetJsonLinesEnabled(false);
                // Closing the pipe after this marks the end of the text for the parent. The child
                // then leaves through _exit, which skips the exit handlers and static destructors
                // inherited from the parent.
                WriteAll(fds[1], OutcomeJson(RunRace(assets, specs[next])).dump());
                ::close(fds[1]);
                ::_exit(0);
            }
            ::close(fds[1]);
            // The parent has just closed its copy of the write end. Otherwise read would never
            // report the end of the text, and workers forked later would inherit that end too.
            running.push_back({pid, fds[0], next, {}});
            ++next;
        }
        // Rebuilt on every pass so that polls[i] and running[i] describe the same worker.
        std::vector<pollfd> polls;
        for (const Worker& w : running) polls.push_back({w.fd, POLLIN, 0});
        // After an interrupted wait the revents are still 0, so the loop below does nothing and
        // the outer loop polls again.
        if (::poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) fail(running.front().index, std::strerror(errno));
        // Runs backwards because a finished worker is erased from `running`: removing entry 2
        // leaves entries 0 and 1 matched with their polls.
        for (size_t i = polls.size(); i-- > 0;) {
            // A worker that has closed its pipe may show up as a hang-up without data, so POLLHUP
            // has to lead to the read as well.
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = running[i];
            char buffer[4096];
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            if (n > 0) {
                // One piece per pass is enough; whatever remains makes the next poll return at
                // once.
                w.text.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            ::close(w.fd);
            int status = 0;
            ::waitpid(w.pid, &status, 0);
            // Copied because `w` is no longer valid after the erase. The erase comes before the
            // checks so that `fail` does not kill or wait for a process already reaped.
            const Worker finished = w;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            std::string error;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                fail(finished.index, WIFSIGNALED(status) ? "worker killed by signal " + std::to_string(WTERMSIG(status))
                                                         : "worker exited with " + std::to_string(WEXITSTATUS(status)));
            // A worker that exited normally still fails the batch if its text cannot be read as an
            // outcome.
            if (!OutcomeFromJson(finished.text, outcomes[finished.index], error)) fail(finished.index, error);
        }
    }
    return outcomes;
}

// Buys one level of the cheapest upgrade the wallet can pay for, or returns false. With a wallet
// of 100 and prices 80, 60 and 0, the brake goes up one level and 40 remains. On equal prices the
// earlier offer wins: speed, then brake, then income.
bool BuyCheapest(int& wallet, Levels& levels, const RaceOutcome& pricesAt) {
    int* level = nullptr;
    int price = 0;
    const std::pair<int*, int> offers[] = {
        {&levels.speed, pricesAt.speedPrice}, {&levels.brake, pricesAt.brakePrice}, {&levels.income, pricesAt.incomePrice}};
    for (const auto& [l, p] : offers) {
        // Leaves out 0, an upgrade at its cap, and -1, a price PriceBook does not know.
        if (p <= 0 || p > wallet) continue;
        if (!level || p < price) {
            level = l;
            price = p;
        }
    }
    if (!level) return false;
    wallet -= price;
    ++*level;
    return true;
}

namespace {

// Adds up one stage's batch, which was ridden at a single set of levels.
StageReport Summarise(int stage, const Levels& levels, const std::vector<RaceOutcome>& outcomes) {
    StageReport r;
    r.stage = stage;
    r.levels = levels;
    r.races = static_cast<int>(outcomes.size());
    double gold = 0.0, seconds = 0.0;
    for (const RaceOutcome& o : outcomes) {
        r.unfinished += o.finished ? 0 : 1;
        // Two different measures: `wins` needs rank 1, `parked` takes any won result. Four races
        // at rank 1, three won at rank 2 and three lost give 4 and 7.
        r.wins += o.win && o.rank == 1 ? 1 : 0;
        r.parked += o.win ? 1 : 0;
        ++r.ranks[o.rank];
        ++r.slots[RateName(o.slotRate)];
        if (!o.winner.empty() && o.winner != "player") ++r.rivalWins[o.winner];
        gold += o.gold;
        seconds += o.seconds;
    }
    if (!outcomes.empty()) {
        // Averaged over all races, so lost ones pull the mean down.
        r.meanGold = gold / static_cast<double>(outcomes.size());
        r.meanSeconds = seconds / static_cast<double>(outcomes.size());
        // The first outcome will do, because the next price depends on the levels and these are
        // the same for the whole batch.
        r.nextPrice = outcomes.front().nextPrice;
    }
    return r;
}

// The prices of the next level of each upgrade at `levels`: one race of the campaign reads them from the
// game's tuning, so the campaign needs the price at levels the batch did not race with.
struct PriceBook {
    std::map<std::pair<int, int>, int> prices;  // (kind, level) -> price, 0 at the cap
    // A price not learned yet comes back as -1, which Simulate must tell apart from 0, an upgrade
    // at its cap. The kinds 0, 1 and 2 have to agree with Learn.
    RaceOutcome At(const Levels& l) const {
        RaceOutcome o;
        auto find = [&](int kind, int level) {
            auto it = prices.find({kind, level});
            return it == prices.end() ? -1 : it->second;
        };
        o.speedPrice = find(0, l.speed);
        o.brakePrice = find(1, l.brake);
        o.incomePrice = find(2, l.income);
        return o;
    }
    // `o` must come from a race ridden at exactly these levels, or prices are filed under the
    // wrong level.
    void Learn(const Levels& l, const RaceOutcome& o) {
        prices[{0, l.speed}] = o.speedPrice;
        prices[{1, l.brake}] = o.brakePrice;
        prices[{2, l.income}] = o.incomePrice;
    }
};

}  // namespace

// Rides every stage of every policy and returns one report per policy, in the order of the
// settings. Within a stage the races share the same levels, so they can run side by side;
// purchases take effect from the next stage.
std::vector<PolicyReport> Simulate(const std::string& assets, const Settings& s) {
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
    const int jobs = s.jobs > 0 ? s.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<PolicyReport> reports;
    for (AutopilotMode policy : s.policies) {
        PolicyReport report;
        report.policy = RacerAutopilot::ModeName(policy);
        // Levels, wallet and price book start afresh here, so one policy's campaign does not
        // influence another's.
        Levels levels = s.upgrades == Settings::Upgrades::Fixed ? s.fixed : Levels{};
        int wallet = 0;
        PriceBook book;
        for (int stage = s.firstStage; stage <= s.lastStage; ++stage) {
            std::vector<RaceSpec> specs;
            // The policy is not part of the seed, so policies are compared on the same set of
            // seeds.
            for (int i = 0; i < s.races; ++i) specs.push_back({stage, RaceSeed(s.seed, stage, i), policy, levels, s.brakeOffset});
            const std::vector<RaceOutcome> outcomes = RunRaces(assets, specs, jobs);
            StageReport sr = Summarise(stage, levels, outcomes);
            if (s.upgrades == Settings::Upgrades::Auto) {
                // The campaign: the stage's races in order until the first one the player is paid for, each paying its gold and
                // followed by every purchase the wallet allows; a stage never won is left after all of them.
                book.Learn(levels, outcomes.front());
                for (const RaceOutcome& o : outcomes) {
                    ++sr.campaignRaces;
                    // The same ceiling as in UserGoldData::AddGold.
                    wallet = std::min(wallet + o.gold, kMaxGold);
                    // Comes to an end because each purchase takes a price above 0 from the wallet.
                    for (;;) {
                        RaceOutcome prices = book.At(levels);
                        if (prices.speedPrice < 0 || prices.brakePrice < 0 || prices.incomePrice < 0) {
                            // A level no race has raced with yet: a game booted at it reads the prices.
                            RaceSpec probe{stage, s.seed, policy, levels, 0.0f, true};
                            // After buying speed at 1/1/1 the levels are 2/1/1 and the price at
                            // speed level 2 is unknown, so one probe is run there. What it learns
                            // stays in the book for the rest of this policy.
                            book.Learn(levels, RunRaces(assets, {probe}, 1).front());
                            prices = book.At(levels);
                        }
                        if (!BuyCheapest(wallet, levels, prices)) break;
                    }
                    // Races after the first paid one stay in the stage's statistics but earn the
                    // campaign nothing.
                    if (o.win) break;
                }
            }
            report.stages.push_back(std::move(sr));
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

// Writes rates as fractions from 0 to 1, where ReportText prints percentages.
std::string ReportJson(const Settings& s, const std::vector<PolicyReport>& reports) {
    nlohmann::json policies = nlohmann::json::array();
    for (const PolicyReport& p : reports) {
        nlohmann::json stages = nlohmann::json::array();
        for (const StageReport& r : p.stages) {
            nlohmann::json ranks = nlohmann::json::object();
            for (const auto& [rank, n] : r.ranks) ranks[rank == 0 ? std::string("lost") : std::to_string(rank)] = n;
            stages.push_back({{"stage", r.stage},
                              {"levels", {{"speed", r.levels.speed}, {"brake", r.levels.brake}, {"income", r.levels.income}}},
                              {"races", r.races},
                              {"winRate", r.races ? static_cast<double>(r.wins) / r.races : 0.0},
                              {"parkRate", r.races ? static_cast<double>(r.parked) / r.races : 0.0},
                              {"ranks", ranks},
                              {"slots", r.slots},
                              {"meanGold", r.meanGold},
                              {"nextUpgradePrice", r.nextPrice},
                              {"rivalWinRate", [&] {
                                   nlohmann::json j = nlohmann::json::object();
                                   // Needs no test for zero races, since a rival's win can only
                                   // have come from a race.
                                   for (const auto& [name, n] : r.rivalWins) j[name] = static_cast<double>(n) / r.races;
                                   return j;
                               }()},
                              {"meanSeconds", r.meanSeconds},
                              {"campaignRaces", r.campaignRaces},
                              {"unfinished", r.unfinished}});
        }
        policies.push_back({{"policy", p.policy}, {"stages", stages}});
    }
    const char* upgrades = s.upgrades == Settings::Upgrades::Auto ? "auto" : s.upgrades == Settings::Upgrades::None ? "none" : "fixed";
    nlohmann::json out = {{"seed", s.seed}, {"racesPerStage", s.races}, {"upgrades", upgrades},
                          {"brakeOffset", s.brakeOffset}, {"policies", policies}};
    return out.dump(2) + "\n";
}

// Prints one table per policy. The campaign race count and the unfinished races appear only in the
// JSON report.
std::string ReportText(const std::vector<PolicyReport>& reports) {
    std::ostringstream out;
    char line[512];
    for (const PolicyReport& p : reports) {
        out << "policy " << p.policy << "\n";
        out << "stage  levels     win%  park%  ranks 1/2/3/lost   gold  next  secs  rivals' wins      slots\n";
        for (const StageReport& r : p.stages) {
            // A rank nobody reached has no entry in the map and prints as 0; key 0 holds the lost
            // races.
            auto rank = [&](int k) {
                auto it = r.ranks.find(k);
                return it == r.ranks.end() ? 0 : it->second;
            };
            std::string rivals, slots;
            for (const auto& [name, n] : r.rivalWins) rivals += name + ":" + std::to_string(n) + " ";
            for (const auto& [name, n] : r.slots) slots += name + ":" + std::to_string(n) + " ";
            char levels[32];
            std::snprintf(levels, sizeof levels, "%d/%d/%d", r.levels.speed, r.levels.brake, r.levels.income);
            std::snprintf(line, sizeof line, "%5d  %-9s %5.1f  %5.1f  %3d/%3d/%3d/%3d  %6.0f %5d %5.2f  %-17s %s\n", r.stage,
                          levels, r.races ? 100.0 * r.wins / r.races : 0.0, r.races ? 100.0 * r.parked / r.races : 0.0, rank(1), rank(2), rank(3), rank(0), r.meanGold,
                          r.nextPrice, r.meanSeconds, rivals.empty() ? "-" : rivals.c_str(), slots.c_str());
            out << line;
        }
    }
    return out.str();
}

// Draws two panels over a common stage axis, win rate above and gold below, with one colour per
// policy. A first pass over the reports finds the stage range and the largest amount, from which
// the scales are derived before anything is drawn.
std::string ReportSvg(const std::vector<PolicyReport>& reports) {
    // The panels cover y 50 to 300 and 390 to 640. The right margin of 160 holds the legend, which
    // leaves 900 - 70 - 160 = 670 for the plot.
    constexpr double kWidth = 900, kHeight = 700, kLeft = 70, kRight = 160, kPanel = 250, kTop1 = 50, kTop2 = 390;
    const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd"};
    int first = 1, last = 1;
    double maxGold = 10.0;
    bool any = false;
    for (const PolicyReport& p : reports)
        for (const StageReport& r : p.stages) {
            // The first stage seen replaces the initial 1; otherwise a report on stages 20 to 30
            // would have an axis starting at 1.
            first = any ? std::min(first, r.stage) : r.stage;
            last = any ? std::max(last, r.stage) : r.stage;
            any = true;
            maxGold = std::max({maxGold, r.meanGold, static_cast<double>(r.nextPrice)});
        }
    // At least 1, so that a single stage does not divide by zero; it is drawn at the left edge.
    const double span = std::max(1, last - first);
    const double plotW = kWidth - kLeft - kRight;
    auto x = [&](int stage) { return kLeft + plotW * (stage - first) / span; };
    // SVG's y grows downwards, so the rate is turned over: 1 lies at y 50, 0.5 at 175 and 0 at
    // 300.
    auto yRate = [&](double rate) { return kTop1 + kPanel * (1.0 - rate); };
    // maxGold is at least 10, so logMax is at least log10(12), about 1.08, and the divisor in
    // yGold stays above 0.
    const double logMax = std::log10(maxGold * 1.2), logMin = 1.0;  // gold from 10 up
    // Amounts under 10, including 0, which has no logarithm, lie on the bottom line. With a
    // maxGold of 1000 the top is 1200, and 100 gold lands about 48% of the way up.
    auto yGold = [&](double g) { return kTop2 + kPanel * (1.0 - (std::log10(std::max(g, 10.0)) - logMin) / (logMax - logMin)); };
    std::ostringstream o;
    char b[256];
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::snprintf(b, sizeof b, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
                  kWidth, kHeight, kWidth, kHeight);
    o << b << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    o << "<text x=\"" << kLeft << "\" y=\"30\" font-size=\"16\">Win rate per stage</text>\n";
    std::snprintf(b, sizeof b, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"16\">Gold per race (solid) and price of the next upgrade (dashed), log scale</text>\n", kLeft, kTop2 - 20);
    o << b;
    // The human target band and the ideal floor.
    std::snprintf(b, sizeof b, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff3c4\"/>\n", kLeft, yRate(0.85), plotW, yRate(0.55) - yRate(0.85));
    o << b;
    std::snprintf(b, sizeof b, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>\n", kLeft, yRate(0.95), kLeft + plotW, yRate(0.95));
    o << b;
    // SVG paints in document order, so the frames and curves written after the band stay visible
    // on top of it.
    for (double top : {kTop1, kTop2}) {
        std::snprintf(b, sizeof b, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"black\"/>\n", kLeft, top, plotW, kPanel);
        o << b;
    }
    for (int k = 0; k <= 4; ++k) {
        const double rate = k / 4.0;
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d%%</text>\n", kLeft - 6, yRate(rate) + 4, k * 25);
        o << b;
    }
    // One label per power of ten: a maxGold of 1000 gives 10, 100 and 1000.
    for (double g = 10.0; g <= maxGold * 1.2; g *= 10.0) {
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.0f</text>\n", kLeft - 6, yGold(g) + 4, g);
        o << b;
    }
    // Thins out the labels on long ranges: stages 1 to 100 give a step of 6 and 17 labels. The
    // minimum of 1 keeps the loop moving on short ranges.
    const int step = std::max(1, (last - first) / 15);
    for (int stage = first; stage <= last; stage += step)
        for (double base : {kTop1 + kPanel, kTop2 + kPanel}) {
            std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d</text>\n", x(stage), base + 16, stage);
            o << b;
        }
    std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">stage</text>\n", kLeft + plotW / 2, kHeight - 10);
    o << b;
    for (size_t i = 0; i < reports.size(); ++i) {
        const PolicyReport& p = reports[i];
        // Colours repeat from the fifth policy on.
        const char* c = colours[i % 4];
        std::string win, gold, price;
        for (const StageReport& r : p.stages) {
            std::snprintf(b, sizeof b, "%.1f,%.1f ", x(r.stage), yRate(r.races ? static_cast<double>(r.wins) / r.races : 0.0));
            win += b;
            std::snprintf(b, sizeof b, "%.1f,%.1f ", x(r.stage), yGold(r.meanGold));
            gold += b;
            // At the cap there is no price, so the point is left out instead of dropping to the
            // bottom; the dashed line joins its neighbours directly.
            if (r.nextPrice > 0) {
                std::snprintf(b, sizeof b, "%.1f,%.1f ", x(r.stage), yGold(r.nextPrice));
                price += b;
            }
        }
        o << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << c << "\" points=\"" << win << "\"/>\n";
        o << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << c << "\" points=\"" << gold << "\"/>\n";
        o << "<polyline fill=\"none\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\" stroke=\"" << c << "\" points=\"" << price << "\"/>\n";
        const double ly = kTop1 + 20 + 20 * static_cast<double>(i);
        std::snprintf(b, sizeof b, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n", kWidth - kRight + 15, ly, kWidth - kRight + 45, ly, c);
        o << b;
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", kWidth - kRight + 52, ly + 4, p.policy.c_str());
        o << b;
    }
    // Placed under the legend, whose fourth row is at y 130.
    std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#8a6d00\">human target 55-85%%</text>\n", kWidth - kRight + 15, kTop1 + 110);
    o << b;
    std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#555\">ideal floor 95%%</text>\n", kWidth - kRight + 15, kTop1 + 128);
    o << b << "</svg>\n";
    return o.str();
}

namespace {

const char* kSimUsage =
    "usage: gallop sim --stages A..B [--races N] [--policy ideal|human|hold[,...]] [--seed S]\n"
    "                  [--upgrades auto|none|speed=L,brake=L,income=L] [--late SECONDS] [--jobs N] [--json]\n"
    "                  [--svg FILE]\n"
    "\n"
    "Runs whole races of the game headless, ridden by the autopilot, and reports per stage the player's win\n"
    "rate, ranks, slot rates, gold per race, each rival's wins and the race length in game seconds.\n"
    "  --upgrades auto   a campaign: after every race the cheapest affordable upgrades are bought\n"
    "  --late S          every brake release S seconds late (negative: early)\n"
    "  --jobs N          worker processes (default: every core); the report does not depend on it\n";

// Accepts the text only if all of it is one number within min..max; "12x" and an empty text are
// refused, and `out` then keeps its value. errno is cleared first because strtoll sets it on
// overflow but does not reset it on success.
bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || !end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// Reads a list such as "speed=5,income=3"; upgrades not named keep the value passed in, here the
// brake, and a repeated name takes its last value. On a refusal the entries read before it have
// already been applied.
bool ParseLevels(const std::string& text, Levels& levels) {
    std::stringstream in(text);
    std::string part;
    bool any = false;
    while (std::getline(in, part, ',')) {
        const size_t eq = part.find('=');
        long long v = 0;
        if (eq == std::string::npos || !ParseInt(part.substr(eq + 1), 1, kMaxUpgradeLevel, v)) return false;
        const std::string key = part.substr(0, eq);
        if (key == "speed") levels.speed = static_cast<int>(v);
        else if (key == "brake") levels.brake = static_cast<int>(v);
        else if (key == "income") levels.income = static_cast<int>(v);
        else return false;
        any = true;
    }
    return any;
}

}  // namespace

// Returns -1 when the run may go on; any other value is the exit code for Main, 0 after the help
// text and 2 after a refused option.
int ParseSettings(int argc, char** argv, Settings& s) {
    bool stages = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves `i` on, so the value is not read as an option afterwards. The next argument is
        // taken whatever it looks like, which lets "--late -0.1" work.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gallop sim: %s needs a value\n", a.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto refuse = [&](const std::string& v, const char* what) {
            std::fprintf(stderr, "gallop sim: %s needs %s, got '%s'\n", a.c_str(), what, v.c_str());
            return 2;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kSimUsage, stdout);
            return 0;
        } else if (a == "--stages") {
            if (!value(v)) return 2;
            const size_t dots = v.find("..");
            long long from = 0, to = 0;
            // A single number stands for a range of one stage: "5" becomes 5..5.
            const bool ok = dots == std::string::npos
                                ? ParseInt(v, 1, kMaxSimStage, from) && (to = from, true)
                                : ParseInt(v.substr(0, dots), 1, kMaxSimStage, from) &&
                                      ParseInt(v.substr(dots + 2), 1, kMaxSimStage, to) && from <= to;
            if (!ok) return refuse(v, "A..B with 1 <= A <= B <= 1000");
            s.firstStage = static_cast<int>(from);
            s.lastStage = static_cast<int>(to);
            stages = true;
        } else if (a == "--races") {
            if (!value(v)) return 2;
            if (!ParseInt(v, 1, kMaxSimRaces, n)) return refuse(v, "a number from 1 to 100000");
            s.races = static_cast<int>(n);
        } else if (a == "--policy") {
            if (!value(v)) return 2;
            // The list given replaces the policies already in the settings, including those of an
            // earlier --policy.
            s.policies.clear();
            std::stringstream in(v);
            std::string part;
            while (std::getline(in, part, ',')) {
                AutopilotMode mode;
                if (!RacerAutopilot::ParseMode(part, mode)) return refuse(v, "ideal, human or hold (or a list: ideal,human)");
                s.policies.push_back(mode);
            }
            // Catches an empty value, for which the loop above does not run at all.
            if (s.policies.empty()) return refuse(v, "ideal, human or hold");
        } else if (a == "--seed") {
            if (!value(v)) return 2;
            if (!ParseInt(v, 0, std::numeric_limits<long long>::max(), n)) return refuse(v, "a whole number of at least 0");
            s.seed = static_cast<uint64_t>(n);
        } else if (a == "--upgrades") {
            if (!value(v)) return 2;
            if (v == "auto") {
                s.upgrades = Settings::Upgrades::Auto;
            } else if (v == "none") {
                s.upgrades = Settings::Upgrades::None;
            } else if (ParseLevels(v, s.fixed = Levels{})) {
                // The condition reset s.fixed before parsing, so a repeated option does not
                // inherit levels from the first.
                s.upgrades = Settings::Upgrades::Fixed;
            } else {
                return refuse(v, "auto, none or speed=L,brake=L,income=L (levels from 1)");
            }
        } else if (a == "--late") {
            if (!value(v)) return 2;
            char* end = nullptr;
            const double late = std::strtod(v.c_str(), &end);
            // Written as a negated range so that "nan", which strtod accepts, is refused too.
            if (v.empty() || !end || *end != '\0' || !(late >= -1.0 && late <= 1.0)) return refuse(v, "seconds from -1 to 1");
            s.brakeOffset = static_cast<float>(late);
        } else if (a == "--jobs") {
            if (!value(v)) return 2;
            if (!ParseInt(v, 1, 1024, n)) return refuse(v, "a number from 1 to 1024");
            s.jobs = static_cast<int>(n);
        } else if (a == "--json") {
            s.json = true;
        } else if (a == "--svg") {
            if (!value(v)) return 2;
            if (v.empty()) return refuse(v, "a file name");
            s.svg = v;
        } else {
            std::fprintf(stderr, "gallop sim: unknown option '%s' (see gallop sim --help)\n", a.c_str());
            return 2;
        }
    }
    // Checked after the loop, so --help works without a stage range.
    if (!stages) {
        std::fprintf(stderr, "gallop sim: --stages A..B is needed (see gallop sim --help)\n");
        return 2;
    }
    return -1;
}

// Returns 0 on success, 1 if the SVG cannot be written, or the code from ParseSettings. A failed
// race ends the program inside RunRaces and does not come back here.
int Main(int argc, char** argv, const std::string& assets) {
    Settings s;
    if (int code = ParseSettings(argc, argv, s); code >= 0) return code;
    engine::Log::SetStderrEnabled(false);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<PolicyReport> reports = Simulate(assets, s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Counts the races in the reports; price probes of a campaign add to the time but not to this
    // number.
    int races = 0;
    for (const PolicyReport& p : reports)
        for (const StageReport& r : p.stages) races += r.races;
    // Has to follow the same rule as in Simulate, or the speed per core is worked out for the
    // wrong number of workers.
    const int jobs = s.jobs > 0 ? s.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Speed goes to stderr: the report on stdout depends only on the seed, the settings and the content.
    std::fprintf(stderr, "gallop sim: %d races in %.1f s on %d workers: %.2f races/s, %.2f races/s per core\n", races,
                 seconds, jobs, races / seconds, races / seconds / jobs);
    const std::string text = s.json ? ReportJson(s, reports) : ReportText(reports);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!s.svg.empty()) {
        std::ofstream out(s.svg, std::ios::binary | std::ios::trunc);
        out << ReportSvg(reports);
        // Closed before the test so that an error while flushing the last data is noticed as well.
        out.close();
        if (!out) {
            std::fprintf(stderr, "gallop sim: cannot write the SVG to '%s'\n", s.svg.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace BalanceSim
