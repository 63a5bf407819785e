#include "platform/app/Paths.h"

#include <SDL.h>

namespace engine {

std::string DefaultSaveFolder() {
    char* path = SDL_GetPrefPath("gallop", "gallop");
    if (!path) return {};
    std::string out(path);
    SDL_free(path);
    return out;
}

std::string ExecutablePath(const std::string& argv0) {
    // argv[0] is only the name typed ("gallop" found on PATH); the system knows the real folder.
    char* base = SDL_GetBasePath();  // the folder, ending in its separator
    if (!base) return argv0;
    std::string path(base);
    SDL_free(base);
    const size_t slash = argv0.find_last_of('/');
    const std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
    return path + (name.empty() ? "gallop" : name);
}

}  // namespace engine
