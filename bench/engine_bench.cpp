// One frame of the engine loop with many components, and the lifecycle overheads around it.
#include <benchmark/benchmark.h>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0.0f;
    void Update() override { angle += engine::Time::deltaTime() * 90.0f; }
    void FixedUpdate() override { transform().SetLocalPosition({angle * 0.001f, 0.0f, 0.0f}); }
};

void BM_FrameWith1000Components(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    e.scenes().SetBuildList({engine::SceneDefinition{"bench", {}, {}}});
    e.scenes().LoadSceneNow(0);
    const int count = static_cast<int>(state.range(0));
    // Objects in small hierarchies, as a race scene has them.
    for (int i = 0; i < count / 4; ++i) {
        engine::GameObject* root = engine::GameObject::Create("root");
        root->AddComponent<Spinner>();
        for (int c = 0; c < 3; ++c) engine::GameObject::Create("child", &root->transform())->AddComponent<Spinner>();
    }
    for (auto _ : state) e.Frame(engine::Engine::kHeadlessFrameTime);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWith1000Components)->Arg(1000);

// Ten objects made and destroyed per frame beside 1,000 that stay: the cost of the deferred destruction.
void BM_FrameCreatingAndDestroyingTenObjects(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    e.scenes().SetBuildList({engine::SceneDefinition{"bench", {}, {}}});
    e.scenes().LoadSceneNow(0);
    for (int i = 0; i < 1000; ++i) engine::GameObject::Create("filler")->AddComponent<Spinner>();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            engine::GameObject* temp = engine::GameObject::Create("temp");
            temp->AddComponent<Spinner>();
            engine::Destroy(temp);
        }
        e.Frame(engine::Engine::kHeadlessFrameTime);
    }
}
BENCHMARK(BM_FrameCreatingAndDestroyingTenObjects);

}  // namespace
