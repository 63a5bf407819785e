/*
 * Answers each switch from the debug settings, with missing settings or an unlisted asset read as
 * off.
 */
#include "core/debug/GameSettingDebugData.h"

bool GameSettingDebugData::TestMode() {
    DebugSettings* settings = DebugSettings::Instance();
    return settings && settings->IsEnabled();
}

bool GameSettingDebugData::FastLevelChange() {
    if (!TestMode()) return false;
    const Settings* s = SettingsInstance();
    return s && s->fastLevelChange;
}
