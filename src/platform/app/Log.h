// The developer log: info, warning and error lines to stderr, and optionally one JSON object per line on
// stdout so tests and tools can follow a running game.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

enum class LogLevel { Info, Warning, Error };
const char* LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string text;
    std::string event;        // empty for plain lines
    nlohmann::json fields;    // the event's fields (an object), null for plain lines
    long long frame = 0;
    double time = 0.0;
};

using LogSink = std::function<void(const LogRecord&)>;

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    // A named event with fields; its text is what a person reads, its fields what a test reads.
    static void Event(LogLevel level, std::string_view event, std::string_view text, nlohmann::json fields = nlohmann::json::object());

    static void Write(LogRecord record);

    // Where records go besides stderr. Sinks are called in the order they were added.
    static int AddSink(LogSink sink);
    static void RemoveSink(int id);

    static void SetStderrEnabled(bool enabled);
    static void SetJsonLinesEnabled(bool enabled);  // stdout, one object per line
    // The clock stamped on each record (the engine sets it; frame 0 and time 0 without one).
    static void SetClock(std::function<std::pair<long long, double>()> clock);

    static std::string ToJsonLine(const LogRecord& record);
};

// Records every log line while alive; tests read `records`.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records;
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;
    const LogRecord* FindEvent(std::string_view event) const;
    std::vector<const LogRecord*> Events(std::string_view event) const;
    void Clear() { records.clear(); }

private:
    int m_sinkId;
};

}  // namespace engine
