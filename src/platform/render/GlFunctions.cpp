/*
 * Defines the OpenGL function pointers from the header's list, null at start, and fills them when
 * Load asks the loader for each name in list order, stopping at the first one it gets no address
 * for.
 */
#include "platform/render/GlFunctions.h"

namespace engine::gl {

#define GALLOP_GL_DEFINE(type, name) type name = nullptr;
GALLOP_GL_FUNCTIONS(GALLOP_GL_DEFINE)
#undef GALLOP_GL_DEFINE

bool Load(ProcLoader loader, std::string* missing) {
    if (!loader) {
        if (missing) *missing = "no loader";
        return false;
    }
#define GALLOP_GL_LOAD(type, name)                                    \
    name = reinterpret_cast<type>(loader("gl" #name));                \
    if (!name) {                                                      \
        if (missing) *missing = "gl" #name;                           \
        return false;                                                 \
    }
    // A failure part way leaves the earlier pointers set and the later ones untouched.
    GALLOP_GL_FUNCTIONS(GALLOP_GL_LOAD)
#undef GALLOP_GL_LOAD
    return true;
}

}  // namespace engine::gl
