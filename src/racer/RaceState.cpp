#include "racer/RaceState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/EngineLocal.h"
#include "platform/time/Time.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"

StageItemControl* RaceState::CurrentStage() const { return StageRaceContext::Get().currentStage.get(); }

int64_t RaceState::NowFileTime() {
    double ticks = std::floor(engine::Time::realtimeSinceStartup() * static_cast<double>(kFileTimeTicksPerSecond));
    int64_t now = fileTimeEpoch + static_cast<int64_t>(ticks);
    if (now <= m_lastFileTime) now = m_lastFileTime + 1;
    m_lastFileTime = now;
    return now;
}

RaceState& RaceState::Get() {
    RaceState* s = engine::EngineLocal<RaceState>();
    if (!s) {
        std::fprintf(stderr, "RaceState: no engine is running\n");
        std::abort();
    }
    return *s;
}
