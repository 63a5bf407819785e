// Reading a saved record so that nothing the player had is lost: every field that can be read is kept, each
// one that cannot is logged as "<key> Load  <key path and value>" and keeps its first-launch value, and the
// stored text is copied under "<key>.unreadable" before any later save can replace it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"

// Logs each problem under the record's key and, when there is any, keeps `text` under a backup key.
void ReportSavedRecordProblems(const char* key, const std::string& text, const std::vector<std::string>& problems);

// `value` limited to [min, max]; a value outside adds "\"<field>\": <value> is below <min>; using <min>" (or
// above) to `problems`.
void ClampSavedField(const char* field, int32_t& value, int32_t min, int32_t max, std::vector<std::string>& problems);

// The record stored under `key` read into `out` (which keeps its first-launch values for whatever cannot be
// read), then `settle` (bounds and cross-field rules, adding to the problems). False when the key is absent.
template <class T, class Settle>
bool LoadSavedRecord(const char* key, T& out, Settle&& settle) {
    if (!engine::PlayerPrefs::HasKey(key)) return false;
    const std::string text = engine::PlayerPrefs::GetString(key);
    std::vector<std::string> problems;
    T read{};
    if (engine::JsonResult result = engine::FromJsonKeeping(text, read, problems); !result) {
        problems.push_back(result.error);
        read = T{};
    }
    settle(read, problems);
    ReportSavedRecordProblems(key, text, problems);
    out = std::move(read);
    return true;
}
