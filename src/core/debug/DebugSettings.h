// The debug settings asset "debug/debug_settings": the master switch of every debug option and one data
// asset per debug module. In the asset each module is written with its type name and its options:
//
//     {"isEnabled": true,
//      "moduleDatas": [{"type": "GameSettingDebugData", "settings": {"fastLevelChange": true}}],
//      "editorOnlyDatas": []}
//
// Without the asset every option is off. An override (the --debug switch's) is read over the asset when it is
// first asked for: its "isEnabled" replaces the asset's, and each module it lists has its settings written
// over the listed module's (a module the asset lacks is added).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/TypeName.h"
#include "core/debug/DebugDataBase.h"
#include "core/debug/DebugSettingsOverride.h"
#include "core/singleton/DictionaryUtil.h"
#include "core/singleton/Providers.h"
#include "core/singleton/ScriptableSingleton.h"

class DebugSettingsSingletonProvider;

class DebugSettings : public Singleton::ScriptableSingleton<DebugSettings, DebugSettingsSingletonProvider> {
public:
    static constexpr const char* RESOURCE_PATH = "debug/debug_settings";

    bool isEnabled = false;
    std::vector<ModuleDebugDataBase*> moduleDatas;
    std::vector<EditorOnlyDebugDataBase*> editorOnlyDatas;

    bool IsEnabled() const { return isEnabled; }
    void SetIsEnabled(bool enabled) { isEnabled = enabled; }
    const std::vector<ModuleDebugDataBase*>& ModuleDatas() const { return moduleDatas; }
    const std::vector<EditorOnlyDebugDataBase*>& EditorOnlyDatas() const { return editorOnlyDatas; }

    // The listed module asset whose type is T (the first one listed, if several are), or null.
    template <class T>
    T* GetModuleData() {
        if (!_moduleDataDic) _moduleDataDic = ByTypeName(moduleDatas);
        auto found = DictionaryUtil::GetValue(&*_moduleDataDic, engine::ShortTypeName<T>());
        return found ? dynamic_cast<T*>(*found) : nullptr;
    }
    template <class T>
    T* GetEditorData() {
        if (!_editorDataDic) _editorDataDic = ByTypeName(editorOnlyDatas);
        auto found = DictionaryUtil::GetValue(&*_editorDataDic, engine::ShortTypeName<T>());
        return found ? dynamic_cast<T*>(*found) : nullptr;
    }

    // Reads the asset text. Unknown module types are skipped with a warning (an asset may list modules this
    // build does not carry); any other fault fails the whole read and leaves the settings as they were.
    engine::JsonResult ReadJson(std::string_view text);
    // Reads an override over what was read; any fault leaves the settings as they were.
    engine::JsonResult ApplyOverride(std::string_view text);

private:
    template <class Base>
    static std::optional<std::unordered_map<std::string, Base*>> ByTypeName(const std::vector<Base*>& list) {
        return DictionaryUtil::Create<std::string, Base*>(&list, [](Base* const& data) {
            return data ? engine::ShortTypeName(typeid(*data)) : std::string();
        });
    }

    std::optional<std::unordered_map<std::string, ModuleDebugDataBase*>> _moduleDataDic;
    std::optional<std::unordered_map<std::string, EditorOnlyDebugDataBase*>> _editorDataDic;
};

class DebugSettingsSingletonProvider : public Singleton::ScriptableResourceSingletonProvider<DebugSettings> {
public:
    std::string SingletonResourcePath() const override { return DebugSettings::RESOURCE_PATH; }
    // The asset as read, with the engine's override, if any, over it.
    DebugSettings* ProvideSingleton() override;
};

// Makes this layer's own modules readable from the debug settings asset; safe to call more than once.
void RegisterCoreDebugModules();
