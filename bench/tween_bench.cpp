// Tween stepping on the per-frame path: result screens and guides run dozens at once, coin bursts hundreds.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::TweenSystem;

constexpr float kFrame = 1.0f / 60.0f;

// Endless ping-pong value tweens with an eased curve and an update callback: the steady-state cost.
void BM_TweenAdvanceRunning(benchmark::State& state) {
    engine::Engine engine;
    TweenSystem& tweens = TweenSystem::Of(engine);
    const int count = static_cast<int>(state.range(0));
    std::vector<float> sink(static_cast<size_t>(count));
    int updates = 0;
    for (int i = 0; i < count; ++i) {
        float* slot = &sink[static_cast<size_t>(i)];
        tweens.Value(0.0f, 1.0f, 0.5f + 0.001f * static_cast<float>(i), [slot](float v) { *slot = v; })
            .SetEase(Ease::InOutCubic)
            .SetLoops(-1, LoopType::PingPong)
            .OnUpdate([&updates] { ++updates; });
    }
    for (auto _ : state) {
        tweens.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(sink.data());
    }
    benchmark::DoNotOptimize(updates);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenAdvanceRunning)->Arg(16)->Arg(256)->Arg(4096);

// Churn: every frame starts a batch of short-lived tweens while the previous batches finish and are dropped.
void BM_TweenCreateAndFinish(benchmark::State& state) {
    engine::Engine engine;
    TweenSystem& tweens = TweenSystem::Of(engine);
    const int perFrame = static_cast<int>(state.range(0));
    float sink = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) tweens.Value(0.0f, 1.0f, 0.05f, [&sink](float v) { sink += v; });
        tweens.Advance(kFrame, kFrame);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_TweenCreateAndFinish)->Arg(16)->Arg(256);

}  // namespace
