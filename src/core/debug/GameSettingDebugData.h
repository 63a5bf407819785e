// The game's own debug switches: test mode (the debug settings' master switch) and fast level change.
#pragma once

#include "core/debug/ModuleDebugData.h"

struct GameSettingDebugSettings : ModuleDebugDataBase::SettingsBase {
    bool fastLevelChange = false;

    template <class V>
    void Reflect(V& v) {
        v("fastLevelChange", fastLevelChange);
    }
};

class GameSettingDebugData : public ModuleDebugData<GameSettingDebugData, GameSettingDebugSettings> {
public:
    using Settings = GameSettingDebugSettings;

    // Test buttons and the debug menu show only in test mode.
    static bool TestMode();
    // The start page's next/previous stage buttons.
    static bool FastLevelChange();
};
