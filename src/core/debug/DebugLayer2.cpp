#include "core/debug/DebugLayer2.h"

#include "core/EngineLocal.h"

namespace {
struct MenuState {
    DebugLayer2Config configInstance;
};
}  // namespace

DebugLayer2Config& DebugLayer2::Config() {
    engine::Engine::Current();  // aborts with a clear message when no engine runs
    return engine::EngineLocal<MenuState>()->configInstance;
}
