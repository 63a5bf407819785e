/*
 * Turns the JSON text of the debug settings into module objects and lays an optional per-engine
 * override over them. ReadJson and ApplyOverride both read into local variables first and change
 * the settings after the checks have passed. Both use ReadDataList, which asks the registry for an
 * object by each entry's type name. ProvideSingleton joins the two sources: it takes the settings
 * from its base provider, then applies the text OverrideDebugSettings stored, so that text has to
 * be stored before the settings are provided.
 */
#include "core/debug/DebugSettings.h"

#include "core/debug/CommonDebugData.h"
#include "core/debug/GameSettingDebugData.h"
#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"

namespace {

// A missing list counts as success and leaves out empty. A fault can leave out partly filled, so
// callers pass a temporary and drop it on failure.
template <class Base>
engine::JsonResult ReadDataList(const nlohmann::json& document, const char* key, std::vector<Base*>& out) {
    out.clear();
    auto list = document.find(key);
    if (list == document.end()) return engine::JsonResult::Success();
    const std::string where = std::string("\"") + key + "\"";
    if (!list->is_array()) return engine::JsonResult::Failure(where + ": expected array");
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& entry = (*list)[i];
        // The opening quote is closed by each message below, after its own suffix: a third entry
        // without a type reads "moduleDatas[2].type": expected string.
        const std::string at = std::string("\"") + key + "[" + std::to_string(i) + "]";
        if (!entry.is_object()) return engine::JsonResult::Failure(at + "\": expected object");
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string())
            return engine::JsonResult::Failure(at + ".type\": expected string");
        const std::string& typeName = type->get_ref<const std::string&>();
        if (!DebugDataRegistry<Base>::Has(typeName)) {
            engine::Log::Warning("DebugSettings: unknown debug data type \"" + typeName + "\" in " + key +
                                 ", skipped");
            continue;
        }
        Base* data = DebugDataRegistry<Base>::Create(typeName);
        // An entry without settings is still listed, with the values a fresh module starts with.
        if (auto settings = entry.find("settings"); settings != entry.end()) {
            engine::JsonResult read = data->ReadSettings(*settings);
            if (!read) return engine::JsonResult::Failure(at + ".settings\": " + read.error);
        }
        out.push_back(data);
    }
    return engine::JsonResult::Success();
}

struct OverrideState {
    // Unset means that no override was given; an empty text would count as one.
    std::optional<std::string> text;
};

}  // namespace

engine::JsonResult DebugSettings::ReadJson(std::string_view text) {
    RegisterCoreDebugModules();
    // The one reading path of outside text: overflow, nesting too deep and bad UTF-8 are errors too.
    nlohmann::json document;
    if (engine::JsonResult parsed = engine::ParseJson(text, document); !parsed) return parsed;
    if (!document.is_object()) return engine::JsonResult::Failure("expected an object");

    // Starts from the present value, so a document without the key leaves the switch as it is.
    bool enabled = isEnabled;
    if (auto it = document.find("isEnabled"); it != document.end()) {
        if (!it->is_boolean()) return engine::JsonResult::Failure("\"isEnabled\": expected boolean");
        enabled = it->get<bool>();
    }
    std::vector<ModuleDebugDataBase*> modules;
    std::vector<EditorOnlyDebugDataBase*> editorOnly;
    if (engine::JsonResult r = ReadDataList(document, "moduleDatas", modules); !r) return r;
    if (engine::JsonResult r = ReadDataList(document, "editorOnlyDatas", editorOnly); !r) return r;

    isEnabled = enabled;
    // An absent key keeps the present list, while an empty array clears it.
    if (document.contains("moduleDatas")) moduleDatas = std::move(modules);
    if (document.contains("editorOnlyDatas")) editorOnlyDatas = std::move(editorOnly);
    // GetModuleData and GetEditorData build these lookups on first use and keep them; left in
    // place they would still lead to the replaced modules.
    _moduleDataDic.reset();
    _editorDataDic.reset();
    return engine::JsonResult::Success();
}

engine::JsonResult DebugSettings::ApplyOverride(std::string_view text) {
    RegisterCoreDebugModules();
    nlohmann::json document;
    if (engine::JsonResult parsed = engine::ParseJson(text, document); !parsed) return parsed;
    if (!document.is_object()) return engine::JsonResult::Failure("expected an object");
    auto enabled = document.find("isEnabled");
    if (enabled != document.end() && !enabled->is_boolean())
        return engine::JsonResult::Failure("\"isEnabled\": expected boolean");
    // Read into fresh modules first, so a fault anywhere leaves the settings as they were.
    std::vector<ModuleDebugDataBase*> listed;
    if (engine::JsonResult r = ReadDataList(document, "moduleDatas", listed); !r) return r;

    if (enabled != document.end()) isEnabled = enabled->get<bool>();
    const nlohmann::json empty = nlohmann::json::array();
    auto list = document.find("moduleDatas");
    size_t next = 0;  // entries of unknown types were skipped: walk the text beside the modules read
    for (const nlohmann::json& entry : list == document.end() ? empty : *list) {
        // Read without checks because ReadDataList has already refused any entry that is not an
        // object with a string type.
        const std::string& typeName = entry["type"].get_ref<const std::string&>();
        if (!ModuleDebugDataRegistry::Has(typeName)) continue;
        // For entries of known, unknown and known type, listed holds two modules, and the third
        // entry takes listed[1]. The step must come before the search below, or entries whose
        // module already exists would shift the pairing.
        ModuleDebugDataBase* fresh = listed[next++];
        ModuleDebugDataBase* existing = nullptr;
        for (ModuleDebugDataBase* m : moduleDatas) {
            if (m && engine::ShortTypeName(typeid(*m)) == typeName) {
                existing = m;
                break;
            }
        }
        if (!existing) {
            // The fresh module joins the list at once, so a second entry of the same type is read
            // over it instead of being added again.
            moduleDatas.push_back(fresh);
        } else if (auto settings = entry.find("settings"); settings != entry.end()) {
            // Already read once into the fresh module, so this cannot fail.
            existing->ReadSettings(*settings);
        }
    }
    // Needed for the modules just added; the editor-only list is not touched here, so its lookup
    // stays valid.
    _moduleDataDic.reset();
    return engine::JsonResult::Success();
}

// Keeps the text without parsing it, so a fault in it shows up when the settings are provided. A
// later call replaces the earlier text.
void OverrideDebugSettings(std::string text) {
    engine::Engine::Current();  // aborts with a clear message when no engine runs
    engine::EngineLocal<OverrideState>()->text = std::move(text);
}

DebugSettings* DebugSettingsSingletonProvider::ProvideSingleton() {
    DebugSettings* settings = ScriptableResourceSingletonProvider<DebugSettings>::ProvideSingleton();
    OverrideState* state = engine::EngineLocal<OverrideState>();
    if (!settings || !state || !state->text) return settings;
    // A refused override is logged and the settings are still returned, with the values they had
    // before it.
    if (engine::JsonResult r = settings->ApplyOverride(*state->text); !r) {
        engine::Log::Error(std::string("DebugSettings: the override of ") + DebugSettings::RESOURCE_PATH +
                           " is not used: " + r.error);
    }
    return settings;
}

// Must run before any entry is looked up, or these types would be skipped as unknown; both readers
// therefore call it first. Repeating it stores the same factories under the same names.
void RegisterCoreDebugModules() {
    ModuleDebugDataRegistry::Register<GameSettingDebugData>();
    ModuleDebugDataRegistry::Register<CommonDebugData>();
}
