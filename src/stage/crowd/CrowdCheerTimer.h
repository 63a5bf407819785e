// Keeps a stand alive between races' big moments: now and then its crowd breaks into applause or a cheer.
#pragma once

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "stage/crowd/CrowdManager.h"

class CrowdCheerTimer : public engine::Component {
public:
    engine::Ref<CrowdManager> crowd;
    // Seconds between two swells, drawn anew each time.
    float minWait = 3.5f;
    float maxWait = 8.0f;
    // Share of the swells that are cheers rather than claps.
    float cheerChance = 0.35f;

    void Start() override;

private:
    engine::Routine Swells();
};
