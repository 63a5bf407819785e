// Obstacle groups on jump stages: rows of boxes with the trigger volumes that tell racers when to jump,
// bent onto the curved track; a box a racer runs into flies off and vanishes.
#pragma once

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"

// What a racer offers an obstacle box it runs into.
class IObstacleHitTarget {
public:
    virtual ~IObstacleHitTarget() = default;
    virtual void PlayObstacleTrigger() = 0;
};

class ObstacleItem : public engine::Component {
public:
    // Trigger volumes; each one's local position along the track is its distance ahead of the group.
    std::vector<engine::Ref<engine::GameObject>> m_JumpColliders;

    // Puts the volumes on the curve at their distance ahead of `tf`, in this item's lane.
    void FixPosition(float tf);
    void Awake() override;

private:
    // The volumes' authored distances ahead of the group, read once before anything moves them.
    std::vector<float> m_Ahead;
};

class ObstacleGroup : public engine::Component {
public:
    static constexpr const char* kTipPath = "Obstacle/ObstacleTip";
    void Start() override;
    engine::Ref<engine::GameObject> tip;  // the jump hint of the tutorial, when made
};

class ObstacleBox : public engine::Component {
public:
    // Physics layer of boxes that were hit.
    static constexpr int kHitLayer = 11;
    static constexpr float kHideDelay = 3.0f;

    bool m_Played = false;
    float hitForce = 4.0f;  // speed given to the box when hit

    void OnTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine HideLater();
};
