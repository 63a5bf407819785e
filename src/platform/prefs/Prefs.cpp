/*
 * Typed reads and writes are turned into two virtual calls, Find and Store, so a backing store
 * deals only in PrefValue variants. Getters fall back to the caller's default when the key is
 * absent or holds another kind. The in-memory store keeps a sorted map, and the JSON dump walks
 * any store through Entries().
 */
#include "platform/prefs/Prefs.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"

namespace engine {

// SqlitePrefs binds these literals as SQLITE_STATIC and compares them on load, so they must
// outlive the statement and match the table's CHECK list.
const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int: return "int";
        case PrefKind::Float: return "float";
        case PrefKind::String: return "string";
    }
    return "int";
}

// Relies on the enum and variant sharing one order: a float has index 1, which is PrefKind::Float.
PrefKind KindOf(const PrefValue& value) { return static_cast<PrefKind>(value.index()); }

void IPrefsStore::SetInt(std::string_view key, std::int32_t value) { Store(key, PrefValue(value)); }

std::int32_t IPrefsStore::GetInt(std::string_view key, std::int32_t def) const {
    const PrefValue* value = Find(key);
    // No conversion between kinds: a key holding 2.0f read with a default of 7 gives 7.
    const auto* typed = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return typed != nullptr ? *typed : def;
}

void IPrefsStore::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("prefs: refused a non-finite float for key \"" + std::string(key) + "\"");
        return;
    }
    Store(key, PrefValue(value));
}

float IPrefsStore::GetFloat(std::string_view key, float def) const {
    const PrefValue* value = Find(key);
    const auto* typed = value != nullptr ? std::get_if<float>(value) : nullptr;
    return typed != nullptr ? *typed : def;
}

void IPrefsStore::SetString(std::string_view key, std::string value) {
    Store(key, PrefValue(std::in_place_type<std::string>, std::move(value)));
}

std::string IPrefsStore::GetString(std::string_view key, std::string def) const {
    const PrefValue* value = Find(key);
    const auto* typed = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return typed != nullptr ? *typed : def;
}

void MemoryPrefs::DeleteKey(std::string_view key) {
    // Erasing through the iterator avoids building a std::string from the view; an absent key is a
    // no-op.
    if (auto it = m_values.find(key); it != m_values.end()) m_values.erase(it);
}

void MemoryPrefs::DeleteAll() { m_values.clear(); }

std::vector<PrefEntry> MemoryPrefs::Entries() const {
    std::vector<PrefEntry> out;
    out.reserve(m_values.size());
    for (const auto& [key, value] : m_values) out.push_back({key, KindOf(value), value});
    return out;
}

const PrefValue* MemoryPrefs::Find(std::string_view key) const {
    auto it = m_values.find(key);
    // Points into the map node, so it is valid only until that key is erased.
    return it != m_values.end() ? &it->second : nullptr;
}

void MemoryPrefs::Store(std::string_view key, PrefValue value) {
    if (auto it = m_values.find(key); it != m_values.end()) {
        it->second = std::move(value);
    } else {
        m_values.emplace(std::string(key), std::move(value));
    }
}

std::string PrefsToJson(const IPrefsStore& store, bool pretty) {
    auto object = nlohmann::ordered_json::object();
    // Entries() is sorted, and ordered_json keeps that order rather than re-sorting by its own rules.
    for (const PrefEntry& entry : store.Entries()) {
        // Inserting another key can move the elements, so this reference must not outlive the
        // iteration.
        auto& slot = object[entry.key];
        switch (entry.kind) {
            case PrefKind::Int: slot = std::get<std::int32_t>(entry.value); break;
            // Plain widening to double would print 0.1f as 0.10000000149011612.
            case PrefKind::Float: slot = FloatToJsonNumber(std::get<float>(entry.value)); break;
            case PrefKind::String: slot = std::get<std::string>(entry.value); break;
        }
    }
    // Keys and strings may not be valid UTF-8; replace substitutes U+FFFD where the default
    // handler would throw. Indent -1 gives one line.
    return object.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace engine
