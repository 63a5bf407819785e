// Scripts of timed input: an accepted script has finite, ordered times and finite positions, and playing
// it through to the end delivers every line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Engine e;  // playing a script reads the engine's clock and screen
    std::string error;
    auto script = engine::ScriptedInput::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error);
    if (!script) {
        fuzzkit::Require(error.rfind("fuzz.txt:", 0) == 0, "a refused script whose error names no line");
        return 0;
    }
    std::vector<engine::InputEvent> events;
    for (double t = 0.0; t <= engine::ScriptedInput::kMaxScriptSeconds + 1.0; t += 3600.0) script->Poll(t, events);
    for (const engine::InputEvent& e : events)
        fuzzkit::Require(std::isfinite(e.position.x) && std::isfinite(e.position.y), "an event at a position that is not finite");
    fuzzkit::Require(script->Finished(), "a script that never finishes");
    return 0;
}
