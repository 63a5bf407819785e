// The OpenGL renderer: draws the gathered frame into an offscreen framebuffer the size of the engine's screen
// (so screenshots and letterboxing need no special case), then copies it to the window. Shaders are GLSL 330
// core written within GLSL ES 3.00, so a mobile build swaps the version line and nothing else.
//
// Per pixel: the directional light with a sky/ground ambient, linear distance fog, the material's colour,
// gradient and picture. Opaque batches first (one draw call per look), blob shadows, transparent objects far
// to near, particles, world labels, then the 2D overlay.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/render/Renderer.h"

namespace engine {

class GLRenderer : public IRenderer {
public:
    using ProcLoader = void* (*)(const char* name);

    // Needs a current OpenGL 3.3 core or GLES 3.0 context; `loader` finds GL functions (SDL_GL_GetProcAddress).
    // Null with the reason when a function is missing or a shader does not compile.
    static std::unique_ptr<GLRenderer> Create(ProcLoader loader, bool gles, std::string* error);
    ~GLRenderer() override;

    const char* name() const override { return "opengl"; }
    void Render(Engine& engine) override;
    const RenderStats& stats() const override { return m_stats; }
    // The last drawn frame, top row first, opaque.
    bool ReadPixels(RgbaImage& out) override;

    // Copies the last frame onto the window's framebuffer, scaled into `viewport` (drawable pixels, origin
    // bottom left), with black bars around it.
    void Present(int drawableWidth, int drawableHeight, const Rect& viewport);
    // Off: frames are gathered and counted but not drawn (a screenshot run skipping to its moment).
    void SetDrawing(bool drawing) { m_drawing = drawing; }
    bool drawing() const { return m_drawing; }
    // On: a frame whose end replaces the scene is neither gathered nor drawn, and the window goes on showing
    // the frame before it (a window's loop: the loading bar's last frame before the race scene is built).
    // Off, every frame is drawn (pictures taken of a chosen frame).
    void SetSkipReplacedFrames(bool skip) { m_skipReplaced = skip; }
    // Whether the last frame was one of those.
    bool skippedLastFrame() const { return m_skippedLast; }
    // Waits until the GPU has finished the frame (benchmarks).
    void Finish();
    // Called in Render once the frame is gathered, just before it is drawn: a window shows the previous
    // frame here, so this frame's update ran while the rasteriser was still finishing that one. Each frame
    // is handed to the rasteriser as soon as it is issued.
    void SetBeforeDraw(std::function<void()> hook) { m_beforeDraw = std::move(hook); }
    // A look a coming scene draws with: its shader, pass and kind of picture.
    struct WarmUpLook {
        ShaderKind shader = ShaderKind::Lit;
        RenderPass pass = RenderPass::Opaque;
        bool animated = false;
        bool fog = true;
        int textureChannels = 0;  // 0: none; 1: a coverage picture (letters); 4: a colour picture
        bool overlay = false;     // the 2D overlay's shader with that picture (shader and pass unused)
    };
    // Builds each look's shader and draws it once into a single pixel that the frame then clears, in the
    // frames that follow (a loading screen's): one look a frame, and more while the frame has spent less
    // than `share` on them, so the coming scene's first frame compiles nothing. The software driver's
    // compiler code stays paged in while they last; when the last is drawn it is let go of, and the driver
    // may free its shader compiler until a new shader is needed.
    void WarmUp(std::vector<WarmUpLook> looks, std::chrono::steady_clock::duration share = {});
    // Looks still to draw.
    size_t warmUpsLeft() const;
    // "renderer name / GL version".
    std::string DeviceInfo() const;
    // A bare reference for benchmarks: CaptureReference keeps the scene's current triangles in fixed GPU
    // buffers; DrawReference draws them in one call with one lit look, with nothing else.
    void CaptureReference(Engine& engine);
    void DrawReference();
    int referenceTriangles() const;

private:
    GLRenderer();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    FrameBuilder m_builder;
    RenderFrameData m_frame;
    RenderStats m_stats;
    bool m_drawing = true;
    bool m_skipReplaced = false;
    bool m_skippedLast = false;
    std::function<void()> m_beforeDraw;
};

}  // namespace engine
