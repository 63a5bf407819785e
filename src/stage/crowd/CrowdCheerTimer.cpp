#include "stage/crowd/CrowdCheerTimer.h"

#include <algorithm>

#include "platform/app/Random.h"

void CrowdCheerTimer::Start() { StartCoroutine(Swells()); }

engine::Routine CrowdCheerTimer::Swells() {
    // Decoration draws from the presentation stream, so a lively stand never changes a race.
    engine::RandomSource& rng = engine::Random::Presentation();
    while (crowd) {
        co_await engine::WaitForSeconds(rng.Range(std::max(0.1f, minWait), std::max(minWait, maxWait)));
        if (!crowd) co_return;
        if (rng.Value() < cheerChance)
            crowd->Crowd_Cheer();
        else
            crowd->Crowd_Clap();
    }
}
