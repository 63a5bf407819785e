// State that game code thinks of as process-wide ("static"), kept per engine instead: tests start a fresh
// engine for every case, and a static that outlived its engine would point at freed scene objects. The
// game itself runs one engine per process, so there the two mean the same.
#pragma once

#include <memory>

#include "platform/engine/Engine.h"

namespace engine {

// The current engine's instance of State, made on first use and freed with the engine.
// Null when no engine is running.
template <class State>
State* EngineLocal() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    if (State* s = e->GetService<State>()) return s;
    return e->SetService(std::make_shared<State>());
}

}  // namespace engine
