// Every scene object of one engine, the lifecycle calls they receive and the deferred destruction.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"

namespace engine {

class Component;
class RoutineScheduler;

// A loaded scene: objects created while it is active belong to it and die when it is unloaded.
struct Scene {
    int handle = 0;
    int buildIndex = -1;
    std::string name;
    bool isLoaded = false;
};

class World {
public:
    static constexpr int kPersistentScene = -1;  // objects kept across scene loads

    explicit World(RoutineScheduler& routines);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Frees every object without lifecycle calls (engine shutdown).
    void FreeAll();

    GameObject* CreateObject(std::string name, Transform* parent = nullptr);

    // While a construction scope is open, Awake/OnEnable of new components wait until it closes, so a
    // template builder can set every field before the first call (as Instantiate does).
    void BeginConstruction() { ++m_constructionDepth; }
    void EndConstruction();

    void RequestDestroy(Object* object, double atGameTime = -1.0);
    void MakePersistent(GameObject* object);

    // Frame phases, called by the engine's loop.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    // Frees what was destroyed this frame (and delayed destructions that are due at `gameTime`).
    void FlushDestroyed(double gameTime);
    void BroadcastApplicationQuit();
    void BroadcastFocus(bool focused);
    void BroadcastPause(bool paused);

    // Scenes.
    Scene& CreateScene(std::string name, int buildIndex);
    Scene* GetScene(int handle);
    Scene* activeScene() { return GetScene(m_activeScene); }
    void SetActiveScene(int handle) { m_activeScene = handle; }
    // Destroys every root object of the scene now (its OnDisable/OnDestroy run before this returns).
    void UnloadScene(int handle);
    int SceneOf(const GameObject& object) const;

    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> RootObjects() const;
    size_t ObjectCount() const;
    size_t ComponentCount() const { return m_components.size(); }
    RoutineScheduler& routines() { return m_routines; }

    // Lifecycle hooks used by GameObject/Component.
    void OnComponentAttached(Component& component);
    void OnActivated(GameObject& object);
    void OnDeactivated(GameObject& object);
    void OnComponentEnabledChanged(Component& component);

private:
    void Wake(Component& c);
    void Enable(Component& c);
    void Disable(Component& c);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& c);
    void MarkDestroyRequested(GameObject& object);
    void Compact();

    RoutineScheduler& m_routines;
    std::vector<std::unique_ptr<GameObject>> m_objects;  // creation order; freed slots are null until compacted
    std::vector<Component*> m_components;                // creation order; freed entries are null until compacted
    std::vector<Component*> m_pendingStart;
    std::vector<Component*> m_pendingAwake;
    std::vector<Ref<Object>> m_destroyQueue;
    struct DelayedDestroy {
        Ref<Object> target;
        double time;
    };
    std::vector<DelayedDestroy> m_delayedDestroy;
    std::vector<Scene> m_scenes;
    Scene m_persistentScene{kPersistentScene, -1, "DontDestroyOnLoad", true};
    int m_activeScene = 0;
    int m_nextSceneHandle = 1;
    int m_constructionDepth = 0;
    bool m_needsCompact = false;
};

}  // namespace engine
