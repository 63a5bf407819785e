// The start scene's component: initialises the game state once and brings in the race scene behind the
// loading bar.
#pragma once

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

class InitSceneManager : public engine::Component {
public:
    engine::Ref<engine::Image> img_loadingBar;
    // Top speed of the bar in fill units per second.
    float progressAnimationMultiplier = 0.5f;

    void Start() override;

private:
    engine::Routine LoadSceneSequence();
};
