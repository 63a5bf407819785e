/*
 * Builds a record for each log call and passes it to Write, which stamps it with the clock, prints
 * it to stderr and as JSON to stdout where those are enabled, and then hands it to the registered
 * sinks. The settings and the sinks live in one state shared by the whole process. LogCapture is a
 * sink tied to an object's lifetime: it registers itself on construction, collects copies of the
 * records, and removes itself when destroyed.
 */
#include "platform/app/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
struct LogState {
    std::vector<std::pair<int, LogSink>> sinks;
    int nextId = 1;
    bool stderrEnabled = true;
    bool jsonLines = false;
    std::function<std::pair<long long, double>()> clock;
};
LogState& State() {
    // Built on first use, so code that logs during static initialisation in another source file
    // finds it ready.
    static LogState state;
    return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write({LogLevel::Info, std::string(text), {}, nullptr, 0, 0}); }
void Log::Warning(std::string_view text) { Write({LogLevel::Warning, std::string(text), {}, nullptr, 0, 0}); }
void Log::Error(std::string_view text) { Write({LogLevel::Error, std::string(text), {}, nullptr, 0, 0}); }

void Log::Event(LogLevel level, std::string_view event, std::string_view text, nlohmann::json fields) {
    if (!fields.is_object()) fields = nlohmann::json::object();
    Write({level, std::string(text), std::string(event), std::move(fields), 0, 0});
}

std::string Log::ToJsonLine(const LogRecord& r) {
    nlohmann::ordered_json j;
    j["frame"] = r.frame;
    j["time"] = r.time;
    j["level"] = LogLevelName(r.level);
    j["text"] = r.text;
    if (!r.event.empty()) {
        j["event"] = r.event;
        if (r.fields.is_object()) {
            for (auto it = r.fields.begin(); it != r.fields.end(); ++it) {
                // The record's own keys win: a field called "text" or "level" is left out of the
                // line, though sinks still find it in `fields`.
                if (!j.contains(it.key())) j[it.key()] = it.value();
            }
        }
    }
    // Invalid UTF-8 in a text must not take the game down.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Log::Write(LogRecord record) {
    auto& s = State();
    // Stamped before any output, so the JSON line and the sinks agree on frame and time.
    if (s.clock) {
        auto [frame, time] = s.clock();
        record.frame = frame;
        record.time = time;
    }
    if (s.stderrEnabled) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(record.level), record.text.c_str());
    }
    if (s.jsonLines) {
        std::string line = ToJsonLine(record);
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }
    // Copy so a sink may remove itself.
    auto sinks = s.sinks;
    // A sink added or removed during this loop changes the list only from the next record on.
    for (auto& [id, sink] : sinks) sink(record);
}

int Log::AddSink(LogSink sink) {
    auto& s = State();
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        // Ids are unique, so the search stops at the first match; an unknown id changes nothing.
        if (it->first == id) {
            sinks.erase(it);
            return;
        }
    }
}

void Log::SetStderrEnabled(bool enabled) { State().stderrEnabled = enabled; }
void Log::SetJsonLinesEnabled(bool enabled) { State().jsonLines = enabled; }
void Log::SetClock(std::function<std::pair<long long, double>()> clock) { State().clock = std::move(clock); }

LogCapture::LogCapture() {
    // The sink holds this object's address, which is why the destructor has to remove it.
    m_sinkId = Log::AddSink([this](const LogRecord& r) { records.push_back(r); });
}
LogCapture::~LogCapture() { Log::RemoveSink(m_sinkId); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (auto& r : records)
        if (r.level == level && r.text == text) return true;
    return false;
}

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (auto& r : records)
        if (r.text == text) ++n;
    return n;
}

// Returns the first match. The pointer leads into `records`, so a further captured line or Clear()
// can invalidate it.
const LogRecord* LogCapture::FindEvent(std::string_view event) const {
    for (auto& r : records)
        if (r.event == event) return &r;
    return nullptr;
}

std::vector<const LogRecord*> LogCapture::Events(std::string_view event) const {
    std::vector<const LogRecord*> out;
    for (auto& r : records)
        if (r.event == event) out.push_back(&r);
    return out;
}

}  // namespace engine
