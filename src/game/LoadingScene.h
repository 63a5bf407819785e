// The "loading" scene's component: frees what the last race left behind and reloads the race scene behind
// the loading bar.
#pragma once

#include <memory>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Image.h"

class LoadingScene : public engine::Component {
public:
    engine::Ref<engine::Image> img_loadingBar;
    // Top speed of the bar in fill units per second.
    float progressAnimationMultiplier = 1.0f;

    void Start() override;

private:
    engine::Routine LoadSceneSequence(std::shared_ptr<engine::AsyncOperation> op);
    engine::Routine BarSequence(std::shared_ptr<engine::AsyncOperation> op);
};
