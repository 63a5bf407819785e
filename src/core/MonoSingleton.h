// The scene-object singleton: a component of type T made with an object of its own on first access, kept
// across scene loads, and refused once the application is quitting.
//
//     class GameBackService : public MonoSingleton<GameBackService> { ... };
//     GameBackService* s = GameBackService::Instance();   // null once the application quits
//
// The instance and the quit guard belong to the running engine (see core/EngineLocal.h): a new engine
// starts with neither, and the reference reads empty once its object is freed, so it never dangles.
// A T placed in a scene by other means is not adopted; the first access still makes its own object.
// A T that overrides OnApplicationQuit calls this base's version too.
#pragma once

#include <mutex>
#include <string>

#include "core/EngineLocal.h"
#include "core/TypeName.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/scene/GameObject.h"

template <class T>
class MonoSingleton : public engine::Component {
public:
    static T* Instance() {
        State* state = engine::EngineLocal<State>();
        if (!state) return nullptr;
        if (state->applicationIsQuitting) {
            if (engine::Application::isDebugBuild()) {
                engine::Log::Warning("[Singleton] " + engine::FullTypeName<T>() +
                                     " already destroyed on application quit. Won't create again - returning null.");
            }
            return nullptr;
        }
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (!state->m_instance) {
            // Built inactive and published before it wakes, so a T whose Awake asks for Instance gets
            // itself instead of making a second object.
            engine::GameObject* go = engine::GameObject::Create(engine::FullTypeName<T>());
            go->SetActive(false);
            T* made = go->AddComponent<T>();
            state->m_instance = made;
            engine::DontDestroyOnLoad(go);
            go->SetActive(true);
        }
        return state->m_instance.get();
    }

    static bool ApplicationIsQuitting() {
        State* state = engine::EngineLocal<State>();
        return state && state->applicationIsQuitting;
    }
    static void SetApplicationIsQuitting(bool quitting) {
        if (State* state = engine::EngineLocal<State>()) state->applicationIsQuitting = quitting;
    }

    void OnApplicationQuit() override { SetApplicationIsQuitting(true); }

private:
    struct State {
        engine::Ref<T> m_instance;
        bool applicationIsQuitting = false;
    };
    // Recursive: T's Awake runs inside the creation and may itself ask for Instance.
    static inline std::recursive_mutex _lock;
};
