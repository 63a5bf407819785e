// Spline queries on the per-physics-step path: every racer and the camera ask for a position at a distance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/spline/Spline.h"

namespace {

using engine::SplineCurve;
using engine::Vector3;

// About 1000 units round with 40 unevenly spaced points and some hills, like a real track.
SplineCurve MakeTrack() {
    const int count = 40;
    std::vector<engine::SplineControlPoint> points;
    for (int i = 0; i < count; ++i) {
        float a = 2.0f * engine::Mathf::PI * (static_cast<float>(i) + 0.4f * std::sin(static_cast<float>(i) * 1.7f)) /
                  static_cast<float>(count);
        float r = 150.0f * (1.0f + 0.25f * std::cos(2.0f * a) - 0.12f * std::sin(a));
        points.push_back({Vector3(r * std::sin(a), 6.0f * std::sin(3.0f * a), r * std::cos(a)), Vector3(0, 1, 0)});
    }
    return SplineCurve(points);
}

// The step is not a divisor of the length, so successive queries spread over the whole table.
constexpr float kStep = 3.7f;

void BM_SplinePositionAtDistance(benchmark::State& state) {
    SplineCurve track = MakeTrack();
    float d = 0.0f;
    for (auto _ : state) {
        Vector3 p = track.Interpolate(track.DistanceToTF(d, SplineCurve::Wrap::Loop));
        benchmark::DoNotOptimize(p);
        d += kStep;
        if (d > track.Length()) d -= track.Length();
    }
}
BENCHMARK(BM_SplinePositionAtDistance);

void BM_SplineFrameAtDistance(benchmark::State& state) {
    SplineCurve track = MakeTrack();
    float d = 0.0f;
    for (auto _ : state) {
        engine::SplineSample s = track.EvaluateByDistance(d);
        benchmark::DoNotOptimize(s);
        d += kStep;
        if (d > track.Length()) d -= track.Length();
    }
}
BENCHMARK(BM_SplineFrameAtDistance);

void BM_SplineTFToDistance(benchmark::State& state) {
    SplineCurve track = MakeTrack();
    float tf = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.TFToDistance(tf, SplineCurve::Wrap::Loop));
        tf += 0.0037f;
        if (tf >= 1.0f) tf -= 1.0f;
    }
}
BENCHMARK(BM_SplineTFToDistance);

// Query points sit a few units off the racing line, as a horse drifting wide would.
std::vector<Vector3> OffsetPoints(const SplineCurve& track) {
    std::vector<Vector3> points;
    for (int i = 0; i < 256; ++i) {
        float tf = static_cast<float>(i) / 256.0f;
        points.push_back(track.Interpolate(tf) + Vector3(2.5f, 0.5f, -1.5f));
    }
    return points;
}

void BM_SplineNearestTF(benchmark::State& state) {
    SplineCurve track = MakeTrack();
    std::vector<Vector3> points = OffsetPoints(track);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.GetNearestPointTF(points[i]));
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_SplineNearestTF);

void BM_SplineNearestTFHinted(benchmark::State& state) {
    SplineCurve track = MakeTrack();
    std::vector<Vector3> points = OffsetPoints(track);
    size_t i = 0;
    for (auto _ : state) {
        float hint = static_cast<float>(i) / static_cast<float>(points.size());
        benchmark::DoNotOptimize(track.GetNearestPointTF(points[i], hint, 20.0f));
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_SplineNearestTFHinted);

void BM_SplineRefresh(benchmark::State& state) {
    SplineCurve track = MakeTrack();
    for (auto _ : state) {
        track.Refresh();
        benchmark::DoNotOptimize(track.Length());
    }
}
BENCHMARK(BM_SplineRefresh);

}  // namespace
