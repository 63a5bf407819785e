// The real game in a test: a headless engine set up as the executable sets it up (the game's templates,
// sprites, font and scenes), the real SQLite store and the local ads SDK in a fresh temporary folder, and
// optionally the autopilot. Tests step frames until the game logs an event and read the log and the store.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/debug/DebugSettingsOverride.h"
#include "game/GameAutopilot.h"
#include "game/GameMainControl.h"
#include "game/GameManager.h"
#include "game/GameSetup.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/SqlitePrefs.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/time/Time.h"
#include "platform/ui/UiInspector.h"

namespace gametest {

inline std::filesystem::path FreshFolder(const std::string& tag) {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("gallop_" + tag + "_" + std::to_string(stamp) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct GameOptions {
    uint64_t seed = 7;
    int stage = 0;                      // 0: the saved frontier
    std::string profileJson;            // stored as "UserProfileData" before launch when set
    std::vector<std::pair<std::string, std::string>> storeInts;  // other keys, as ints
    std::vector<std::pair<std::string, std::string>> sdkFlags{{"--sdk-load-delay", "0"}, {"--sdk-countdown", "1"},
                                                              {"--sdk-interstitial", "0.5"}};
    bool autopilot = true;
    AutopilotMode mode = AutopilotMode::Ideal;
    GameAutopilot::Collect collect = GameAutopilot::Collect::Plain;
    bool debug = false;  // what --debug does: test mode read over the shipped debug settings
};

class GameRun {
public:
    explicit GameRun(const GameOptions& o, std::filesystem::path folder = FreshFolder("game")) : m_folder(std::move(folder)) {
        engine::Log::SetStderrEnabled(false);
        engine::EngineConfig config;
        config.seed = o.seed;
        m_engine = std::make_unique<engine::Engine>(config);
        engine::Engine& e = *m_engine;
        m_log = std::make_unique<engine::LogCapture>();
        e.SetPrefs(std::make_unique<engine::SqlitePrefs>(m_folder));
        if (!o.profileJson.empty()) e.prefs().SetString("UserProfileData", o.profileJson);
        for (const auto& [key, value] : o.storeInts) e.prefs().SetInt(key, std::stoi(value));
        e.prefs().Flush();
        e.resources().SetAssetRoot(GALLOP_SOURCE_ASSETS);
        std::string error;
        EXPECT_TRUE(engine::InstallLocalPublisherSdk(e, m_folder.string(), o.sdkFlags, error)) << error;
        engine::InstallRenderer(e, std::make_shared<engine::NullRenderer>(engine::NullRenderer::kHeadlessGatherEvery));
        GameSetup::Install(e);
        if (o.debug) OverrideDebugSettings(kTestModeDebugSettings);
        if (o.autopilot) m_autopilot = std::make_unique<GameAutopilot>(e, o.mode, o.seed, o.collect);
        GameSetup::Launch(e, o.stage);
    }
    ~GameRun() {
        m_autopilot.reset();
        m_log.reset();
        m_engine.reset();
        engine::Log::SetStderrEnabled(true);
        std::error_code ignored;
        if (!m_keepFolder) std::filesystem::remove_all(m_folder, ignored);
    }
    // Leaves the save folder for a next launch; that launch's run removes it.
    void KeepFolder() { m_keepFolder = true; }

    engine::Engine& engine() { return *m_engine; }
    engine::LogCapture& log() { return *m_log; }
    GameAutopilot* autopilot() { return m_autopilot.get(); }
    const std::filesystem::path& folder() const { return m_folder; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames && !m_engine->hasQuit(); ++i) m_engine->Frame(engine::Engine::kHeadlessFrameTime);
    }
    // Steps until `done` holds; false when `maxSeconds` of frames pass first.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds = 120.0) {
        const int maxFrames = static_cast<int>(maxSeconds * 60.0);
        for (int i = 0; i < maxFrames && !m_engine->hasQuit(); ++i) {
            if (done()) return true;
            m_engine->Frame(engine::Engine::kHeadlessFrameTime);
        }
        return done();
    }
    // Steps until the game logs `event` (its n-th time, from 1); the record, or null.
    const engine::LogRecord* StepUntilEvent(const std::string& event, double maxSeconds = 120.0, size_t nth = 1) {
        StepUntil([&] { return m_log->Events(event).size() >= nth; }, maxSeconds);
        auto events = m_log->Events(event);
        return events.size() >= nth ? events[nth - 1] : nullptr;
    }
    size_t Count(const std::string& event) const { return m_log->Events(event).size(); }

    GameManager* race() const { return GameManager::instance(); }
    // The stored profile as the game saved it.
    nlohmann::json StoredProfile() {
        return nlohmann::json::parse(m_engine->prefs().GetString("UserProfileData", "{}"), nullptr, false);
    }
    // A press and release on the centre of a UI object, as a finger would.
    bool Click(const std::string& path) {
        engine::Vector2 at;
        std::string why;
        if (!engine::UiClickPoint(path, at, why)) return false;
        m_engine->QueueInput({engine::InputEvent::Type::PointerDown, at, engine::KeyCode::None});
        m_engine->QueueInput({engine::InputEvent::Type::PointerUp, at, engine::KeyCode::None});
        return true;
    }
    void PressBack() {
        m_engine->QueueInput({engine::InputEvent::Type::KeyDown, {0.0f, 0.0f}, engine::KeyCode::Escape});
        m_engine->QueueInput({engine::InputEvent::Type::KeyUp, {0.0f, 0.0f}, engine::KeyCode::Escape});
    }

private:
    std::filesystem::path m_folder;
    bool m_keepFolder = false;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<engine::LogCapture> m_log;
    std::unique_ptr<GameAutopilot> m_autopilot;
};

// A saved profile's text with the fields a test sets.
inline std::string ProfileJson(int maxLevel, int gold, int speed = 1, int brake = 1, int income = 1) {
    nlohmann::json j = {{"speedLevel", speed}, {"breakLevel", brake}, {"goldLevel", income}, {"currentLevel", maxLevel},
                        {"maxLevel", maxLevel}, {"unlockList", nlohmann::json::array()}, {"goldData", {{"gold", gold}}}};
    return j.dump();
}

}  // namespace gametest
