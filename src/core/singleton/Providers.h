// The stock singleton providers: a fresh scene object, a copy of a template resource, a fresh data asset,
// and a data asset read from a JSON resource.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

#include "core/TypeName.h"
#include "core/singleton/ObjectUtil.h"
#include "core/singleton/ScriptableObject.h"
#include "core/singleton/SingletonUtil.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/json/JsonRecord.h"
#include "platform/scene/GameObject.h"

namespace Singleton {

// A new scene object "_Singleton_{TypeName}" carrying a T.
template <class T>
class ComponentSingletonProvider : public ISingletonProvider<T> {
public:
    T* ProvideSingleton() override {
        return engine::GameObject::Create("_Singleton_" + engine::ShortTypeName<T>())->template AddComponent<T>();
    }
};

// A copy of the template resource at SingletonResourcePath, with no parent, keeping its local values.
template <class T>
class ComponentResourceSingletonProvider : public ISingletonProvider<T> {
public:
    virtual std::string SingletonResourcePath() const { return SingletonUtil::DefaultResourcePath<T>(); }
    T* ProvideSingleton() override {
        return ObjectUtil::Instantiate<T>(SingletonResourcePath(), nullptr, TransformUtil::StayOption::Local);
    }
};

// A fresh data asset with default values.
template <class T>
class ScriptableSingletonProvider : public ISingletonProvider<T> {
public:
    T* ProvideSingleton() override { return ScriptableObject::CreateInstance<T>(); }
};

// How a data asset reads its JSON: its own ReadJson when it has one (for assets whose fields are not plain
// records), otherwise field by field through its Reflect list.
template <class T>
engine::JsonResult ReadDataAsset(T& asset, std::string_view text) {
    if constexpr (requires {
                      { asset.ReadJson(text) } -> std::same_as<engine::JsonResult>;
                  }) {
        return asset.ReadJson(text);
    } else {
        return engine::FromJsonOverwrite(text, asset);
    }
}

// The data asset at SingletonResourcePath, read once per engine and kept in the resource cache. A missing
// resource gives a fresh asset after a warning; an unreadable one gives a fresh asset after an error.
template <class T>
class ScriptableResourceSingletonProvider : public ScriptableSingletonProvider<T> {
public:
    virtual std::string SingletonResourcePath() const { return SingletonUtil::DefaultResourcePath<T>(); }

    T* ProvideSingleton() override {
        const std::string path = SingletonResourcePath();
        engine::ResourceStore& resources = engine::Engine::Current().resources();
        if (std::shared_ptr<T> cached = resources.GetCachedAsset<T>(path)) return cached.get();
        const std::string providerName = engine::ShortTypeName(typeid(*this));
        std::optional<std::string> text = resources.TryLoadText(path);
        if (!text) {
            engine::Log::Warning(providerName + "->ProvideSingleton: can NOT load from resource path " + path +
                                 ", provide default.");
            return ScriptableSingletonProvider<T>::ProvideSingleton();
        }
        std::shared_ptr<T> asset = ScriptableObject::CreateShared<T>();
        // A failed read leaves the asset as it was made: all defaults.
        if (engine::JsonResult read = ReadDataAsset(*asset, *text); !read) {
            engine::Log::Error(providerName + "->ProvideSingleton: can NOT read resource path " + path + ": " +
                               read.error + ", provide default.");
            return asset.get();
        }
        resources.CacheAsset(path, asset);
        return asset.get();
    }
};

}  // namespace Singleton
