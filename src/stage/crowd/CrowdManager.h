// Drives a group of animated spectators: random looks at start, and claps and cheers as a swell of
// excitement across everyone.
#pragma once

#include <memory>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "stage/crowd/CrowdPerson.h"

class CrowdManager : public engine::Component {
public:
    static constexpr float kExcitementSeconds = 0.677f;

    std::shared_ptr<const engine::AnimatorController> ctrlSitting;
    std::shared_ptr<const engine::AnimatorController> ctrlStanding;
    std::vector<engine::Ref<CrowdPerson>> people;
    std::vector<engine::MaterialPtr> matBoyBody;
    std::vector<engine::MaterialPtr> matGirlBody;
    std::vector<engine::MaterialPtr> matHairs;

    // Read from the first person (-1 without people or outside a running game); written to everyone.
    float ExpIdx() const;
    void SetExpIdx(float value);
    float Excitement() const;
    void SetExcitement(float value);

    // Ease the excitement to 0, 1 or 2; for scene events and animations.
    void Crowd_Idle() { EaseExcitement(0.0f); }
    void Crowd_Clap() { EaseExcitement(1.0f); }
    void Crowd_Cheer() { EaseExcitement(2.0f); }

    void Start() override;

private:
    // The swell drops straight back to 0 when it ends, so a clap never sticks.
    void EaseExcitement(float target);
    CrowdPerson* FirstPerson() const;
};
