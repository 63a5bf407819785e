// The renderer interface the engine draws through, the null renderer that keeps every object but draws
// nothing (headless runs and tests), and the glue that makes a renderer draw each frame in the render phase.
// Game code never talks to a renderer: it sets up renderers, materials, cameras and labels, which behave the
// same whichever backend runs.
#pragma once

#include <memory>

#include "platform/render/RenderFrame.h"
#include "platform/render/RgbaImage.h"

namespace engine {

class Engine;

// What one frame drew (or, for the null renderer, would have drawn).
struct RenderStats {
    long long frames = 0;      // frames rendered so far
    int drawCalls = 0;         // scene batches plus overlay batches
    int triangles = 0;         // scene triangles (quads of particles, shadows and labels included)
    int renderersDrawn = 0;
    int renderersCulled = 0;
    int opaqueBatches = 0;
    int transparentBatches = 0;
    int shadowBlobs = 0;
    int particles = 0;
    int labels = 0;
    int overlayQuads = 0;
    int overlayBatches = 0;
    int cameras = 0;
};

RenderStats CountFrame(const RenderFrameData& frame, long long framesSoFar);

class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual const char* name() const = 0;
    // Draws one frame of the engine's scene and overlays.
    virtual void Render(Engine& engine) = 0;
    virtual const RenderStats& stats() const = 0;
    // The last frame's pixels; false when the renderer has none (the null renderer).
    virtual bool ReadPixels(RgbaImage& out) = 0;
};

class NullRenderer : public IRenderer {
public:
    // Gathers the whole scene every `gatherEvery`-th frame, starting with the first (1: every frame). A
    // headless game nobody watches gathers it now and then: the frame builder still meets every screen (and
    // the sanitizers) at a fraction of the cost, since gathering is most of a headless frame. The letters
    // (world labels and the overlay) are laid out every frame all the same, so the shared glyph atlas fills,
    // grows and starts over on the same frames, and logs the same, as it does under a real renderer.
    // Between whole frames the stats count the frames and describe the last whole frame.
    explicit NullRenderer(int gatherEvery = 1) : m_gatherEvery(gatherEvery < 1 ? 1 : gatherEvery) {}
    // How often a headless game gathers the whole scene: twice a second of game time.
    static constexpr int kHeadlessGatherEvery = 30;
    const char* name() const override { return "null"; }
    void Render(Engine& engine) override;
    const RenderStats& stats() const override { return m_stats; }
    bool ReadPixels(RgbaImage&) override { return false; }
    // The last whole frame as gathered.
    const RenderFrameData& lastFrame() const { return m_frame; }

private:
    int m_gatherEvery = 1;
    FrameBuilder m_builder;
    RenderFrameData m_frame;
    RenderFrameData m_lettersFrame;  // scratch of the frames that lay out letters only
    RenderStats m_stats;
};

// Makes `renderer` draw every frame of `engine` in the render phase (replacing any earlier one); returns it.
IRenderer* InstallRenderer(Engine& engine, std::shared_ptr<IRenderer> renderer);
// The current engine's renderer, or null.
IRenderer* CurrentRenderer();

}  // namespace engine
