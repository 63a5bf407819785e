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

}  // namespace engine
