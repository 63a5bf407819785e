// Killing the game in the middle of real races: a process plays races with the autopilot on the real store,
// buying upgrades on the start page, and reports every profile it saved after a win or an upgrade; it is
// SIGKILLed at a random moment and started again on the same folder. Every restart must find a store that
// opens without an error and a profile no older than the last one reported saved. CI runs a few rounds;
// `make soak` runs 200 (GALLOP_KILL_ROUNDS).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/GameTestKit.h"

namespace {

namespace fs = std::filesystem;
using gametest::GameOptions;
using gametest::GameRun;

// Plays races forever, writing each saved profile text as one line on `report`; never returns.
[[noreturn]] void RaceUntilKilled(const fs::path& folder, uint64_t seed, int report) {
    GameOptions o;
    o.seed = seed;
    GameRun* run = new GameRun(o, folder);  // never destroyed: the process ends by the kill
    engine::Engine& e = run->engine();
    // A win saves and flushes the profile before it logs the payment; an upgrade logs first and saves right
    // after, so its profile is reported once the frame is over.
    bool saved = false;
    engine::Log::AddSink([&](const engine::LogRecord& r) { saved |= r.event == "gold_paid" || r.event == "upgrade_bought"; });
    e.AddSystem(engine::FramePhase::LateUpdate, [&] {
        if (!saved) return;
        saved = false;
        const std::string line = e.prefs().GetString("UserProfileData", "") + "\n";
        if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    });
    // A player who buys before each race: the start area is held back while the upgrade panel slides in and
    // each card is pressed once (one the wallet cannot pay does nothing), then the autopilot taps to start.
    static const char* const kCards[] = {"UI_StartPage/UpgradePanel/LevelUpItem_speed/AddButton",
                                         "UI_StartPage/UpgradePanel/LevelUpItem_break/AddButton",
                                         "UI_StartPage/UpgradePanel/LevelUpItem_income/AddButton"};
    GameManager* seen = nullptr;
    double shopFrom = 0.0;
    int card = 0;
    e.AddSystem(engine::FramePhase::LateUpdate, [&] {
        GameManager* race = GameManager::instance();
        engine::GameObject* start = engine::FindUiObject("UI_StartPage/StartArea");
        if (!race || race->phase() != RacePhase::Ready || !start) return;
        const double now = engine::Time::unscaledTime();
        if (race != seen) {
            seen = race;
            shopFrom = now + 2.2;
            card = 0;
            start->SetActive(false);
        }
        if (card < 3 && now >= shopFrom + 0.3 * card) run->Click(kCards[card++]);
        if (card == 3 && now >= shopFrom + 1.0) start->SetActive(true);
    });
    for (;;) run->Step();
}

struct Saved {
    int maxLevel = 0, speed = 0, brake = 0, income = 0, gold = 0;
    static Saved From(const nlohmann::json& j) {
        Saved s;
        s.maxLevel = j.value("maxLevel", 0);
        s.speed = j.value("speedLevel", 0);
        s.brake = j.value("breakLevel", 0);
        s.income = j.value("goldLevel", 0);
        s.gold = j.contains("goldData") ? j["goldData"].value("gold", 0) : 0;
        return s;
    }
    // Progress only goes forward: stages and levels never fall, and with them unchanged only gold was added.
    bool NoOlderThan(const Saved& o) const {
        if (maxLevel < o.maxLevel || speed < o.speed || brake < o.brake || income < o.income) return false;
        const bool same = maxLevel == o.maxLevel && speed == o.speed && brake == o.brake && income == o.income;
        return !same || gold >= o.gold;
    }
    std::string Text() const {
        return "stage " + std::to_string(maxLevel) + ", levels " + std::to_string(speed) + "/" + std::to_string(brake) + "/" +
               std::to_string(income) + ", gold " + std::to_string(gold);
    }
};

TEST(KillRaces, KilledMidRaceTheStoreAlwaysOpensWithTheLastSavedProfile) {
    const char* env = std::getenv("GALLOP_KILL_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 5;
    const fs::path folder = gametest::FreshFolder("kill_races");
    std::mt19937 random(20261225);
    // Kill moments spread over one and a half times what the first round took from launch to its first save,
    // so a slower build (the sanitizers) is killed as often mid-race as a fast one.
    long long firstSaveMs = 0;
    Saved last;
    int reports = 0;

    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RaceUntilKilled(folder, 100 + static_cast<uint64_t>(round), fds[1]);
        }
        close(fds[1]);
        std::string pending;
        auto take = [&](const char* data, ssize_t n) {
            pending.append(data, static_cast<size_t>(n));
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
                last = Saved::From(nlohmann::json::parse(pending.substr(0, nl), nullptr, false));
                ++reports;
            }
        };
        const auto launched = std::chrono::steady_clock::now();
        auto until = launched + std::chrono::milliseconds(
                                    round == 0 ? 60000 : std::uniform_int_distribution<long long>(50, firstSaveMs * 3 / 2)(random));
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            take(buffer, n);
            if (round == 0 && firstSaveMs == 0 && reports > 0) {
                firstSaveMs = std::max<long long>(100, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           std::chrono::steady_clock::now() - launched).count());
                until = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::uniform_int_distribution<long long>(0, firstSaveMs / 2)(random));
            }
        }
        if (round == 0) {
            ASSERT_GT(firstSaveMs, 0) << "the first round saved nothing in a minute";
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A report written just before the kill is a save that finished too.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) take(buffer, n);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round << " status " << status;

        SCOPED_TRACE("round " + std::to_string(round));
        engine::LogCapture log;
        engine::Log::SetStderrEnabled(false);
        engine::Engine e;
        auto store = std::make_unique<engine::SqlitePrefs>(folder);
        ASSERT_TRUE(store->IsPersistent());
        e.SetPrefs(std::move(store));
        auto profile = UserProfileData::Load();
        engine::Log::SetStderrEnabled(true);
        for (const auto& r : log.records) ASSERT_NE(r.level, engine::LogLevel::Error) << r.text;
        const Saved stored = Saved::From(nlohmann::json::parse(e.prefs().GetString("UserProfileData", "{}"), nullptr, false));
        ASSERT_TRUE(stored.NoOlderThan(last)) << "stored " << stored.Text() << ", last saved " << last.Text();
    }
    EXPECT_GT(last.maxLevel, 1) << "no race was won before a kill: the kills came too early to test anything";
    std::cout << rounds << " kills, " << reports << " saves reported, last: " << last.Text() << "\n";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
