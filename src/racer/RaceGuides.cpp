/*
 * Keeps the current guides and their time factor in one engine-local record; without that record,
 * reads give null and 1, and writes are dropped. Registering replaces the previous guides and
 * resets the factor, so a slowdown they left does not carry over.
 */
#include "racer/RaceGuides.h"

#include "core/EngineLocal.h"

namespace {

struct GuidesShared {
    float timeFactor = 1.0f;
    IRaceGuides* current = nullptr;
};

}  // namespace

namespace RaceGuides {

float TimeFactor() {
    GuidesShared* s = engine::EngineLocal<GuidesShared>();
    return s ? s->timeFactor : 1.0f;
}

void SetTimeFactor(float factor) {
    if (GuidesShared* s = engine::EngineLocal<GuidesShared>()) s->timeFactor = factor;
}

IRaceGuides* Current() {
    GuidesShared* s = engine::EngineLocal<GuidesShared>();
    return s ? s->current : nullptr;
}

void Register(IRaceGuides* guides) {
    GuidesShared* s = engine::EngineLocal<GuidesShared>();
    if (!s) return;
    s->current = guides;
    s->timeFactor = 1.0f;
}

void Unregister(const IRaceGuides* guides) {
    GuidesShared* s = engine::EngineLocal<GuidesShared>();
    // Guides that were already replaced cannot clear their successor.
    if (!s || s->current != guides) return;
    s->current = nullptr;
    s->timeFactor = 1.0f;
}

}  // namespace RaceGuides
