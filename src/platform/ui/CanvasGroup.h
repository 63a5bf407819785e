// Opacity and input switches for a UI subtree: opacity multiplies down the tree, and a group that is not
// interactable or takes no pointer input turns that off for everything below it.
#pragma once

#include "platform/scene/Component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;      // takes pointer input
    bool ignoreParentGroups = false;

    // What the enabled groups on `object` and above it (up to one that ignores its parents) add up to.
    static float AlphaAt(const GameObject& object);
    static bool InteractableAt(const GameObject& object);
    static bool BlocksRaycastsAt(const GameObject& object);
};

}  // namespace engine
