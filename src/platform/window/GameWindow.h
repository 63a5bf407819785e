// The game's window: SDL2 video with an OpenGL 3.3 core context (GLES 3.0 where desktop GL is missing), the
// OpenGL renderer drawing the engine's frames into it letterboxed to 9:16, SDL events fed to the engine's
// input and focus, vsync or the engine's target frame rate, F11 fullscreen. With SDL_VIDEODRIVER=offscreen it
// runs without any display (EGL pbuffers on Mesa's llvmpipe).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app/Application.h"

struct SDL_Window;

namespace engine {

class Engine;
class GLRenderer;
class SdlInputMapper;

struct WindowSettings {
    std::string title = "gallop";
    int width = 540;  // window points
    int height = 960;
    bool resizable = true;
    bool fullscreen = false;
    bool vsync = true;
    // Not shown (screenshots). The frame is drawn offscreen anyway.
    bool hidden = false;
    // Screen shape kept inside the window; 0 fills the whole window.
    float aspect = 9.0f / 16.0f;
    // Ask for GLES 3.0 first (what phones and browsers give), desktop GL 3.3 core only if that fails.
    bool gles = false;
};

class GameWindow {
public:
    // Starts, as early in a windowed run as it can be called, what opening the window needs and other
    // start-up work can overlap (the software GL driver's loading, on a thread). Open waits for it.
    static void PrepareOpen();
    // Null with the reason when SDL video, the window or the GL context cannot be had.
    static std::unique_ptr<GameWindow> Open(const WindowSettings& settings, std::string* error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    GLRenderer& renderer() { return *m_renderer; }
    // Installs the renderer into the engine and sets the engine's screen to the letterboxed area. When the
    // window closes first, the engine is left with a null renderer and carries on headless.
    void Attach(Engine& engine);

    // Feeds pending SDL events to the engine: pointer and keys (queued input), focus, quit, resizes.
    void PumpEvents(Engine& engine);
    // Shows the frame just drawn, then waits for the display (vsync) or for the target frame rate.
    void Present(Engine& engine);
    // Events, a frame of real time, present, until the engine quits. Returns the process exit code. In a
    // browser page the browser calls each frame instead and this never returns (WebGL 2, the canvas filled).
    int Run(Engine& engine);

    void SetFullscreen(bool on);
    bool fullscreen() const { return m_fullscreen; }
    bool focused() const { return m_focused; }
    bool vsync() const { return m_vsync; }
    bool gles() const { return m_gles; }
    // The game's screen inside the drawable, in pixels, origin bottom left.
    Rect viewport() const;
    int drawableWidth() const;
    int drawableHeight() const;
    const char* videoDriver() const;
    // Frames shown on the window so far.
    long long framesShown() const { return m_framesShown; }

private:
    GameWindow() = default;
    void UpdateGeometry(Engine* engine);
    // The frame last drawn onto the window, without waiting.
    void Show();
    void Pace(Engine& engine);

    WindowSettings m_settings;
    Engine* m_attached = nullptr;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    std::unique_ptr<GLRenderer> m_renderer;
    std::unique_ptr<SdlInputMapper> m_input;
    bool m_fullscreen = false;
    bool m_focused = true;
    bool m_vsync = false;
    bool m_gles = false;
    double m_nextFrame = 0.0;  // seconds on the performance counter
    long long m_framesShown = 0;
};

// Runs the engine in fixed 1/60 s frames without drawing until `atSeconds` of game time have passed (or, when
// `until` is set, until it answers true after a frame), then draws one frame and writes it to `path` as PNG.
struct ScreenshotPlan {
    std::string path;
    double atSeconds = 0.0;
    std::function<bool()> until;
    long long maxFrames = 60LL * 60 * 10;  // gives up after ten minutes of game time
};
bool RunToScreenshot(Engine& engine, GLRenderer& renderer, const ScreenshotPlan& plan, std::string* error);

}  // namespace engine
