// Where the game keeps its saves on this device.
#pragma once

#include <string>

namespace engine {

// The per-user preference folder for this game (created if missing), or empty when the system has none.
std::string DefaultSaveFolder();

}  // namespace engine
