// The balance simulator's throughput (one race in this process, and a batch on every core in worker
// processes, as `gallop sim` runs them) and the layout of the start page of a stage with its upgrade
// panel, the busiest screen of the game, with a hit test per layout.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/BalanceSim.h"
#include "game/GameSetup.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/UiInspector.h"
#include "platform/ui/UiSystem.h"

namespace {

std::string SourceAssets() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/assets";
}

BalanceSim::RaceSpec Spec(int index) {
    BalanceSim::RaceSpec spec;
    spec.stage = 10;
    spec.seed = BalanceSim::RaceSeed(1, spec.stage, index);
    spec.levels = {3, 3, 3};
    return spec;
}

// From the start page to the paid gold, with the sim's renderer that draws nothing.
void BM_SimRaceInProcess(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    int races = 0;
    for (auto _ : state) {
        const BalanceSim::RaceOutcome o = BalanceSim::RunRace(SourceAssets(), Spec(races++));
        if (!o.finished) state.SkipWithError("the race did not reach its result");
    }
    state.counters["races_per_s"] = benchmark::Counter(races, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimRaceInProcess)->Unit(benchmark::kMillisecond)->Iterations(8);

// Two races per core in worker processes, merged in order: what `gallop sim` reports per core.
void BM_SimRacesOnEveryCore(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<BalanceSim::RaceSpec> specs;
    for (int i = 0; i < 2 * cores; ++i) specs.push_back(Spec(i));
    long long races = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BalanceSim::RunRaces(SourceAssets(), specs, cores));
        races += static_cast<long long>(specs.size());
    }
    state.counters["races_per_s"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);
    state.counters["races_per_s_per_core"] =
        benchmark::Counter(static_cast<double>(races) / cores, benchmark::Counter::kIsRate);
    state.counters["cores"] = cores;
}
BENCHMARK(BM_SimRacesOnEveryCore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_StartPageLayoutAndHitTest(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::EngineConfig config;
    engine::Engine e(config);
    auto prefs = std::make_unique<engine::MemoryPrefs>();
    prefs->SetString("UserProfileData", "{\"maxLevel\":10,\"goldData\":{\"gold\":5000}}");
    e.SetPrefs(std::move(prefs));
    e.resources().SetAssetRoot(SourceAssets());
    std::string error;
    engine::InstallLocalPublisherSdk(e, "", {{"--sdk-load-delay", "0"}}, error);
    engine::InstallRenderer(e, std::make_shared<engine::NullRenderer>());
    GameSetup::Install(e);
    GameSetup::Launch(e, 0);
    for (int i = 0; i < 240; ++i) e.Frame(engine::Engine::kHeadlessFrameTime);  // the upgrade panel is in
    if (!engine::FindUiObject("UI_StartPage/UpgradePanel")) state.SkipWithError("no upgrade panel on the start page");
    engine::UiSystem& ui = engine::UiSystem::Get();
    float x = 0.0f;
    for (auto _ : state) {
        ui.LayoutAll();
        x = x > 1080.0f ? 0.0f : x + 37.0f;
        benchmark::DoNotOptimize(ui.Raycast({x, 700.0f}));
    }
}
BENCHMARK(BM_StartPageLayoutAndHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
