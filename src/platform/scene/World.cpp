/*
 * Owns the scene objects and drives their components through Awake, OnEnable, Start, the per-frame
 * calls, OnDisable and OnDestroy. Attaching a component to an active object wakes it at once, or
 * queues it while a construction scope is open; Start waits for RunStarts, and the update passes
 * skip components that have not started. Destruction is first requested, which flags and queues
 * the target, and then carried out by FlushDestroyed. Freed entries leave null slots in the lists,
 * so stored indices stay right until Compact closes the gaps.
 */
#include "platform/scene/World.h"

#include <algorithm>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"

namespace engine {

World::World(RoutineScheduler& routines) : m_routines(routines) {}

World::~World() { FreeAll(); }

void World::FreeAll() {
    // Free children before parents so no transform points at a freed parent.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        if (*it) (*it)->m_transform.DetachFromParent();
    }
    m_objects.clear();
    m_components.clear();
    m_pendingStart.clear();
    m_pendingAwake.clear();
    m_destroyQueue.clear();
    m_delayedDestroy.clear();
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    m_objects.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject* go = m_objects.back().get();
    go->m_slot = m_objects.size() - 1;
    // Matters only while the object is a root; once it is parented, SceneOf reads the handle at
    // the top of the chain.
    go->m_sceneHandle = m_activeScene;
    // Passing false keeps the default local pose, so the object starts at the parent's origin.
    if (parent) go->m_transform.SetParent(parent, false);
    return go;
}

void World::EndConstruction() {
    if (m_constructionDepth > 0) --m_constructionDepth;
    // Scopes nest, and only closing the outermost one wakes the queue.
    if (m_constructionDepth > 0) return;
    // Awake may build more objects; those queue behind and are woken in this same pass.
    for (size_t i = 0; i < m_pendingAwake.size(); ++i) {
        Component* c = m_pendingAwake[i];
        if (!c || c->IsDestroyRequested()) continue;
        // Components on inactive objects leave the queue unwoken; OnActivated wakes them later.
        if (c->gameObject().activeInHierarchy()) {
            Wake(*c);
            // Awake may have disabled the component or deactivated its object, so both are checked
            // again.
            if (c->m_enabled && c->gameObject().activeInHierarchy()) Enable(*c);
        }
    }
    m_pendingAwake.clear();
}

void World::OnComponentAttached(Component& c) {
    c.m_slot = m_components.size();
    m_components.push_back(&c);
    // Queued even when inactive; RunStarts holds the entry until the component can start.
    m_pendingStart.push_back(&c);
    if (m_constructionDepth > 0) {
        m_pendingAwake.push_back(&c);
        return;
    }
    if (c.gameObject().activeInHierarchy()) {
        Wake(c);
        if (c.m_enabled && c.gameObject().activeInHierarchy() && !c.IsDestroyRequested()) Enable(c);
    }
}

void World::Wake(Component& c) {
    if (c.m_awoken) return;
    // Set before the call, so an Awake that toggles its own object is not entered twice.
    c.m_awoken = true;
    c.Awake();
}

void World::Enable(Component& c) {
    // The flag pairs OnEnable with OnDisable: a repeated activation delivers nothing, and OnEnable
    // cannot come before Awake.
    if (c.m_enableDelivered || !c.m_awoken) return;
    c.m_enableDelivered = true;
    c.OnEnable();
}

void World::Disable(Component& c) {
    if (!c.m_enableDelivered) return;
    c.m_enableDelivered = false;
    c.OnDisable();
}

void World::OnActivated(GameObject& object) {
    // A child that is switched off itself stays off, and its branch with it.
    if (!object.m_activeSelf || object.IsDestroyRequested()) return;
    // Copy: an Awake may add components to its own object.
    std::vector<Component*> comps;
    for (auto& c : object.m_components) comps.push_back(c.get());
    bool deferred = m_constructionDepth > 0;
    for (Component* c : comps) {
        if (c->IsDestroyRequested()) continue;
        if (!object.activeInHierarchy()) return;  // a call deactivated us again
        if (!c->m_awoken) {
            if (deferred) continue;  // woken when the construction scope closes
            Wake(*c);
        }
        if (c->m_enabled) Enable(*c);
    }
    // Copied because the calls may add, remove or reorder children.
    std::vector<Transform*> children = object.m_transform.children();
    for (Transform* t : children) OnActivated(t->gameObject());
}

void World::OnDeactivated(GameObject& object) {
    if (!object.m_activeSelf) return;  // was not active in hierarchy through this branch
    // Copy: an OnDisable may add components to its own object.
    std::vector<Component*> comps;
    for (auto& c : object.m_components) comps.push_back(c.get());
    for (Component* c : comps) {
        Disable(*c);
        // Reached even when Disable had nothing to deliver.
        m_routines.StopAllOwnedBy(c);
    }
    std::vector<Transform*> children = object.m_transform.children();
    for (Transform* t : children) OnDeactivated(t->gameObject());
}

void World::OnComponentEnabledChanged(Component& c) {
    if (c.IsDestroyRequested()) return;
    if (c.m_enabled) {
        if (c.gameObject().activeInHierarchy() && c.m_awoken) Enable(c);
    } else {
        // Unlike deactivating the object, this does not stop the component's routines.
        Disable(c);
    }
}

void World::RunStarts() {
    // Index loop: a Start may add components, whose Start then runs in this same pass.
    for (size_t i = 0; i < m_pendingStart.size(); ++i) {
        Component* c = m_pendingStart[i];
        if (!c) continue;
        if (c->IsDestroyRequested()) {
            m_pendingStart[i] = nullptr;
            continue;
        }
        // Entries that cannot start yet stay queued and are tried again on the next pass.
        if (c->m_awoken && c->isActiveAndEnabled() && !c->m_started) {
            c->m_started = true;
            // Only blanked here; erasing waits until after the loop so the index stays valid.
            m_pendingStart[i] = nullptr;
            c->Start();
        }
    }
    m_pendingStart.erase(std::remove(m_pendingStart.begin(), m_pendingStart.end(), nullptr), m_pendingStart.end());
}

namespace {
template <class F>
void ForEachLive(std::vector<Component*>& list, F&& call) {
    size_t count = list.size();  // components added during the pass wait for the next one
    for (size_t i = 0; i < count; ++i) {
        // Read by index, because a call may append to the list and move its storage.
        Component* c = list[i];
        if (c && c->IsDestroyRequested() == false) call(*c);
    }
}
}  // namespace

void World::RunFixedUpdate() {
    ForEachLive(m_components, [](Component& c) {
        if (c.m_started && c.isActiveAndEnabled()) c.FixedUpdate();
    });
}

void World::RunUpdate() {
    ForEachLive(m_components, [](Component& c) {
        if (c.m_started && c.isActiveAndEnabled()) c.Update();
    });
}

void World::RunLateUpdate() {
    ForEachLive(m_components, [](Component& c) {
        if (c.m_started && c.isActiveAndEnabled()) c.LateUpdate();
    });
}

void World::BroadcastApplicationQuit() {
    ForEachLive(m_components, [](Component& c) {
        // Disabled and inactive components are told too, provided they were woken.
        if (c.m_awoken) c.OnApplicationQuit();
    });
}

void World::BroadcastFocus(bool focused) {
    ForEachLive(m_components, [focused](Component& c) {
        if (c.isActiveAndEnabled()) c.OnApplicationFocus(focused);
    });
}

void World::BroadcastPause(bool paused) {
    ForEachLive(m_components, [paused](Component& c) {
        if (c.isActiveAndEnabled()) c.OnApplicationPause(paused);
    });
}

void World::MarkDestroyRequested(GameObject& object) {
    object.m_destroyRequested = true;
    for (auto& c : object.m_components) c->m_destroyRequested = true;
    // The whole subtree is flagged at once, so lookups stop returning it although it is freed
    // later.
    for (Transform* t : object.m_transform.children()) MarkDestroyRequested(t->gameObject());
}

void World::RequestDestroy(Object* object, double atGameTime) {
    if (!object) return;
    // Zero or more means a point in game time, and a negative value means the next flush. A
    // delayed target is not flagged yet, so it goes on living normally, and the Ref reads empty if
    // it is freed earlier.
    if (atGameTime >= 0.0) {
        m_delayedDestroy.push_back({Ref<Object>(object), atGameTime});
        return;
    }
    // A flagged object is already queued, either itself or through an ancestor or owner.
    if (object->m_destroyRequested) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        MarkDestroyRequested(*go);
    } else {
        object->m_destroyRequested = true;
    }
    m_destroyQueue.push_back(Ref<Object>(object));
}

void World::MakePersistent(GameObject* object) {
    if (!object) return;
    Transform* root = object->m_transform.root();
    // Marking the root is enough: UnloadScene compares the handles of roots, so the children are
    // kept along with it.
    root->gameObject().m_sceneHandle = kPersistentScene;
}

void World::DestroyComponentNow(Component& c) {
    Disable(c);
    // OnDestroy answers Awake, so a component that was never woken gets none, and the flag limits
    // it to one delivery.
    if (c.m_awoken && !c.m_destroyDelivered) {
        c.m_destroyDelivered = true;
        c.OnDestroy();
    }
    m_routines.StopAllOwnedBy(&c);
}

void World::DestroyNow(GameObject& object) {
    // Calls first (the whole subtree), freeing after, so OnDestroy can still read its children.
    std::vector<GameObject*> subtree;
    std::function<void(GameObject&)> collect = [&](GameObject& g) {
        // Parents enter before their children, so the reverse walk below frees children first.
        subtree.push_back(&g);
        for (Transform* t : g.m_transform.children()) collect(t->gameObject());
    };
    collect(object);
    // By index and count taken first: a farewell call that adds a component to a dying object must not
    // invalidate the walk (the new component dies with its object, unheard).
    for (GameObject* g : subtree)
        for (size_t i = 0, n = g->m_components.size(); i < n; ++i) Disable(*g->m_components[i]);
    // A second pass, so the OnDisable calls across the subtree come before its first OnDestroy.
    for (GameObject* g : subtree)
        for (size_t i = 0, n = g->m_components.size(); i < n; ++i) DestroyComponentNow(*g->m_components[i]);

    // A surviving parent would otherwise keep a pointer to a freed child.
    object.m_transform.DetachFromParent();
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->m_components) {
            // Blanked rather than erased, which would shift the entries behind it and make their
            // m_slot values wrong.
            m_components[c->m_slot] = nullptr;
            std::replace(m_pendingStart.begin(), m_pendingStart.end(), c.get(), static_cast<Component*>(nullptr));
            std::replace(m_pendingAwake.begin(), m_pendingAwake.end(), c.get(), static_cast<Component*>(nullptr));
        }
        g->m_transform.m_children.clear();
        g->m_transform.m_parent = nullptr;
        m_objects[g->m_slot].reset();
    }
    m_needsCompact = true;
}

void World::FlushDestroyed(double gameTime) {
    for (auto& d : m_delayedDestroy) {
        // The small allowance absorbs rounding: an entry due at 2.0 already fires at 1.9999995.
        if (d.target && gameTime + 1e-6 >= d.time) {
            RequestDestroy(d.target.get());
            // Emptied so that the erase below drops it, together with entries whose target was
            // freed earlier.
            d.target.reset();
        }
    }
    m_delayedDestroy.erase(std::remove_if(m_delayedDestroy.begin(), m_delayedDestroy.end(),
                                          [](const DelayedDestroy& d) { return !d.target; }),
                           m_delayedDestroy.end());
    // OnDestroy may destroy more; keep going until the queue is empty.
    while (!m_destroyQueue.empty()) {
        std::vector<Ref<Object>> queue;
        // Swapped out because OnDestroy may push onto m_destroyQueue during the walk; those
        // entries are taken in the next round.
        queue.swap(m_destroyQueue);
        for (Ref<Object>& ref : queue) {
            Object* o = ref.get();  // empty when freed with a destroyed ancestor
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyNow(*go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                GameObject& owner = c->gameObject();
                DestroyComponentNow(*c);
                // The lists are cleared while c is still alive, since erasing it from its owner's
                // list frees it.
                m_components[c->m_slot] = nullptr;
                std::replace(m_pendingStart.begin(), m_pendingStart.end(), c, static_cast<Component*>(nullptr));
                std::replace(m_pendingAwake.begin(), m_pendingAwake.end(), c, static_cast<Component*>(nullptr));
                auto& list = owner.m_components;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                           list.end());
                m_needsCompact = true;
            }
        }
    }
    if (m_needsCompact) Compact();
}

void World::Compact() {
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), nullptr), m_objects.end());
    m_components.erase(std::remove(m_components.begin(), m_components.end(), nullptr), m_components.end());
    // Slots are indices into these lists, so they have to be renumbered once entries have shifted.
    for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_slot = i;
    for (size_t i = 0; i < m_components.size(); ++i) m_components[i]->m_slot = i;
    m_needsCompact = false;
}

Scene& World::CreateScene(std::string name, int buildIndex) {
    m_scenes.push_back(Scene{m_nextSceneHandle++, buildIndex, std::move(name), true});
    return m_scenes.back();
}

Scene* World::GetScene(int handle) {
    // The persistent scene is kept outside m_scenes, so it needs its own check.
    if (handle == kPersistentScene) return &m_persistentScene;
    for (auto& s : m_scenes)
        if (s.handle == handle) return &s;
    return nullptr;
}

int World::SceneOf(const GameObject& object) const {
    const Transform* t = &object.m_transform;
    while (t->parent()) t = t->parent();
    return t->gameObject().m_sceneHandle;
}

// Flushing with a time of -1 leaves delayed requests waiting, because -1 + 1e-6 is below the zero
// or more that they hold. The loop repeats while destroy calls queue further objects.
void World::UnloadScene(int handle) {
    for (auto& slot : m_objects) {
        // Children are skipped because they go with their root, whatever handle they carry
        // themselves.
        if (slot && !slot->m_transform.parent() && slot->m_sceneHandle == handle) RequestDestroy(slot.get());
    }
    // Free them now; the caller builds the next scene right after.
    while (!m_destroyQueue.empty()) FlushDestroyed(-1.0);
    m_scenes.erase(std::remove_if(m_scenes.begin(), m_scenes.end(), [handle](const Scene& s) { return s.handle == handle; }),
                   m_scenes.end());
}

GameObject* World::Find(std::string_view name) const {
    for (auto& slot : m_objects)
        if (slot && !slot->IsDestroyRequested() && slot->name() == name && slot->activeInHierarchy()) return slot.get();
    return nullptr;
}

// Inactive roots are included, unlike in Find, while those waiting to be destroyed are left out.
std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& slot : m_objects)
        if (slot && !slot->IsDestroyRequested() && !slot->m_transform.parent()) out.push_back(slot.get());
    return out;
}

size_t World::ObjectCount() const {
    // Freed objects leave null slots until Compact runs, so the list's size could count too many.
    return static_cast<size_t>(std::count_if(m_objects.begin(), m_objects.end(),
                                             [](const std::unique_ptr<GameObject>& p) { return p != nullptr; }));
}

}  // namespace engine
