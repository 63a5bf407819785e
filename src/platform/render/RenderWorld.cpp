/*
 * Keeps an engine's lists of drawable things and runs two jobs over them: stepping particles in
 * the late update phase and drawing 2D overlays when asked. Objects are held as plain pointers
 * that the lists don't own, so each must be removed before it dies. Overlays are owned copies,
 * kept sorted as they are inserted so that drawing is a plain walk.
 */
#include "platform/render/RenderWorld.h"

#include <algorithm>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/render/ParticleSystem.h"

namespace engine {

namespace {
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    // Null is ignored, and an item already listed keeps its place, so a single RemoveFrom is
    // enough to take it out.
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

RenderWorld& RenderWorld::Get() {
    Engine& e = Engine::Current();
    if (auto* w = e.GetService<RenderWorld>()) return *w;
    return *e.SetService(std::make_shared<RenderWorld>(e));
}

RenderWorld* RenderWorld::Find() {
    Engine* e = Engine::CurrentOrNull();
    // Unlike Get, this never creates the service, and it gives null when there is no current
    // engine.
    return e ? e->GetService<RenderWorld>() : nullptr;
}

RenderWorld::RenderWorld(Engine& engine) : m_engine(engine) {
    m_system = m_engine.AddSystem(FramePhase::LateUpdate, [this] { StepParticles(); });
}

// The registered system captures this object, so it must be gone before the object is.
RenderWorld::~RenderWorld() { m_engine.RemoveSystem(m_system); }

void RenderWorld::Add(Renderer* r) { AddOnce(m_renderers, r); }
void RenderWorld::Remove(Renderer* r) { RemoveFrom(m_renderers, r); }
void RenderWorld::Add(ParticleSystem* p) { AddOnce(m_particles, p); }
void RenderWorld::Remove(ParticleSystem* p) { RemoveFrom(m_particles, p); }
void RenderWorld::Add(WorldLabel* l) { AddOnce(m_labels, l); }
void RenderWorld::Remove(WorldLabel* l) { RemoveFrom(m_labels, l); }

int RenderWorld::AddOverlay(int order, OverlayDrawer drawer) {
    int id = m_nextOverlay++;
    Overlay o{id, order, std::move(drawer)};
    // Finds the first overlay with a greater order: adding order 5 to 0, 5, 8 inserts before the
    // 8, after the existing 5.
    auto at = std::upper_bound(m_overlays.begin(), m_overlays.end(), order,
                               [](int value, const Overlay& existing) { return value < existing.order; });
    m_overlays.insert(at, std::move(o));
    return id;
}

void RenderWorld::RemoveOverlay(int id) {
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(), [id](const Overlay& o) { return o.id == id; }),
                     m_overlays.end());
}

void RenderWorld::DrawOverlays(QuadBatch& batch) {
    // A drawer may add or remove overlays; work from a copy so the walk stays valid.
    std::vector<Overlay> overlays = m_overlays;
    for (const Overlay& o : overlays)
        if (o.draw) o.draw(batch);
}

void RenderWorld::StepParticles() {
    const TimeState& t = m_engine.time();
    for (ParticleSystem* p : m_particles) p->Simulate(p->useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

}  // namespace engine
