// A flip-book: shows its sprites in turn on an image, one every `waitSec` seconds of game time.
#pragma once

#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

class UIGIF : public engine::Component {
public:
    engine::Ref<engine::Image> img;
    float waitSec = 0.67f;
    std::vector<engine::SpritePtr> spritesTransition;
    bool _enable = false;

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Play(int generation);
    // A disable and enable within one wait must not leave two flip-books running.
    int m_generation = 0;
};
