/*
 * Hooks one renderer into an engine's render phase, tallies what a frame holds, and implements the
 * renderer that gathers frames without drawing. Installing wraps the renderer in a service whose
 * lifetime is also that of its render system, so dropping the service stops the drawing.
 */
#include "platform/render/Renderer.h"

#include "platform/engine/Engine.h"

namespace engine {

namespace {
// Owns the installed renderer and its render-phase system.
class RenderService {
public:
    RenderService(Engine& engine, std::shared_ptr<IRenderer> renderer) : m_engine(engine), m_renderer(std::move(renderer)) {
        m_system = m_engine.AddSystem(FramePhase::Render, [this] { m_renderer->Render(m_engine); });
    }
    ~RenderService() { m_engine.RemoveSystem(m_system); }
    // The render system holds a pointer to this very object, so a copy would remove a system it
    // never added.
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;
    IRenderer* renderer() const { return m_renderer.get(); }

private:
    Engine& m_engine;
    std::shared_ptr<IRenderer> m_renderer;
    int m_system = 0;
};
}  // namespace

RenderStats CountFrame(const RenderFrameData& frame, long long framesSoFar) {
    RenderStats s;
    s.frames = framesSoFar;
    s.cameras = static_cast<int>(frame.cameras.size());
    for (const CameraFrame& c : frame.cameras) {
        s.renderersDrawn += c.renderersDrawn;
        s.renderersCulled += c.renderersCulled;
        s.particles += c.particles;
        s.labels += c.labels;
        s.shadowBlobs += c.shadows;
        s.triangles += c.triangles;
        for (const SceneBatch& b : c.batches) {
            ++s.drawCalls;
            if (b.pass == RenderPass::Opaque) ++s.opaqueBatches;
            if (b.pass == RenderPass::Transparent) ++s.transparentBatches;
        }
    }
    s.overlayQuads = frame.overlay.quadCount();
    s.overlayBatches = static_cast<int>(frame.overlay.batches().size());
    s.drawCalls += s.overlayBatches;
    return s;
}

void NullRenderer::Render(Engine& engine) {
    const long long frame = m_stats.frames + 1;
    // With a gather interval of 30, frames 1, 31 and 61 are whole.
    const bool whole = (frame - 1) % m_gatherEvery == 0;
    m_builder.SetLettersOnly(!whole);
    if (!whole) {
        // Built into the scratch frame so that lastFrame() and the counts in the stats keep
        // describing the last whole frame.
        m_builder.Build(engine, false, m_lettersFrame);
        m_stats.frames = frame;
        return;
    }
    m_builder.Build(engine, false, m_frame);
    // CountFrame starts from zeroed stats, so the running frame number has to be passed in to
    // survive.
    m_stats = CountFrame(m_frame, frame);
}

IRenderer* InstallRenderer(Engine& engine, std::shared_ptr<IRenderer> renderer) {
    // A null renderer leaves the installed one in place.
    if (!renderer) return nullptr;
    // Drop the old service first so two renderers never draw the same frame.
    if (engine.GetService<RenderService>()) engine.SetService<RenderService>(nullptr);
    return engine.SetService(std::make_shared<RenderService>(engine, std::move(renderer)))->renderer();
}

IRenderer* CurrentRenderer() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    auto* s = e->GetService<RenderService>();
    return s ? s->renderer() : nullptr;
}

}  // namespace engine
