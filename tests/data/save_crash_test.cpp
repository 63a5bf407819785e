// Killing the game while it saves: a process saving the profile, the map cursor and the history through the
// real on-disk store is SIGKILLed at random moments, 200 times on the same folder, and every restart finds
// a store that opens cleanly and holds at least everything that was flushed before the kill.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/PlayerPlayedHistory.h"
#include "data/StageMapSaveData.h"
#include "data/UserProfileData.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/SqlitePrefs.h"

namespace {

namespace fs = std::filesystem;

// Saves forever, reporting each flushed gold total on `report`; never returns.
[[noreturn]] void SaveUntilKilled(const fs::path& folder, int report) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    e.SetPrefs(std::make_unique<engine::SqlitePrefs>(folder));
    auto profile = UserProfileData::Load();
    StageMapSaveData cursor = StageMapSaveData::Load();
    PlayerPlayedHistory& history = PlayerPlayedHistory::Instance();
    for (;;) {
        profile->AddGold(1);  // saves and flushes
        cursor.showIndex = profile->gold();
        cursor.Save();
        history.Save(StageItemHistory{std::to_string(profile->gold()), 1, 10.0f, 1});
        if (engine::PlayerPrefs::Save()) {
            const int32_t flushed = profile->gold();
            if (write(report, &flushed, sizeof flushed) != sizeof flushed) _exit(3);
        }
    }
}

TEST(SaveCrashTest, KillsAtRandomMomentsNeverLoseFlushedProgress) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build cannot start a second process";
#endif
    std::string pattern = (fs::temp_directory_path() / "gallop-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> waitMs(0, 12);
    int32_t lastFlushed = 0;

    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            SaveUntilKilled(folder, fds[1]);
        }
        close(fds[1]);
        // Read what the child reports until the moment of the kill. On a busy machine a child may not get
        // through one save within the random wait, so every tenth round also waits for a first report:
        // the run always has flushed progress to lose.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs(random));
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool reported = false;
        for (;;) {
            const bool mustReport = round % 10 == 0 && !reported;
            const auto deadline = mustReport ? patience : until;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) break;
            int32_t flushed = 0;
            if (read(fds[0], &flushed, sizeof flushed) != sizeof flushed) break;
            lastFlushed = std::max(lastFlushed, flushed);
            reported = true;
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Reports written just before the kill are flushed progress too.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        for (int32_t flushed = 0; read(fds[0], &flushed, sizeof flushed) == sizeof flushed;) lastFlushed = std::max(lastFlushed, flushed);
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
        StageMapSaveData cursor = StageMapSaveData::Load();
        const PlayerPlayedHistory& history = PlayerPlayedHistory::Instance();
        engine::Log::SetStderrEnabled(true);
        ASSERT_GE(profile->gold(), lastFlushed);
        ASSERT_GE(cursor.showIndex, lastFlushed);
        if (lastFlushed > 0) {
            ASSERT_NE(history.GetHistory(std::to_string(lastFlushed)), nullptr);
        }
        for (const auto& r : log.records) ASSERT_NE(r.level, engine::LogLevel::Error) << r.text;
    }
    EXPECT_GT(lastFlushed, 0) << "no save ever finished: the kills came too early to test anything";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
