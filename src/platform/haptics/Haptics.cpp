/*
 * Routes the static haptic calls through Play, which checks the current engine's switch and passes
 * the kind to that engine's backend. Both the switch and the backend belong to the engine, so an
 * engine must be alive for these calls: Engine::Current() aborts without one.
 */
#include "platform/haptics/Haptics.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace engine {

const char* HapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: return "selection";
        case HapticKind::HeavyImpact: return "heavy_impact";
        case HapticKind::DefaultVibration: return "vibrate";
        case HapticKind::Stop: return "stop";
    }
    // Reached for values outside the enum. Leaving out a default label lets compilers warn about a
    // kind without a name.
    return "unknown";
}

int RecordingHaptics::Count(HapticKind kind) const {
    return static_cast<int>(std::count(played.begin(), played.end(), kind));
}

namespace {
void Play(HapticKind kind) {
    Engine& e = Engine::Current();
    // Stopping always goes through, so a switch turned off mid-vibration still ends it.
    if (!e.hapticsEnabled() && kind != HapticKind::Stop) return;
    e.haptics().Play(kind);
}
}  // namespace

void Haptics::Selection() { Play(HapticKind::Selection); }
void Haptics::HeavyImpact() { Play(HapticKind::HeavyImpact); }
void Haptics::DefaultVibration() { Play(HapticKind::DefaultVibration); }
void Haptics::StopContinuous() { Play(HapticKind::Stop); }
void Haptics::SetEnabled(bool enabled) { Engine::Current().SetHapticsEnabled(enabled); }
bool Haptics::IsEnabled() { return Engine::Current().hapticsEnabled(); }

}  // namespace engine
