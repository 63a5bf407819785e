#include "game/GameScenes.h"

#include "game/GameMainControl.h"
#include "game/InitSceneManager.h"
#include "game/LoadingBar.h"
#include "game/LoadingScene.h"
#include "platform/scene/GameObject.h"

namespace {

void BuildStartScene() {
    engine::GameObject* root = engine::GameObject::Create("InitScene");
    engine::Image* bar = loadingbar::BuildLoadingScreen(root, "加载中");
    auto* manager = root->AddComponent<InitSceneManager>();
    manager->img_loadingBar = bar;
    manager->progressAnimationMultiplier = kStartBarSpeed;
}

void BuildRaceScene() {
    engine::GameObject* root = engine::GameObject::Create("RaceScene");
    root->AddComponent<RaceSceneBootstrap>();
}

void BuildLoadingScene() {
    engine::GameObject* root = engine::GameObject::Create("LoadingScene");
    engine::Image* bar = loadingbar::BuildLoadingScreen(root, "加载中");
    auto* loading = root->AddComponent<LoadingScene>();
    loading->img_loadingBar = bar;
    loading->progressAnimationMultiplier = kLoadingBarSpeed;
}

}  // namespace

void RegisterGameScenes(engine::SceneSystem& scenes) {
    // The race reads these when it lays out a stage; reading them behind the bar keeps the first frame short.
    std::vector<std::string> racePreload{"GLD/GoogleConfigs/GameGLDStageData", "StagePoint/StageParkColorConfig"};
    scenes.SetBuildList({
        engine::SceneDefinition{kStartSceneName, BuildStartScene, {}},
        engine::SceneDefinition{kRaceSceneName, BuildRaceScene, racePreload},
        engine::SceneDefinition{kLoadingSceneName, BuildLoadingScene, {}},
    });
}

void RaceSceneBootstrap::Awake() { GameMainControl::Instance().Init(); }
void RaceSceneBootstrap::Start() { GameMainControl::Instance().Init(); }
