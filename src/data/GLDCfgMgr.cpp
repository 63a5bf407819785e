#include "data/GLDCfgMgr.h"

#include "platform/engine/Engine.h"

GLDCfgMgr& GLDCfgMgr::Instance() {
    GLDCfgMgr* mgr = engine::EngineLocal<GLDCfgMgr>();
    // Asking Engine::Current() stops the program with a clear message when no engine runs.
    if (!mgr) engine::Engine::Current();
    return *mgr;
}

std::optional<std::string> GLDCfgMgr::LoadConfigAssets(EGLDConfigType type, const std::string& name) {
    const std::string path = GetConfigLoadPath(type, name);
    // The error below is the one the team looks for; the store's own "missing resource" line would double it.
    std::optional<std::string> text = engine::Engine::Current().resources().TryLoadText(path);
    if (!text) engine::Log::Error("Asset load error : path = " + path);
    return text;
}

std::string GLDCfgMgr::GetConfigLoadPath(EGLDConfigType type, const std::string& name) {
    switch (type) {
        case EGLDConfigType::GoogleSheetConfig: return "GLD/GoogleConfigs/" + name;
        case EGLDConfigType::LocalConfig: return "GLD/LocalConfig/" + name;
    }
    return name;
}
