// A data asset: a plain data object that is made fresh with default values or read from a JSON resource,
// and lives as long as the engine (data assets are never freed while the game runs).
#pragma once

#include <memory>
#include <vector>

#include "core/EngineLocal.h"

class ScriptableObject {
public:
    ScriptableObject() = default;
    ScriptableObject(const ScriptableObject&) = default;
    ScriptableObject& operator=(const ScriptableObject&) = default;
    virtual ~ScriptableObject() = default;

    // A fresh asset of type T with default values, owned by the current engine.
    template <class T>
    static T* CreateInstance() {
        return CreateShared<T>().get();
    }
    // The same, for callers that also hand the asset to the resource cache.
    template <class T>
    static std::shared_ptr<T> CreateShared() {
        engine::Engine::Current();  // aborts with a clear message when no engine runs
        auto asset = std::make_shared<T>();
        engine::EngineLocal<Pool>()->assets.push_back(asset);
        return asset;
    }

private:
    struct Pool {
        std::vector<std::shared_ptr<ScriptableObject>> assets;
    };
};
