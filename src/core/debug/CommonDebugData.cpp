/*
 * Answers each debug switch afresh from the current settings: every getter goes through Active,
 * and a null from it reads as off, or as the zero position.
 */
#include "core/debug/CommonDebugData.h"

// Two gates in order: the master switch, then the module's own settings. Nothing is cached here,
// so turning the master switch off silences every getter from its next call.
const CommonDebugData::Settings* CommonDebugData::Active() {
    DebugSettings* debug = DebugSettings::Instance();
    if (!debug || !debug->IsEnabled()) return nullptr;
    return SettingsInstance();
}

bool CommonDebugData::GodMode() {
    const Settings* s = Active();
    return s && s->godMode;
}
bool CommonDebugData::SkipRewardAd() {
    const Settings* s = Active();
    return s && s->skipRewardAd;
}
bool CommonDebugData::ShowFpsOverlay() {
    const Settings* s = Active();
    return s && s->showFps;
}
// Without active settings the position is (0, 0), the same as an unset one, so it can't tell
// whether debugging is on.
engine::Vector2 CommonDebugData::FpsStartPosition() {
    const Settings* s = Active();
    return s ? engine::Vector2(s->fpsStartPosition.x, s->fpsStartPosition.y) : engine::Vector2(0.0f);
}
bool CommonDebugData::NotificationTestMode() {
    const Settings* s = Active();
    return s && s->notificationTestMode;
}
bool CommonDebugData::SkipInterstitial() {
    const Settings* s = Active();
    return s && s->skipInterstitial;
}
bool CommonDebugData::DebugStoreMode() {
    const Settings* s = Active();
    return s && s->debugStoreMode;
}
bool CommonDebugData::LogAnalytics() {
    const Settings* s = Active();
    return s && s->logAnalytics;
}
bool CommonDebugData::DebugLog() {
    const Settings* s = Active();
    return s && s->debugLog;
}
