// Where the game keeps its saves on this device, and where its own executable lives.
#pragma once

#include <string>

namespace engine {

// The per-user preference folder for this game (created if missing), or empty when the system has none.
std::string DefaultSaveFolder();

// The running executable's file, wherever it was started from: by PATH, by a relative path, through a
// symbolic link, or out of a relocated or unpacked tree. `argv0` when the system cannot say.
std::string ExecutablePath(const std::string& argv0);

}  // namespace engine
