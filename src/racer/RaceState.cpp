/*
 * Answers the racers' questions about the running race: the stage and the player are looked up
 * afresh in StageRaceContext, while time stamps come from this object's own epoch and last stamp.
 * Get aborts when no engine runs, so it has no null case.
 */
#include "racer/RaceState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/EngineLocal.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "racer/AvatarScript.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"

StageItemControl* RaceState::CurrentStage() const { return StageRaceContext::Get().currentStage.get(); }

PlayModeType RaceState::PlayMode() const {
    StageItemControl* stage = CurrentStage();
    const StageItemConfigData* record = stage ? stage->configData() : nullptr;
    return record ? record->playMode : PlayModeType::Normal;
}

AvatarScript* RaceState::Player() const {
    engine::GameObject* go = StageRaceContext::Get().player.get();
    return go ? go->GetComponent<AvatarScript>() : nullptr;
}

int64_t RaceState::NowFileTime() {
    double ticks = std::floor(engine::Time::realtimeSinceStartup() * static_cast<double>(kFileTimeTicksPerSecond));
    int64_t now = fileTimeEpoch + static_cast<int64_t>(ticks);
    // Two calls at real time 1.5 s both compute epoch + 15,000,000; the second becomes epoch +
    // 15,000,001.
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
