// Structured log events of racer milestones: every event names the racer and whether it is the player, so
// a test or tool can follow each racer through a race from the JSON log.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/app/Log.h"
#include "platform/scene/GameObject.h"

namespace RacerLog {

inline void Event(const engine::GameObject& racer, bool isPlayer, std::string_view event, const std::string& what,
                  nlohmann::json fields = nlohmann::json::object()) {
    fields["racer"] = racer.name();
    fields["racerId"] = racer.GetInstanceID();
    fields["player"] = isPlayer;
    engine::Log::Event(engine::LogLevel::Info, event, racer.name() + ": " + what, std::move(fields));
}

}  // namespace RacerLog
