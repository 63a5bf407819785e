// Frame cost of a real race scene: a shipped stage (track, ground, rails, trees, stands, park area,
// obstacles) with four racers from their templates and a little UI, against a bare reference that draws the
// same triangles in one call with one material. A race frame is timed as the window runs it: issued, then
// the next frame's update while the rasteriser works, then finished. By default stage 9 (the jump stage the first figures were
// taken on) and the worst shipped stage; GALLOP_BENCH_STAGES="1,2,40" or "all" picks others (the sweep of
// bench/README.md). Run on llvmpipe restricted to two threads:
//   taskset -c 0,1 env LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen build/bench/gallop_bench
//       --benchmark_filter=Shipped --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Another scene measured the same way needs only RegisterShippedStage(stage).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/json/JsonRecord.h"
#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/window/GameWindow.h"
#include "BenchWindow.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "racer/RacerTemplates.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"

namespace {

// The assets of the source tree this benchmark was built from.
std::string AssetRoot() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/assets";
}

// CPU time of every thread of the process (the rasteriser's included), milliseconds: less swayed by other
// work on a shared machine than the wall clock.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

struct ShippedRace : BenchWindow {
    StageConfigFile catalogue;
    std::shared_ptr<GameConfigData> config;

    explicit ShippedRace(int stageIndex) {
        if (!Open(AssetRoot())) return;
        engine::FontLibrary::Instance().Initialise("");
        Build(stageIndex);
        Settle(30);
    }
    // The scene goes before the catalogue and tuning its objects point at.
    ~ShippedRace() { Close(); }

    void Build(int index) {
        StageTemplates::RegisterStagePrefabs(engine->resources());
        RacerTemplates::RegisterRacerPrefabs(engine->resources());
        auto text = engine->resources().LoadText(StageConfigFile::kResourcePath);
        if (!text || !engine::FromJson(*text, catalogue)) {
            error = "no catalogue";
            return;
        }
        StageRaceContext::Get().catalogue = &catalogue;
        config = GameConfigData::Load();
        if (config) config->BindRemoteData(LoadRemoteTable(*config));
        RaceState::Get().config = config.get();
        if (index < 1 || index > catalogue.Count()) {
            error = "no stage " + std::to_string(index);
            return;
        }
        StageItemControl* stage = StageItemControl::Create(catalogue.GetStageItemData(index), index);
        StageRaceContext::Get().currentStage = stage;
        const std::pair<const char*, float> roster[] = {
            {"avatar_old/player", 1.2f}, {"avatar_old/bot", -3.6f}, {"avatar_old/bot", -1.2f}, {"avatar_old/bot", 3.6f}};
        AvatarScript* player = nullptr;
        for (auto [path, lane] : roster) {
            engine::GameObject* go = engine->resources().Instantiate(path);
            auto* a = go->GetComponent<AvatarScript>();
            UserProfileData profile;
            a->SetProfileData(&profile);
            a->SetOffsetX(lane);
            a->InitPosition();
            if (!player) player = a;
        }
        engine::Transform& t = player->transform();
        engine::GameObject* camObject = engine::GameObject::Create("Main Camera");
        camObject->SetTag("MainCamera");
        camObject->transform().SetPosition(t.position() - t.forward() * 13.0f + engine::Vector3(0, 5.5f, 0));
        camObject->transform().LookAt(t.position() + t.forward() * 10.0f);
        auto* cam = camObject->AddComponent<engine::Camera>();
        cam->fieldOfView = 72.0f;
        cam->backgroundColor = engine::RenderSettings::Get().fogColor;

        engine::GameObject* canvas = engine::CreateUIObject("Canvas", nullptr);
        canvas->AddComponent<engine::Canvas>();
        for (auto [label, y] : {std::pair{"第 N 关", 820.0f}, std::pair{"金币 1,280", 700.0f}, std::pair{"按住加速", -700.0f}}) {
            engine::GameObject* go = engine::CreateUIObject(label, &canvas->transform());
            auto* txt = go->AddComponent<engine::Text>();
            txt->text = label;
            txt->fontSize = 64;
            txt->alignment = engine::TextAnchor::MiddleCenter;
            engine::RectOf(go)->SetAnchoredPosition({0.0f, y});
            engine::RectOf(go)->SetSizeDelta({800.0f, 120.0f});
        }
    }
};

void BM_RenderShippedRace(benchmark::State& state) {
    ShippedRace scene(static_cast<int>(state.range(0)));
    if (!scene.window || !scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    engine::GLRenderer& r = scene.window->renderer();
    // The window's order: a frame is finished just before the next one draws, so the game's update and the
    // gathering overlap the rasteriser as they do in play.
    r.SetBeforeDraw([&r] { r.Finish(); });
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) scene.engine->Frame(engine::Engine::kHeadlessFrameTime);
    r.Finish();
    r.SetBeforeDraw(nullptr);
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    if (const char* png = std::getenv("GALLOP_BENCH_PNG")) {
        engine::RgbaImage image;
        if (r.ReadPixels(image)) engine::WritePng(png, image);
    }
    const engine::RenderStats& s = r.stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["objects"] = s.renderersDrawn;
}

void BM_RenderShippedRaceReference(benchmark::State& state) {
    ShippedRace scene(static_cast<int>(state.range(0)));
    if (!scene.window || !scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    engine::GLRenderer& r = scene.window->renderer();
    r.CaptureReference(*scene.engine);
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        r.DrawReference();
        r.Finish();
    }
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = 1;
    state.counters["triangles"] = r.referenceTriangles();
}

}  // namespace

namespace {
// Seconds each measurement runs at least: GALLOP_BENCH_SECONDS, 2 by default (a sweep of every stage takes less).
double MinSeconds() {
    const char* text = std::getenv("GALLOP_BENCH_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 2.0;
}
}  // namespace

// The race frame of one shipped stage and its one-draw reference, side by side.
void RegisterShippedStage(int stage) {
    for (auto [name, fn] : {std::pair{"BM_RenderShippedRace", &BM_RenderShippedRace},
                            std::pair{"BM_RenderShippedRaceReference", &BM_RenderShippedRaceReference}})
        benchmark::RegisterBenchmark(name, fn)->Arg(stage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(MinSeconds());
}

namespace {

// The slowest shipped stage on the last sweep (bench/README.md); stage 9 is the long-standing comparison.
constexpr int kWorstStage = 40;
constexpr int kShippedStages = 46;

std::vector<int> StagesToMeasure() {
    const char* chosen = std::getenv("GALLOP_BENCH_STAGES");
    std::vector<int> stages;
    if (!chosen || !*chosen) return {9, kWorstStage};
    if (std::string(chosen) == "all") {
        for (int i = 1; i <= kShippedStages; ++i) stages.push_back(i);
        return stages;
    }
    std::stringstream list(chosen);
    for (std::string item; std::getline(list, item, ',');)
        if (int n = std::atoi(item.c_str()); n > 0) stages.push_back(n);
    return stages;
}

const bool g_Registered = [] {
    for (int stage : StagesToMeasure()) RegisterShippedStage(stage);
    return true;
}();

}  // namespace
