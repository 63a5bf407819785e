// An override read over the debug settings asset "debug/debug_settings" (the --debug switch), without the
// weight of the settings themselves.
#pragma once

#include <string>

// The override text read over the asset when the running engine first asks for its debug settings.
void OverrideDebugSettings(std::string text);

// The override that turns test mode on, with the start page's fast level change.
inline constexpr const char* kTestModeDebugSettings =
    R"({"isEnabled": true, "moduleDatas": [{"type": "GameSettingDebugData", "settings": {"fastLevelChange": true}}]})";
