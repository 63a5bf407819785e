// Whole races of stage 10 through the real game loop, headless, ridden by the autopilot from the tap to the
// result page; beside it the bare arithmetic of four racers over as many physics steps (the speed and
// position rules alone, no engine), so the engine's share of a race reads as a ratio of the two.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "game/GameAutopilot.h"
#include "game/GameSetup.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/LocalPublisherSdk.h"

namespace {

constexpr int kStage = 10;

std::string SourceAssets() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/assets";
}

// Physics steps of the last measured race, for the arithmetic beside it.
long long g_RaceSteps = 0;

void BM_WholeRaceStage10(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    long long steps = 0;
    long long races = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::EngineConfig config;
        config.seed = static_cast<uint64_t>(races + 1);
        auto e = std::make_unique<engine::Engine>(config);
        auto prefs = std::make_unique<engine::MemoryPrefs>();
        prefs->SetString("UserProfileData", "{\"maxLevel\":" + std::to_string(kStage) + "}");
        e->SetPrefs(std::move(prefs));
        e->resources().SetAssetRoot(SourceAssets());
        std::string error;
        engine::InstallLocalPublisherSdk(*e, (std::filesystem::temp_directory_path() / "gallop_bench").string(), {{"--sdk-load-delay", "0"}}, error);
        engine::InstallRenderer(*e, std::make_shared<engine::NullRenderer>());
        GameSetup::Install(*e);
        GameAutopilot pilot(*e, AutopilotMode::Ideal, config.seed, GameAutopilot::Collect::Plain);
        bool started = false, result = false;
        const int sink = engine::Log::AddSink([&](const engine::LogRecord& r) {
            started |= r.event == "race_started";
            result |= r.event == "result_opened";
        });
        GameSetup::Launch(*e, 0);
        // Up to the tap and through the countdown: not the race itself.
        for (int i = 0; i < 60 * 60 && !started; ++i) e->Frame(engine::Engine::kHeadlessFrameTime);
        const double raceStart = e->time().fixedTime;
        state.ResumeTiming();
        for (int i = 0; i < 60 * 120 && !result; ++i) e->Frame(engine::Engine::kHeadlessFrameTime);
        state.PauseTiming();
        steps += static_cast<long long>(std::lround((e->time().fixedTime - raceStart) / 0.02));
        engine::Log::RemoveSink(sink);
        if (!result) state.SkipWithError("the race did not reach its result");
        ++races;
        e.reset();
        state.ResumeTiming();
    }
    g_RaceSteps = races > 0 ? steps / races : 0;
    state.counters["races_per_s"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);
    state.counters["steps_per_race"] = static_cast<double>(g_RaceSteps);
}
BENCHMARK(BM_WholeRaceStage10)->Unit(benchmark::kMillisecond)->Iterations(5);

// The racers' speed and position rules alone: accelerate towards the top speed, coast, brake to a stop,
// advance along the track; four racers, as many steps as a measured race.
void BM_BareRaceArithmetic(benchmark::State& state) {
    const long long stepsPerRace = g_RaceSteps > 0 ? g_RaceSteps : 1500;
    long long races = 0;
    for (auto _ : state) {
        float speed[4] = {0, 0, 0, 0}, distance[4] = {0, 0, 0, 0};
        const float top[4] = {14.0f, 13.4f, 13.1f, 13.6f};
        const float brakeAt = 260.0f;
        for (long long s = 0; s < stepsPerRace; ++s) {
            for (int r = 0; r < 4; ++r) {
                const float n = speed[r] / top[r];
                if (distance[r] < brakeAt) {
                    speed[r] += (1.0f - n * n) * 0.25f * top[r] * 0.03988694f;
                } else {
                    speed[r] = std::max(0.0f, speed[r] - (0.8f + 0.4f * n) * 0.03988694f * 3.0f);
                }
                distance[r] += speed[r] * 3.0f * 0.03988694f;
            }
        }
        benchmark::DoNotOptimize(distance);
        ++races;
    }
    state.counters["races_per_s"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareRaceArithmetic);

}  // namespace
