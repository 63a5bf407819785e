// The provider-based singleton framework: a singleton's instance comes from a provider object (make a fresh
// one, copy a template resource, load a data asset) and is registered by type in the InstanceContainer.
// Kept in a namespace of its own so its MonoSingleton never meets the scene-object one in core/MonoSingleton.h.
#pragma once

#include <string>

#include "core/TypeName.h"
#include "core/singleton/InstanceContainer.h"
#include "platform/app/Log.h"

namespace Singleton {

template <class T>
class ISingletonProvider {
public:
    virtual ~ISingletonProvider() = default;
    // The singleton, or null when the provider cannot make one.
    virtual T* ProvideSingleton() = 0;
};

// Called once when the framework registers a new instance.
class ISingletonCreateHandler {
public:
    virtual ~ISingletonCreateHandler() = default;
    virtual void OnSingletonCreated() = 0;
};

// Called when a component singleton wakes.
class IMonoSingletonWakeHandler {
public:
    virtual ~IMonoSingletonWakeHandler() = default;
    virtual void OnSingletonWake() = 0;
};

// Called when the registered component singleton is destroyed.
class IMonoSingletonDestroyHandler {
public:
    virtual ~IMonoSingletonDestroyHandler() = default;
    virtual void OnSingletonDestroy() = 0;
};

class SingletonUtil {
public:
    // The instance bound under T, or a new one from TProvider, bound under its concrete type.
    template <class T, class TProvider>
    static T* Create() {
        if (T* bound = Get<T>()) return bound;
        TProvider provider;
        T* singleton = provider.ProvideSingleton();
        if (singleton) {
            Bind(singleton);
            CallOnCreateIfPossible(singleton);
            return singleton;
        }
        engine::Log::Error("SingletonUtil->Create: can NOT create singleton [" + engine::ShortTypeName<T>() +
                           "] by provider [" + engine::ShortTypeName<TProvider>() + "]");
        return nullptr;
    }

    template <class T>
    static T* Get() {
        return InstanceContainer::Get<T>();
    }
    static void Bind(InstanceRef instance) { InstanceContainer::Bind(instance); }
    static void Unbind(InstanceRef instance) { InstanceContainer::UnbindAll(instance); }

    template <class T>
    static void CallOnCreateIfPossible(T* instance) {
        if (auto* handler = dynamic_cast<ISingletonCreateHandler*>(instance)) handler->OnSingletonCreated();
    }
    template <class T>
    static void CallOnWakeIfPossible(T* instance) {
        if (auto* handler = dynamic_cast<IMonoSingletonWakeHandler*>(instance)) handler->OnSingletonWake();
    }
    template <class T>
    static void CallOnSingletonDestroyIfPossible(T* instance) {
        if (auto* handler = dynamic_cast<IMonoSingletonDestroyHandler*>(instance)) handler->OnSingletonDestroy();
    }

    // "singleton/{TypeName}": where resource-backed singletons are looked for unless they say otherwise.
    template <class T>
    static std::string DefaultResourcePath() {
        return "singleton/" + engine::ShortTypeName<T>();
    }
};

}  // namespace Singleton
