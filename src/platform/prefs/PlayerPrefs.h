// Static view of the current engine's key-value store, in the words game code uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/prefs/Prefs.h"

namespace engine {

// Forwards each call to the preference store of the current engine, holding no state of its own.
// The store is looked up through Engine::Current() on every call, so a change of current engine
// redirects later calls. Getters pass the caller's default along, strings are moved rather than
// copied a second time, and Save returns the result of the store's Flush.
class PlayerPrefs {
public:
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static float GetFloat(std::string_view key, float def = 0.0f) { return Store().GetFloat(key, def); }
    static void SetString(std::string_view key, std::string value) { Store().SetString(key, std::move(value)); }
    static std::string GetString(std::string_view key, std::string def = "") { return Store().GetString(key, std::move(def)); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Flush(); }

private:
    static IPrefsStore& Store() { return Engine::Current().prefs(); }
};

}  // namespace engine
