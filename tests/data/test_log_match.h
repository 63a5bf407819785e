// Log assertions by part of a line: the game's messages carry the failure's own text after a fixed start.
#pragma once

#include <string_view>

#include "platform/app/Log.h"

inline bool LoggedPart(const engine::LogCapture& log, engine::LogLevel level, std::string_view part) {
    for (const auto& r : log.records)
        if (r.level == level && r.text.find(part) != std::string::npos) return true;
    return false;
}
