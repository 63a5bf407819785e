// Component singletons made through a provider, or adopted when placed in a scene:
//
//     class DebugConsole : public Singleton::MonoDefaultSingleton<DebugConsole> { ... };
//
// The first component of the type to wake (or the provider's, on first access to Instance) becomes the
// instance and is bound in the InstanceContainer; a later one destroys itself as a duplicate. While the
// instance is being destroyed, after that until another one wakes, and once the application quits,
// Instance answers absent. This state belongs to the running engine (core/EngineLocal.h).
// A T that overrides Awake, OnDestroy or OnApplicationQuit calls this base's version too.
#pragma once

#include "core/EngineLocal.h"
#include "core/TypeName.h"
#include "core/singleton/Providers.h"
#include "core/singleton/SingletonUtil.h"
#include "platform/app/Log.h"
#include "platform/scene/GameObject.h"

namespace Singleton {

template <class T, class TProvider>
class MonoSingleton : public engine::Component {
public:
    static T* Instance() {
        State* state = engine::EngineLocal<State>();
        if (!state || state->isDestroying) return nullptr;
        if (!state->instance) {
            state->isCreatedByProvider = true;
            T* created = SingletonUtil::Create<T, TProvider>();
            state->instance = created;
            // Nothing was made, so a component that wakes later registers itself as usual.
            if (!created) state->isCreatedByProvider = false;
        }
        return state->instance.get();
    }

    // Whether the instance survives scene loads.
    virtual bool IsGlobal() const { return true; }
    // Whether a duplicate destroys its whole scene object rather than only itself.
    virtual bool DestroyObjectIfDuplicate() const { return true; }

    void Awake() override {
        State* state = engine::EngineLocal<State>();
        T* self = static_cast<T*>(this);
        if (!state->instance) state->instance = InstanceContainer::Get<T>();
        if (!state->instance) {
            state->instance = self;
            if (!state->isCreatedByProvider) {
                SingletonUtil::Bind(self);
                SingletonUtil::CallOnCreateIfPossible(self);
            }
        } else if (state->instance.get() != self) {
            engine::Log::Warning(engine::ShortTypeName(typeid(*this)) + "->DestroyDuplicate: destroy self [" +
                                 gameObject().name() + "] because instance [" +
                                 state->instance->gameObject().name() + "] ALREADY exists.");
            if (DestroyObjectIfDuplicate()) {
                engine::Destroy(&gameObject());
            } else {
                engine::Destroy(this);
            }
            return;
        }
        state->isDestroying = false;
        if (IsGlobal()) engine::DontDestroyOnLoad(&gameObject());
        SingletonUtil::CallOnWakeIfPossible(self);
    }

    void OnDestroy() override {
        State* state = engine::EngineLocal<State>();
        T* self = static_cast<T*>(this);
        if (!state || state->instance.get() != self) return;
        SingletonUtil::CallOnSingletonDestroyIfPossible(self);
        SingletonUtil::Unbind(self);
        state->instance.reset();
        state->isDestroying = true;
        state->isCreatedByProvider = false;
    }

    void OnApplicationQuit() override {
        if (State* state = engine::EngineLocal<State>()) state->isDestroying = true;
    }

private:
    struct State {
        bool isDestroying = false;
        bool isCreatedByProvider = false;
        engine::Ref<T> instance;
    };
};

template <class T>
using MonoDefaultSingleton = MonoSingleton<T, ComponentSingletonProvider<T>>;
template <class T>
using MonoResourceDefaultSingleton = MonoSingleton<T, ComponentResourceSingletonProvider<T>>;

}  // namespace Singleton
