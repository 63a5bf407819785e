#include "game/InitSceneManager.h"

#include "game/GameMainControl.h"
#include "game/GameScenes.h"
#include "game/LoadingBar.h"

void InitSceneManager::Start() {
    GameMainControl::Instance().Init();
    StartCoroutine(LoadSceneSequence());
}

engine::Routine InitSceneManager::LoadSceneSequence() {
    loadingbar::SetFill(img_loadingBar, 0.0f);
    std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(kRaceSceneIndex);
    if (!op) co_return;
    op->allowSceneActivation = false;
    float shown = loadingbar::TargetFill(*op);
    co_await engine::WaitForSeconds(0.2f);
    while (!op->isDone()) {
        if (loadingbar::Advance(*op, shown, progressAnimationMultiplier, img_loadingBar)) {
            op->allowSceneActivation = true;
            break;
        }
        co_await engine::NextFrame();
    }
    // The garbage-collection request that closes this sequence has no counterpart here: memory is freed as
    // objects die, and nothing is collected later.
}
