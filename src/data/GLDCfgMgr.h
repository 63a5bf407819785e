// The loader of the JSON tuning tables: reads a table's text asset once, parses it into its record type and
// keeps the result for the life of the process (one cache per running engine).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/EngineLocal.h"
#include "data/GameGLDTables.h"
#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"

// Where a table lives: GoogleSheetConfig under "GLD/GoogleConfigs", LocalConfig under "GLD/LocalConfig".
enum class EGLDConfigType : int32_t { GoogleSheetConfig = 0, LocalConfig = 1 };

class GLDCfgMgr {
public:
    static GLDCfgMgr& Instance();

    // The cached table, or the freshly loaded one; null when the cached table is of another type or the
    // table cannot be loaded.
    template <class T>
    std::shared_ptr<T> GetConfigData(const std::string& name) {
        if (auto it = m_ConfigDict.find(name); it != m_ConfigDict.end()) return std::dynamic_pointer_cast<T>(it->second);
        return LoadGameConfig<T>(name);
    }

    // Reads and parses the table; only a table that parsed is cached, so a bad text is read again next time.
    template <class T>
    std::shared_ptr<T> LoadGameConfig(const std::string& name) {
        const std::string path = GetConfigLoadPath(EGLDConfigType::GoogleSheetConfig, name);
        std::optional<std::string> text = LoadConfigAssets(EGLDConfigType::GoogleSheetConfig, name);
        if (!text) return nullptr;
        auto table = std::make_shared<T>();
        engine::JsonResult parsed = engine::FromJson(*text, *table);
        if (!parsed) {
            engine::Log::Error("GLDCfgMgr: " + path + ": " + parsed.error);
            return nullptr;
        }
        m_ConfigDict[name] = table;
        return table;
    }

    // The text asset of a table, or nothing (with the error "Asset load error : path = <path>").
    std::optional<std::string> LoadConfigAssets(EGLDConfigType type, const std::string& name);

    static std::string GetConfigLoadPath(EGLDConfigType type, const std::string& name);

    bool IsCached(const std::string& name) const { return m_ConfigDict.count(name) != 0; }

private:
    std::map<std::string, std::shared_ptr<ConfigBase>> m_ConfigDict;
};
