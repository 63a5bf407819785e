// A debug module's data asset with its options record, and the providers that find the module's asset in
// the debug settings.
//
//     struct MyDebugSettings : ModuleDebugDataBase::SettingsBase {
//         bool verbose = false;
//         template <class V> void Reflect(V& v) { v("verbose", verbose); }
//     };
//     class MyDebugData : public ModuleDebugData<MyDebugData, MyDebugSettings> {};
//     // registered with ModuleDebugDataRegistry::Register<MyDebugData>()
#pragma once

#include "core/EngineLocal.h"
#include "core/debug/DebugSettings.h"
#include "core/singleton/SingletonUtil.h"

// The asset of module TData as listed in the debug settings.
template <class TData>
class ModuleDebugDataProvider : public Singleton::ISingletonProvider<TData> {
public:
    TData* ProvideSingleton() override {
        DebugSettings* settings = DebugSettings::Instance();
        return settings ? settings->template GetModuleData<TData>() : nullptr;
    }
};

template <class TData>
class EditorOnlyDebugDataProvider : public Singleton::ISingletonProvider<TData> {
public:
    TData* ProvideSingleton() override {
        DebugSettings* settings = DebugSettings::Instance();
        return settings ? settings->template GetEditorData<TData>() : nullptr;
    }
};

// A data asset with its options record, found through TProvider on first use: what the module and the
// editor-only debug assets have in common.
template <class TBase, template <class> class TProvider, class TData, class TSettings>
class DebugDataWithSettings : public TBase {
public:
    TSettings settings{};

    // The options of the asset listed in the debug settings, or null while none is listed (each access
    // then tries again, and logs that it could not).
    static TSettings* SettingsInstance() {
        State* state = engine::EngineLocal<State>();
        if (!state) return nullptr;
        if (!state->settingsInstance) {
            if (TData* data = Singleton::SingletonUtil::Create<TData, TProvider<TData>>()) state->settingsInstance = &data->settings;
        }
        return state->settingsInstance;
    }

    engine::JsonResult ReadSettings(const nlohmann::json& json) override {
        return engine::FromJsonValueOverwrite(json, settings);
    }

private:
    struct State {
        TSettings* settingsInstance = nullptr;
    };
};

template <class TData, class TSettings>
class ModuleDebugData : public DebugDataWithSettings<ModuleDebugDataBase, ModuleDebugDataProvider, TData, TSettings> {};

template <class TData, class TSettings>
class EditorOnlyDebugData : public DebugDataWithSettings<EditorOnlyDebugDataBase, EditorOnlyDebugDataProvider, TData, TSettings> {};
