/*
 * Hands out the race context kept by the running engine, and aborts when there is no engine.
 */
#include "stage/StageRaceContext.h"

#include <cstdio>
#include <cstdlib>

#include "core/EngineLocal.h"

StageRaceContext& StageRaceContext::Get() {
    StageRaceContext* c = engine::EngineLocal<StageRaceContext>();
    if (!c) {
        std::fprintf(stderr, "StageRaceContext: no engine is running\n");
        std::abort();
    }
    return *c;
}
