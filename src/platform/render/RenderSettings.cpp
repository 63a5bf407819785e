/*
 * Keeps one set of scene look settings as a service of the current engine and works out linear fog
 * from it.
 */
#include "platform/render/RenderSettings.h"

#include <memory>

#include "platform/engine/Engine.h"

namespace engine {

RenderSettings& RenderSettings::Get() {
    Engine& e = Engine::Current();
    if (auto* s = e.GetService<RenderSettings>()) return *s;
    return *e.SetService(std::make_shared<RenderSettings>());
}

float RenderSettings::FogFactor(float distance) const {
    if (!fog) return 1.0f;
    float span = fogEndDistance - fogStartDistance;
    // A zero-length fog is a wall at its start distance.
    if (std::fabs(span) < 1e-6f) return distance < fogStartDistance ? 1.0f : 0.0f;
    // With fog from 0 to 300, a distance of 75 gives (300 - 75) / 300 = 0.75.
    return Mathf::Clamp01((fogEndDistance - distance) / span);
}

}  // namespace engine
