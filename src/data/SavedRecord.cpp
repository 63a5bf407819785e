#include "data/SavedRecord.h"

#include "platform/app/Log.h"

void ReportSavedRecordProblems(const char* key, const std::string& text, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    for (const std::string& problem : problems) engine::Log::Error(std::string(key) + " Load  " + problem);
    // One backup per distinct text: a second bad launch with the same text adds nothing, a different bad
    // text never replaces an older backup.
    const std::string base = std::string(key) + ".unreadable";
    std::string backup = base;
    for (int n = 2; engine::PlayerPrefs::HasKey(backup); ++n) {
        if (engine::PlayerPrefs::GetString(backup) == text) return;
        backup = base + "." + std::to_string(n);
    }
    engine::PlayerPrefs::SetString(backup, text);
}

void ClampSavedField(const char* field, int32_t& value, int32_t min, int32_t max, std::vector<std::string>& problems) {
    if (value >= min && value <= max) return;
    const bool below = value < min;
    const int32_t limit = below ? min : max;
    problems.push_back(std::string("\"") + field + "\": " + std::to_string(value) + (below ? " is below " : " is above ") +
                       std::to_string(limit) + "; using " + std::to_string(limit));
    value = limit;
}
