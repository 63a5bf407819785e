// Small persisted values by key (settings, progress counters, flags): the store interface, an in-memory
// store, and the JSON dump behind `gallop --prefs-dump`. SqlitePrefs.h holds the on-disk store.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class PrefKind { Int, Float, String };

// The names the on-disk store writes in its kind column.
const char* PrefKindName(PrefKind kind);

// Alternatives in PrefKind order.
using PrefValue = std::variant<std::int32_t, float, std::string>;

PrefKind KindOf(const PrefValue& value);

struct PrefEntry {
    std::string key;
    PrefKind kind = PrefKind::Int;
    PrefValue value;

    bool operator==(const PrefEntry&) const = default;
};

// Keys are arbitrary bytes (they come from game code and save data alike). A key holds one kind at a time:
// setting another kind replaces it, and reading it as another kind gives the default. Not thread-safe.
class IPrefsStore {
public:
    using Entry = PrefEntry;

    virtual ~IPrefsStore() = default;

    void SetInt(std::string_view key, std::int32_t value);
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
    // NaN and infinity are refused with a warning and leave the key as it was: they have no JSON form for
    // the dump, and SQLite turns NaN into NULL.
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float def = 0.0f) const;
    void SetString(std::string_view key, std::string value);
    std::string GetString(std::string_view key, std::string def = "") const;

    bool HasKey(std::string_view key) const { return Find(key) != nullptr; }
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Makes every write so far durable. False when that failed or the store cannot persist at all; the
    // values stay readable either way.
    virtual bool Flush() = 0;
    // Sorted by key.
    virtual std::vector<Entry> Entries() const = 0;

protected:
    virtual const PrefValue* Find(std::string_view key) const = 0;
    virtual void Store(std::string_view key, PrefValue value) = 0;
};

class MemoryPrefs final : public IPrefsStore {
public:
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    bool Flush() override { return true; }
    std::vector<Entry> Entries() const override;

protected:
    const PrefValue* Find(std::string_view key) const override;
    void Store(std::string_view key, PrefValue value) override;

private:
    std::map<std::string, PrefValue, std::less<>> m_values;
};

// One JSON object, key -> value, keys sorted bytewise; floats as their shortest decimal form.
std::string PrefsToJson(const IPrefsStore& store, bool pretty = false);

}  // namespace engine
