#include "game/LoadingScene.h"

#include "game/GameScenes.h"
#include "game/LoadingBar.h"
#include "platform/resources/Resources.h"

void LoadingScene::Start() {
    // Memory is freed as objects die, so only the resource caches the last race filled are left to drop.
    engine::Resources::UnloadUnusedAssets();
    std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(kRaceSceneIndex);
    if (!op) return;
    op->allowSceneActivation = false;
    StartCoroutine(LoadSceneSequence(std::move(op)));
}

engine::Routine LoadingScene::LoadSceneSequence(std::shared_ptr<engine::AsyncOperation> op) {
    co_await BarSequence(op);
    op->allowSceneActivation = true;
}

engine::Routine LoadingScene::BarSequence(std::shared_ptr<engine::AsyncOperation> op) {
    loadingbar::SetFill(img_loadingBar, 0.0f);
    float shown = loadingbar::TargetFill(*op);
    while (!op->isDone()) {
        if (loadingbar::Advance(*op, shown, progressAnimationMultiplier, img_loadingBar)) co_return;
        co_await engine::NextFrame();
    }
}
