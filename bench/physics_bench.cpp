// Physics on the per-step path: trigger detection for four racers running past the track's trigger volumes,
// and ray casts of the kind the stage layout and the park area make.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr float kTrackRadius = 160.0f;  // about 1000 units round
constexpr int kTriggerBoxes = 200;
constexpr int kRacers = 4;
constexpr float kStep = 0.02f;

struct EventCounter : engine::Component {
    explicit EventCounter(long long* count_) : count(count_) {}
    void OnTriggerEnter(engine::Collider&) override { ++*count; }
    void OnTriggerExit(engine::Collider&) override { ++*count; }
    long long* count;
};

Vector3 OnTrack(float angle, float lane, float height) {
    float r = kTrackRadius + lane;
    return Vector3(r * std::sin(angle), height, r * std::cos(angle));
}

// Brake lines, jump markers, obstacle boxes and fall zones: thin volumes across the track, every 5 units.
void BuildTrackTriggers() {
    for (int i = 0; i < kTriggerBoxes; ++i) {
        float angle = 2.0f * engine::Mathf::PI * static_cast<float>(i) / kTriggerBoxes;
        GameObject* go = GameObject::Create("trigger");
        go->transform().SetPosition(OnTrack(angle, 0.0f, 1.0f));
        // Facing along the track, so the 11-unit width lies across it.
        go->transform().SetRotation(engine::AngleAxis(angle * engine::Mathf::Rad2Deg + 90.0f, Vector3(0, 1, 0)));
        go->SetTag(i % 2 == 0 ? "Obstacle_Box" : "Obstacle_Guide");
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize(Vector3(11.0f, 2.0f, 1.0f));
        box->SetIsTrigger(true);
    }
}

void BM_TriggerStep(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    BuildTrackTriggers();
    long long events = 0;
    std::vector<GameObject*> racers;
    for (int i = 0; i < kRacers; ++i) {
        GameObject* go = GameObject::Create("racer");
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->SetIsKinematic(true);
        auto* capsule = go->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.5f);
        capsule->SetHeight(2.0f);
        capsule->SetDirection(2);
        capsule->SetIsTrigger(true);
        go->AddComponent<EventCounter>(&events);
        racers.push_back(go);
    }
    engine::PhysicsWorld& world = engine::PhysicsWorld::Of(e);
    // 20 units per second, lanes 2 apart.
    const float angularStep = 20.0f * kStep / kTrackRadius;
    float angle = 0.0f;
    long long steps = 0;
    for (auto _ : state) {
        angle += angularStep;
        for (int i = 0; i < kRacers; ++i) {
            float lane = -3.0f + 2.0f * static_cast<float>(i);
            racers[static_cast<size_t>(i)]->transform().SetPositionAndRotation(
                OnTrack(angle + 0.001f * static_cast<float>(i), lane, 1.0f),
                engine::AngleAxis(angle * engine::Mathf::Rad2Deg + 90.0f, Vector3(0, 1, 0)));
        }
        world.Step(kStep);
        ++steps;
    }
    state.counters["events_per_step"] = steps ? static_cast<double>(events) / static_cast<double>(steps) : 0.0;
    engine::Log::SetStderrEnabled(true);
}
BENCHMARK(BM_TriggerStep);

// About 200 boxes on a 14 x 14 grid with gaps; rays from above and from the side, most of them hitting.
void BuildBoxField() {
    for (int i = 0; i < 196; ++i) {
        GameObject* go = GameObject::Create("box");
        float x = static_cast<float>(i % 14) * 4.0f - 26.0f;
        float z = static_cast<float>(i / 14) * 4.0f - 26.0f;
        go->transform().SetPosition(Vector3(x, 0.5f * static_cast<float>(i % 3), z));
        go->transform().SetEulerAngles(Vector3(0, 7.0f * static_cast<float>(i), 0));
        go->SetLayer(i % 4 == 0 ? 12 : 0);
        go->AddComponent<engine::BoxCollider>()->SetSize(Vector3(2.0f, 1.0f + 0.1f * static_cast<float>(i % 5), 2.0f));
    }
}

template <bool kFromAbove>
void BM_Raycast(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    BuildBoxField();
    // A second of play first, as in a race: the broadphase settles its trees of resting boxes.
    e.RunHeadlessFrames(60);
    long long hits = 0;
    long long casts = 0;
    int k = 0;
    for (auto _ : state) {
        float a = static_cast<float>(k % 97) * 0.53f - 25.0f;
        float b = static_cast<float>((k * 7) % 89) * 0.59f - 25.0f;
        engine::Ray ray = kFromAbove ? engine::Ray(Vector3(a, 10.0f, b), Vector3(0, -1, 0))
                                     : engine::Ray(Vector3(-40.0f, 0.3f, b), Vector3(1.0f, 0.0f, 0.05f * std::sin(a)));
        engine::RaycastHit hit;
        bool found = engine::Physics::Raycast(ray, hit, 100.0f);
        benchmark::DoNotOptimize(found);
        hits += found ? 1 : 0;
        ++casts;
        ++k;
    }
    state.counters["hit_ratio"] = casts ? static_cast<double>(hits) / static_cast<double>(casts) : 0.0;
    engine::Log::SetStderrEnabled(true);
}
BENCHMARK_TEMPLATE(BM_Raycast, true)->Name("BM_RaycastDown");
BENCHMARK_TEMPLATE(BM_Raycast, false)->Name("BM_RaycastAcrossField");

// The track-edge probe of the stage layout: a ray on one layer (mask 4096) that must skip the others.
void BM_RaycastLayerMasked(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    BuildBoxField();
    e.RunHeadlessFrames(60);
    long long hits = 0;
    int k = 0;
    for (auto _ : state) {
        float b = static_cast<float>((k * 7) % 89) * 0.59f - 25.0f;
        engine::RaycastHit hit;
        engine::Ray ray(Vector3(-40.0f, 0.3f, b), Vector3(1, 0, 0));
        bool found = engine::Physics::Raycast(ray, hit, 75.0f, 1 << 12);
        benchmark::DoNotOptimize(found);
        hits += found ? 1 : 0;
        ++k;
    }
    state.counters["hits"] = static_cast<double>(hits);
    engine::Log::SetStderrEnabled(true);
}
BENCHMARK(BM_RaycastLayerMasked);

}  // namespace
