// Bases of the per-module debug data assets listed in the debug settings asset, and the registry that turns
// the type names written in that asset back into assets.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/TypeName.h"
#include "core/singleton/ScriptableObject.h"
#include "platform/json/JsonRecord.h"

// One debug module's data asset. Concrete modules derive from ModuleDebugData<TData, TSettings>.
class ModuleDebugDataBase : public ScriptableObject {
public:
    // Base of a module's options record.
    class SettingsBase {
    public:
        virtual ~SettingsBase() = default;
    };

    // Reads the module's options from the "settings" object of its entry; on failure nothing changes.
    virtual engine::JsonResult ReadSettings(const nlohmann::json& settings) = 0;
};

// Debug data used only inside the editor, kept in a list of its own.
class EditorOnlyDebugDataBase : public ScriptableObject {
public:
    class SettingsBase {
    public:
        virtual ~SettingsBase() = default;
    };

    virtual engine::JsonResult ReadSettings(const nlohmann::json& settings) = 0;
};

// Module types by the name the debug settings asset gives them (the type's name, "GameSettingDebugData").
// Filled by explicit calls: this layer's own modules are always known, other layers add theirs.
template <class Base>
class DebugDataRegistry {
public:
    using Factory = Base* (*)();

    template <class T>
    static void Register() {
        Factories()[engine::ShortTypeName<T>()] = []() -> Base* { return ScriptableObject::CreateInstance<T>(); };
    }
    static bool Has(const std::string& typeName) { return Factories().count(typeName) > 0; }
    // A fresh asset of the named type, or null for a name nobody registered.
    static Base* Create(const std::string& typeName) {
        auto it = Factories().find(typeName);
        return it == Factories().end() ? nullptr : it->second();
    }

private:
    // Factories hold no engine state, so one table serves every engine.
    static std::map<std::string, Factory>& Factories() {
        static std::map<std::string, Factory> factories;
        return factories;
    }
};

using ModuleDebugDataRegistry = DebugDataRegistry<ModuleDebugDataBase>;
using EditorOnlyDebugDataRegistry = DebugDataRegistry<EditorOnlyDebugDataBase>;
