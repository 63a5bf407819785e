// Everything one engine has to draw: enabled renderers, particle systems and world labels in the order they
// were enabled, plus the after-update system that advances particles (so effects run headless too).
#pragma once

#include <functional>
#include <vector>

namespace engine {

class Engine;
class QuadBatch;
class Renderer;
class ParticleSystem;
class WorldLabel;

class RenderWorld {
public:
    // The current engine's, made on first use.
    static RenderWorld& Get();
    static RenderWorld* Find();

    explicit RenderWorld(Engine& engine);
    ~RenderWorld();
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    void Add(WorldLabel* l);
    void Remove(WorldLabel* l);

    const std::vector<Renderer*>& renderers() const { return m_renderers; }
    const std::vector<ParticleSystem*>& particleSystems() const { return m_particles; }
    const std::vector<WorldLabel*>& labels() const { return m_labels; }

    // 2D drawing over the scene (the UI): called every frame by whichever renderer runs, lowest order first,
    // ties in the order added. Returns an id for RemoveOverlay.
    using OverlayDrawer = std::function<void(QuadBatch&)>;
    int AddOverlay(int order, OverlayDrawer drawer);
    void RemoveOverlay(int id);
    void DrawOverlays(QuadBatch& batch);

    // Advances every playing particle system by the frame's time (scaled, or unscaled where a system asks).
    void StepParticles();

private:
    Engine& m_engine;
    int m_system = 0;
    std::vector<Renderer*> m_renderers;
    std::vector<ParticleSystem*> m_particles;
    std::vector<WorldLabel*> m_labels;
    struct Overlay {
        int id;
        int order;
        OverlayDrawer draw;
    };
    std::vector<Overlay> m_overlays;
    int m_nextOverlay = 1;
};

}  // namespace engine
