// One physics step of a race: four racers from the real templates galloping round a bend (speed rules,
// placement on the spline, lean) and the trigger volumes they pass, delivered to them by tag.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/GameConfigData.h"
#include "data/UserProfileData.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/spline/SplineComponent.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "racer/RacerTemplates.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr float kLoopLength = 400.0f;  // a circle: the racers lean the whole way round
constexpr int kVolumes = 20;           // tagged volumes across the track, every 20 units
constexpr float kStep = 0.02f;

// The source tree's assets folder (the tuning asset and the rival speed table).
std::string SourceAssets() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/assets";
}

std::vector<engine::SplineControlPoint> Circle() {
    std::vector<engine::SplineControlPoint> pts;
    const int n = 48;
    float r = kLoopLength / (2.0f * engine::Mathf::PI);
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * engine::Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({{r * std::sin(a), 0, r * std::cos(a)}, {0, 1, 0}});
    }
    return pts;
}

void BM_RacePhysicsStep(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    e.resources().SetAssetRoot(SourceAssets());
    e.scenes().SetBuildList({engine::SceneDefinition{"bench", {}, {}}});
    e.scenes().LoadSceneNow(0);
    RacerTemplates::RegisterRacerPrefabs(e.resources());
    e.resources().RegisterPrefab("Bench/Circle", [](engine::Transform* parent) {
        GameObject* go = GameObject::Create("track", parent);
        go->AddComponent<engine::Spline>()->SetControlPoints(Circle(), true);
        return go;
    });
    // Markers only: no park area or brake line, so nobody stops and every step is a racing step.
    e.resources().RegisterPrefab("Bench/Markers", [](engine::Transform* parent) {
        GameObject* go = GameObject::Create("markers", parent);
        go->AddComponent<StagePointControl>();
        return go;
    });
    StageItemConfigData record;
    record.name = "bench";
    record.spline = "Bench/Circle";
    record.stagePoint = "Bench/Markers";
    record.startTF = 0.0f;
    record.finishTF = 50.0f;
    StageItemControl* stage = StageItemControl::Create(&record, 9);
    StageRaceContext::Get().currentStage = stage;

    auto config = GameConfigData::Load();
    if (config) config->BindRemoteData(LoadRemoteTable(*config));
    RaceState& race = RaceState::Get();
    race.config = config.get();

    engine::Spline& spline = *stage->trackSpline;
    for (int i = 0; i < kVolumes; ++i) {
        float tf = static_cast<float>(i) / kVolumes;
        GameObject* go = GameObject::Create("volume", &stage->transform());
        go->SetTag(AvatarScript::kTagObstacleBox);
        go->transform().SetRotation(spline.GetOrientation(tf));
        go->transform().SetPosition(spline.Interpolate(tf));
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({13, 4, 1});
        box->SetCenter({0, 2, 0});
    }

    std::vector<AvatarMoveBase*> racers;
    const float lanes[] = {1.2f, -3.6f, -1.2f, 3.6f};
    for (int i = 0; i < 4; ++i) {
        GameObject* go = e.resources().Instantiate(i == 0 ? RacerTemplates::kOldPlayerPath : RacerTemplates::kOldBotPath);
        auto* a = go->GetComponent<AvatarScript>();
        UserProfileData profile;
        profile.speedLevel = 9;
        profile.breakLevel = 4;
        a->SetProfileData(&profile);
        a->SetOffsetX(lanes[i]);
        a->InitPosition();
        racers.push_back(a->MoveControl());
    }
    e.RunHeadlessFrames(2);
    race.isStart = true;
    for (AvatarMoveBase* m : racers) {
        m->PlayStart();
        m->m_InHoldAccel = true;
    }
    e.RunHeadlessFrames(120);  // up to speed and leaning into the bend

    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(e);
    for (auto _ : state) {
        e.world().RunFixedUpdate();
        physics.Step(kStep);
    }
    benchmark::DoNotOptimize(racers[0]->m_MoveDistance);
    state.counters["rollDeg"] = racers[0]->m_RollValue;
    state.counters["speed"] = racers[0]->_speed_f;
}
BENCHMARK(BM_RacePhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
