// Data-asset singletons made through a provider on first access; they stay bound for the engine's life.
//
//     class AudioTuning : public Singleton::ScriptableResourceDefaultSingleton<AudioTuning> {
//     public:
//         float volume = 1.0f;
//         template <class V> void Reflect(V& v) { v("volume", volume); }
//     };
#pragma once

#include "core/EngineLocal.h"
#include "core/singleton/Providers.h"
#include "core/singleton/ScriptableObject.h"
#include "core/singleton/SingletonUtil.h"

namespace Singleton {

template <class T, class TProvider>
class ScriptableSingleton : public ScriptableObject {
public:
    static T* Instance() {
        State* state = engine::EngineLocal<State>();
        if (!state) return nullptr;
        if (!state->instance) state->instance = SingletonUtil::Create<T, TProvider>();
        return state->instance;
    }

private:
    struct State {
        T* instance = nullptr;  // owned by the engine, like every data asset
    };
};

template <class T>
using ScriptableDefaultSingleton = ScriptableSingleton<T, ScriptableSingletonProvider<T>>;
template <class T>
using ScriptableResourceDefaultSingleton = ScriptableSingleton<T, ScriptableResourceSingletonProvider<T>>;

}  // namespace Singleton
