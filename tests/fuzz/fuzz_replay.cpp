// Replay files: a refused file gets a message naming the file; an accepted one has its frames in order and
// within the recorded run, and writes back to a file that reads the same. A second pass stamps a mutated
// body with a fresh checksum and this build's version, so the body reader is fuzzed past the checksum too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzKit.h"
#include "game/Replay.h"
#include "platform/json/JsonRecord.h"

namespace {

void Check(const std::string& text) {
    ReplayData d;
    std::string error;
    if (!ReplayData::FromText(text, "fuzz.replay", GALLOP_VERSION, d, error)) {
        fuzzkit::Require(error.rfind("replay fuzz.replay refused: ", 0) == 0, "a refusal that does not name the file");
        return;
    }
    long long last = -1;
    for (const ReplayInput& i : d.inputs) {
        fuzzkit::Require(i.frame >= last && i.frame <= d.frames, "an input event out of order or past the run");
        last = i.frame;
    }
    last = -1;
    for (const ReplayControl& c : d.controls) {
        fuzzkit::Require(c.frame > last && c.frame <= d.frames, "control changes out of order or past the run");
        last = c.frame;
    }
    ReplayData again;
    fuzzkit::Require(ReplayData::FromText(d.ToText(), "fuzz.replay", GALLOP_VERSION, again, error), "a written replay that reads back refused");
    fuzzkit::Require(again.ToText() == d.ToText(), "a replay that changes when written and read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text);
    nlohmann::json j;
    if (engine::ParseJson(text, j) && j.is_object() && j.contains("body")) {
        j["version"] = GALLOP_VERSION;
        j["checksum"] = ReplayData::Checksum(j["body"].dump());
        Check(j.dump());
    }
    return 0;
}
