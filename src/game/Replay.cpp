/*
 * Records a run as its starting settings, the input events and the changes of the player's
 * control, each stamped with the engine's frame count, and plays it back by the same count.
 * ReplayRecorder wraps the engine's input source and watches the player in LateUpdate; Save turns
 * what it gathered into text with a checksum. Load and FromText verify that text and hand out a
 * ReplayData only when everything holds. ReplayPlayer then replaces the input source and gives the
 * race a driver that reads the recorded controls. Both classes put hooks into the engine and take
 * them out in their destructors.
 */
#include "game/Replay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "game/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/json/JsonRecord.h"
#include "racer/AvatarScript.h"

namespace {

// Longest run a replay may hold: a day of frames; more events or controls than frames cannot be honest.
constexpr long long kMaxReplayFrames = 60LL * 60 * 60 * 24;
// Limits the total, not each frame: ReadBody multiplies it by the number of frames.
constexpr size_t kMaxReplayEventsPerFrame = 64;

// Pressed and down together give 1 + 8 = 9, and all four give 15, the upper limit ReadBody
// accepts. ControlFromBits must use the same bits, as recorded files hold only this number.
int ControlBits(const RacerControl& c) {
    return (c.pressed ? 1 : 0) | (c.released ? 2 : 0) | (c.onUI ? 4 : 0) | (c.down ? 8 : 0);
}
RacerControl ControlFromBits(int bits) {
    RacerControl c;
    c.pressed = (bits & 1) != 0;
    c.released = (bits & 2) != 0;
    c.onUI = (bits & 4) != 0;
    c.down = (bits & 8) != 0;
    return c;
}

}  // namespace

// FNV-1a, 64 bits, as 16 hex digits: enough to tell a damaged file from the one written.
std::string ReplayData::Checksum(const std::string& text) {
    // The offset basis and, below, the prime of 64-bit FNV. The product wraps modulo 2^64, which
    // unsigned arithmetic guarantees, and the unsigned char keeps bytes above 127 from being
    // sign-extended.
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    // Sixteen digits and the terminating zero; the format pads with leading zeros, so the length
    // is constant.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

namespace {

// nlohmann::json keeps object keys sorted, so the dumped text does not depend on the order in
// which they are listed here. FromText relies on this when it dumps the parsed body again to
// compare checksums.
nlohmann::json Body(const ReplayData& d) {
    nlohmann::json flags = nlohmann::json::array();
    for (const auto& [flag, value] : d.sdkFlags) flags.push_back({flag, value});
    nlohmann::json store = nlohmann::json::array();
    for (const engine::PrefEntry& e : d.store) {
        nlohmann::json value;
        // The JSON value follows the type held in the variant, while the kind is written beside it
        // as a name. ReadBody accepts the entry only if the two agree.
        if (const auto* i = std::get_if<std::int32_t>(&e.value)) value = *i;
        else if (const auto* f = std::get_if<float>(&e.value)) value = engine::FloatToJsonNumber(*f);
        else value = std::get<std::string>(e.value);
        store.push_back({e.key, engine::PrefKindName(e.kind), value});
    }
    nlohmann::json inputs = nlohmann::json::array();
    for (const ReplayInput& i : d.inputs)
        inputs.push_back({i.frame, static_cast<int>(i.event.type), engine::FloatToJsonNumber(i.event.position.x),
                          engine::FloatToJsonNumber(i.event.position.y), static_cast<int>(i.event.key)});
    nlohmann::json controls = nlohmann::json::array();
    for (const ReplayControl& c : d.controls) controls.push_back({c.frame, ControlBits(c.control)});
    // A list made up of pairs that start with a string becomes a JSON object, not an array of
    // arrays.
    return {{"seed", d.seed},   {"stage", d.stage},   {"sdkFlags", flags}, {"saveFolder", d.saveFolder}, {"store", store},
            {"frames", d.frames}, {"inputs", inputs}, {"controls", controls}};
}

// Reads the body; false with the key path and value that are wrong.
bool ReadBody(const nlohmann::json& b, ReplayData& d, std::string& error) {
    // Always returns false, so a check can fill in the error and leave in one statement.
    auto bad = [&](const std::string& path, const nlohmann::json& value, const std::string& why) {
        error = path + " = " + engine::DescribeJsonValue(value) + ": " + why;
        return false;
    };
    // Both limits are inclusive, and out is written only on success.
    auto integer = [&](const nlohmann::json& j, const std::string& path, long long min, long long max, long long& out) {
        if (!j.is_number_integer()) return bad(path, j, "expected a whole number");
        // Non-negative numbers parse as unsigned: beyond long long they are out of every range here.
        const bool fits = !j.is_number_unsigned() || j.get<uint64_t>() <= static_cast<uint64_t>(max);
        // The fit is tested before the value is read as long long: 18446744073709551615 would read
        // as -1 there and pass the range of a stored int.
        if (!fits || j.get<long long>() < min || j.get<long long>() > max)
            return bad(path, j, "expected " + std::to_string(min) + " to " + std::to_string(max));
        out = j.get<long long>();
        return true;
    };
    if (!b.is_object()) return bad("body", b, "expected an object");
    // Every key is checked up front because the lookups below use operator[] on a const object,
    // which requires the key to exist.
    for (const char* key : {"seed", "stage", "sdkFlags", "saveFolder", "store", "frames", "inputs", "controls"})
        if (!b.contains(key)) return bad(key, nullptr, "missing");
    // The seed may use all 64 bits, more than the integer helper can return, so it has its own
    // check.
    if (!b["seed"].is_number_unsigned()) return bad("seed", b["seed"], "expected a whole number of at least 0");
    d.seed = b["seed"].get<uint64_t>();
    long long v = 0;
    if (!integer(b["stage"], "stage", 0, 1000000, v)) return false;
    d.stage = static_cast<int>(v);
    // Read before the inputs and controls, whose counts and frame numbers are checked against it.
    if (!integer(b["frames"], "frames", 0, kMaxReplayFrames, d.frames)) return false;
    const nlohmann::json& flags = b["sdkFlags"];
    if (!flags.is_array()) return bad("sdkFlags", flags, "expected an array");
    for (size_t i = 0; i < flags.size(); ++i) {
        const nlohmann::json& f = flags[i];
        if (!f.is_array() || f.size() != 2 || !f[0].is_string() || !f[1].is_string())
            return bad("sdkFlags[" + std::to_string(i) + "]", f, "expected [flag, value]");
        d.sdkFlags.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
    }
    if (!b["saveFolder"].is_string()) return bad("saveFolder", b["saveFolder"], "expected a folder name");
    d.saveFolder = b["saveFolder"].get<std::string>();
    const nlohmann::json& store = b["store"];
    if (!store.is_array()) return bad("store", store, "expected an array");
    for (size_t i = 0; i < store.size(); ++i) {
        const nlohmann::json& s = store[i];
        const std::string path = "store[" + std::to_string(i) + "]";
        if (!s.is_array() || s.size() != 3 || !s[0].is_string() || !s[1].is_string())
            return bad(path, s, "expected [key, kind, value]");
        engine::PrefEntry e;
        e.key = s[0].get<std::string>();
        const std::string kind = s[1].get<std::string>();
        // The kind name and the JSON type must match. An int has to be a whole number within 32
        // bits, while a float may also be written as a whole number.
        if (kind == engine::PrefKindName(engine::PrefKind::Int) && s[2].is_number_integer()) {
            if (!integer(s[2], path, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)) return false;
            e.kind = engine::PrefKind::Int;
            e.value = static_cast<int32_t>(v);
        } else if (kind == engine::PrefKindName(engine::PrefKind::Float) && s[2].is_number()) {
            const double f = s[2].get<double>();
            // Checked as a double before the cast, which is undefined for values outside the float
            // range. The negated form also refuses NaN, for which both comparisons are false.
            if (!(f >= -std::numeric_limits<float>::max() && f <= std::numeric_limits<float>::max()))
                return bad(path, s, "expected a float");
            e.kind = engine::PrefKind::Float;
            e.value = static_cast<float>(f);
        } else if (kind == engine::PrefKindName(engine::PrefKind::String) && s[2].is_string()) {
            e.kind = engine::PrefKind::String;
            e.value = s[2].get<std::string>();
        } else {
            return bad(path, s, "expected a kind (int, float, string) and a value of that kind");
        }
        d.store.push_back(std::move(e));
    }
    const nlohmann::json& inputs = b["inputs"];
    if (!inputs.is_array()) return bad("inputs", inputs, "expected an array");
    // Frames run from 0 to d.frames inclusive, hence the + 1: a replay of 10 frames may hold 11 x
    // 64 = 704 events.
    if (inputs.size() > static_cast<size_t>(d.frames + 1) * kMaxReplayEventsPerFrame)
        return bad("inputs", nlohmann::json(inputs.size()), "more events than the frames can hold");
    // Serves as the lower limit for the next event's frame: several events may share a frame, but
    // none may go back. The playback source walks the list once and depends on that order.
    long long lastFrame = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const nlohmann::json& in = inputs[i];
        const std::string path = "inputs[" + std::to_string(i) + "]";
        if (!in.is_array() || in.size() != 5 || !in[2].is_number() || !in[3].is_number())
            return bad(path, in, "expected [frame, type, x, y, key]");
        ReplayInput r;
        long long type = 0, key = 0;
        // The type and key are held to their enum ranges here, before they are cast below.
        if (!integer(in[0], path + "[0]", lastFrame, d.frames, r.frame) ||
            !integer(in[1], path + "[1]", 0, static_cast<int>(engine::InputEvent::Type::KeyUp), type) ||
            !integer(in[4], path + "[4]", 0, static_cast<int>(engine::KeyCode::Back), key))
            return false;
        const double x = in[2].get<double>(), y = in[3].get<double>();
        // Written as a negation so that NaN is refused as well.
        if (!(std::abs(x) <= 1e6 && std::abs(y) <= 1e6)) return bad(path, in, "a position beyond a million pixels");
        r.event.type = static_cast<engine::InputEvent::Type>(type);
        r.event.position = {static_cast<float>(x), static_cast<float>(y)};
        r.event.key = static_cast<engine::KeyCode>(key);
        lastFrame = r.frame;
        d.inputs.push_back(r);
    }
    const nlohmann::json& controls = b["controls"];
    if (!controls.is_array()) return bad("controls", controls, "expected an array");
    if (controls.size() > static_cast<size_t>(d.frames + 1))
        return bad("controls", nlohmann::json(controls.size()), "more changes than frames");
    // Starts over, since controls are ordered among themselves and not after the inputs. The
    // driver's binary search needs this order: after a change at frame 12 the next may come at 13
    // at the earliest.
    lastFrame = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        const nlohmann::json& c = controls[i];
        const std::string path = "controls[" + std::to_string(i) + "]";
        if (!c.is_array() || c.size() != 2) return bad(path, c, "expected [frame, control bits]");
        ReplayControl r;
        long long bits = 0;
        // Frames strictly rise: one change per frame at most.
        if (!integer(c[0], path + "[0]", i == 0 ? 0 : lastFrame + 1, d.frames, r.frame) ||
            !integer(c[1], path + "[1]", 0, 15, bits))
            return false;
        r.control = ControlFromBits(static_cast<int>(bits));
        lastFrame = r.frame;
        d.controls.push_back(r);
    }
    return true;
}

}  // namespace

// The checksum covers exactly the compact dump of the body. The header is put together by hand to
// keep it in front on its own line, with dump() quoting and escaping its strings.
std::string ReplayData::ToText() const {
    const nlohmann::json body = Body(*this);
    const std::string bodyText = body.dump();
    // The body on one line of its own, so a damaged byte anywhere in it shows in the checksum.
    return "{\"format\":" + nlohmann::json(kFormat).dump() + ",\"version\":" + nlohmann::json(version).dump() +
           ",\"checksum\":\"" + Checksum(bodyText) + "\",\n\"body\":" + bodyText + "}\n";
}

// Checks go from the outside in: JSON, format, version, checksum, then the body's fields. The
// version comes before the checksum, so a file from another version is refused for that reason. On
// refusal out keeps its old contents.
bool ReplayData::FromText(const std::string& text, const std::string& file, const std::string& version, ReplayData& out,
                          std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = "replay " + file + " refused: " + why;
        return false;
    };
    nlohmann::json j;
    if (engine::JsonResult r = engine::ParseJson(text, j); !r) return refuse("damaged: " + r.error);
    if (!j.is_object() || j.value("format", nlohmann::json()) != kFormat)
        return refuse("not a replay (\"format\" is not \"" + std::string(kFormat) + "\")");
    // A missing version yields null, which the string check then refuses with the same message as
    // a wrong type.
    const nlohmann::json& v = j.value("version", nlohmann::json());
    if (!v.is_string()) return refuse("\"version\" = " + engine::DescribeJsonValue(v) + ": expected the version that recorded it");
    if (v.get<std::string>() != version)
        return refuse("recorded by gallop " + v.get<std::string>() + "; this is gallop " + version +
                      ", and a replay plays only on the version that recorded it");
    if (!j.contains("body") || !j.contains("checksum") || !j["checksum"].is_string())
        return refuse("damaged: \"body\" or \"checksum\" is missing");
    // The parsed body is dumped again instead of cutting its text out of the file, so differences
    // in spacing alone do not matter, while a changed value does.
    if (Checksum(j["body"].dump()) != j["checksum"].get<std::string>())
        return refuse("damaged: the checksum " + engine::DescribeJsonValue(j["checksum"]) + " does not match its contents");
    ReplayData d;
    d.version = version;
    std::string why;
    if (!ReadBody(j["body"], d, why)) return refuse(why);
    // Assigned only here, after the whole body has been read into a local copy.
    out = std::move(d);
    return true;
}

bool ReplayData::Load(const std::string& path, const std::string& version, ReplayData& out, std::string& error) {
    // Binary mode keeps the bytes as they were written, without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "replay " + path + " cannot be opened";
        return false;
    }
    // A recording of a day of play is well under this; a bigger file is not ours.
    constexpr std::streamoff kMaxBytes = 256LL << 20;
    in.seekg(0, std::ios::end);
    // The size is tested before the content is read into memory.
    if (in.tellg() > kMaxBytes) {
        error = "replay " + path + " refused: larger than 256 MiB";
        return false;
    }
    in.seekg(0, std::ios::beg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromText(text, path, version, out, error);
}

// The type held by the variant picks the setter. Keys already in prefs that the recording lacks
// are left as they are.
void ReplayData::FillStore(engine::IPrefsStore& prefs) const {
    for (const engine::PrefEntry& e : store) {
        if (const auto* i = std::get_if<std::int32_t>(&e.value)) prefs.SetInt(e.key, *i);
        else if (const auto* f = std::get_if<float>(&e.value)) prefs.SetFloat(e.key, *f);
        else prefs.SetString(e.key, std::get<std::string>(e.value));
    }
}

// ---- Recording --------------------------------------------------------------------------------------------

class ReplayRecorder::Source : public engine::IInputSource {
public:
    // Keeps a reference to the recorder's data, so it must not outlive the recorder. inner may be
    // null, and then only the queued events are recorded.
    Source(engine::Engine& e, engine::IInputSource* inner, ReplayData& data) : m_Engine(e), m_Inner(inner), m_Data(data) {}
    void Poll(double time, std::vector<engine::InputEvent>& out) override {
        // `out` already holds the events queued for this frame (the autopilot's presses); the wrapped source
        // adds its own.
        if (m_Inner) m_Inner->Poll(time, out);
        // Records the complete list, so it has to run after the wrapped source has added its
        // events. Playback compares against the same frameCount.
        for (const engine::InputEvent& e : out) m_Data.inputs.push_back({m_Engine.time().frameCount, e});
    }
    engine::IInputSource* inner() const { return m_Inner; }

private:
    engine::Engine& m_Engine;
    engine::IInputSource* m_Inner;
    ReplayData& m_Data;
};

// The preferences are copied at construction, so the recording holds their state from before the
// recorded frames. The source that was installed goes on working inside the wrapper.
ReplayRecorder::ReplayRecorder(engine::Engine& engine, ReplayData settings) : m_Engine(engine), m_Data(std::move(settings)) {
    m_Data.store = engine.prefs().Entries();
    m_Source = std::make_unique<Source>(engine, engine.inputSource(), m_Data);
    engine.SetInputSource(m_Source.get());
    m_System = engine.AddSystem(engine::FramePhase::LateUpdate, [this] {
        GameManager* race = GameManager::instance();
        AvatarScript* player = race ? race->Player() : nullptr;
        if (!player) return;
        const RacerControl& c = player->Control();
        // Stores changes only, compared by the bits the file can hold. A press at frame 100 that
        // is then held gives two entries: 9 at frame 100 and 8 at 101.
        if (ControlBits(c) == ControlBits(m_Last)) return;
        m_Last = c;
        m_Data.controls.push_back({m_Engine.time().frameCount, c});
    });
}

// The system's lambda captures this, so it has to be removed first. The wrapped source is put back
// only if the wrapper is still installed; a source set since then stays.
ReplayRecorder::~ReplayRecorder() {
    m_Engine.RemoveSystem(m_System);
    if (m_Engine.inputSource() == m_Source.get()) m_Engine.SetInputSource(m_Source->inner());
}

bool ReplayRecorder::Save(const std::string& path, std::string& error) {
    // The run's last frame delivers the quit; a replay runs that one too, after the recorded frames.
    m_Data.frames = std::max(0LL, m_Engine.time().frameCount - (m_Engine.hasQuit() ? 1 : 0));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << m_Data.ToText();
    // Closed before the stream is tested, so that a failure while flushing the last bytes is
    // reported too.
    out.close();
    if (!out) {
        error = "cannot write the replay to '" + path + "'";
        return false;
    }
    return true;
}

// ---- Playback ---------------------------------------------------------------------------------------------

class ReplayPlayer::Source : public engine::IInputSource {
public:
    // Copies the inputs, so the replay data need not outlive the player.
    Source(engine::Engine& e, const std::vector<ReplayInput>& inputs) : m_Engine(e), m_Inputs(inputs) {}
    void Poll(double, std::vector<engine::InputEvent>& out) override {
        // Events older than this frame are passed over, not delivered late, and all those of this
        // frame are added in recorded order. m_Next only moves forward, so an event is delivered
        // at most once.
        const long long frame = m_Engine.time().frameCount;
        while (m_Next < m_Inputs.size() && m_Inputs[m_Next].frame < frame) ++m_Next;
        for (; m_Next < m_Inputs.size() && m_Inputs[m_Next].frame == frame; ++m_Next) out.push_back(m_Inputs[m_Next].event);
    }

private:
    engine::Engine& m_Engine;
    std::vector<ReplayInput> m_Inputs;
    size_t m_Next = 0;
};

class ReplayPlayer::Driver : public IRacerDriver {
public:
    Driver(engine::Engine& e, const std::vector<ReplayControl>& controls) : m_Engine(e), m_Controls(controls) {}
    RacerControl Drive(const AvatarScript&) override {
        // The control of the latest change at or before this frame; none yet: hands off.
        const long long frame = m_Engine.time().frameCount;
        // Finds the first change after this frame and steps back one. With changes at 10 and 25,
        // frame 9 gives the default control, frame 24 the one from 10 and frame 25 the one from
        // 25. Nothing is consumed, so asking twice in a frame gives the same answer.
        auto after = std::upper_bound(m_Controls.begin(), m_Controls.end(), frame,
                                      [](long long f, const ReplayControl& c) { return f < c.frame; });
        return after == m_Controls.begin() ? RacerControl{} : std::prev(after)->control;
    }

private:
    engine::Engine& m_Engine;
    std::vector<ReplayControl> m_Controls;
};

// The recorded source replaces the engine's current one outright, so live input from that source
// does not mix with the replay.
ReplayPlayer::ReplayPlayer(engine::Engine& engine, const ReplayData& data)
    : m_Engine(engine), m_Source(std::make_unique<Source>(engine, data.inputs)), m_Driver(std::make_unique<Driver>(engine, data.controls)) {
    engine.SetInputSource(m_Source.get());
    // Every race scene's player rides on the recording, installed when the scene appears as the autopilot's
    // rider was.
    m_System = engine.AddSystem(engine::FramePhase::LateUpdate, [this] {
        GameManager* race = GameManager::instance();
        // Runs every frame but acts once per race: a new GameManager does not have this driver
        // yet. Setting playerDriver marks it as done, and a player that already exists is given
        // the driver directly.
        if (!race || race->playerDriver == m_Driver.get()) return;
        race->playerDriver = m_Driver.get();
        if (AvatarScript* p = race->Player()) p->SetDriver(m_Driver.get());
    });
}

// Removes the system, whose lambda captures this, then the source if it is still this one. The
// earlier source was not kept, so the engine is left with none.
ReplayPlayer::~ReplayPlayer() {
    m_Engine.RemoveSystem(m_System);
    if (m_Engine.inputSource() == m_Source.get()) m_Engine.SetInputSource(nullptr);
}
