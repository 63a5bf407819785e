#include "platform/window/GameWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#elif defined(__linux__)
#include <dlfcn.h>

#include <filesystem>
#include <thread>
#endif

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/window/SdlInput.h"
#ifdef __EMSCRIPTEN__
#include "platform/ui/UiInspector.h"
#endif

namespace engine {

namespace {

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void* LoadGlFunction(const char* name) { return SDL_GL_GetProcAddress(name); }

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
std::thread& DriverPreload() {
    // Joined on the way out too, should the game end before it opens its window.
    static struct Holder {
        std::thread thread;
        ~Holder() {
            if (thread.joinable()) thread.join();
        }
    } holder;
    return holder.thread;
}

// Mesa's software rasteriser, which draws where there is no GPU: where it would be the driver, its path.
std::string SoftwareDriverPath() {
    std::error_code ignored;
    bool gpu = false;
    for (const auto& node : std::filesystem::directory_iterator("/dev/dri", ignored))
        gpu |= node.path().filename().string().rfind("renderD", 0) == 0;
    if (gpu && !std::getenv("LIBGL_ALWAYS_SOFTWARE")) return {};
    // Mesa looks in LIBGL_DRIVERS_PATH, else in the "dri" folder of its library folder (the C library's).
    std::vector<std::string> folders;
    if (const char* list = std::getenv("LIBGL_DRIVERS_PATH")) {
        std::string rest = list;
        for (size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1))
            folders.push_back(rest.substr(0, colon));
        folders.push_back(rest);
    }
    Dl_info libc{};
    if (dladdr(reinterpret_cast<void*>(&dlopen), &libc) != 0 && libc.dli_fname)
        folders.push_back(std::filesystem::path(libc.dli_fname).parent_path().string() + "/dri");
    for (const std::string& folder : folders) {
        const std::string path = folder + "/swrast_dri.so";
        if (!folder.empty() && std::filesystem::exists(path, ignored)) return path;
    }
    return {};
}
#endif

SDL_GLContext TryContext(SDL_Window* window, bool gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    return SDL_GL_CreateContext(window);
}

}  // namespace

void GameWindow::PrepareOpen() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The game takes no typed text, so X's input method need not parse the locale's compose table (about
    // 8 ms of SDL's start). A player's own setting is kept.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // Loading and relocating the software driver and the compiler library it links takes about 30 ms, which
    // can go on while the game opens its saves and data; the driver later finds it loaded. The handle is
    // kept for the process's life, as the driver's own would be.
    if (DriverPreload().joinable()) return;
    if (std::string path = SoftwareDriverPath(); !path.empty())
        DriverPreload() = std::thread([path] { dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); });
#endif
}

std::unique_ptr<GameWindow> GameWindow::Open(const WindowSettings& settings, std::string* error) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Mesa's software rasteriser opens through EGL on X: SDL's GLX path builds and drops a whole context of
    // its own just to list the GLX extensions (20 to 40 ms of that driver's start). A player's own setting
    // of the hint is kept, and a window that will not open this way is tried again through GLX.
    const bool eglFirst = DriverPreload().joinable();
    if (eglFirst) {
        DriverPreload().join();
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    }
#endif
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<GameWindow>();
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("SDL video did not start: ") + SDL_GetError() +
                    " (with no display, set SDL_VIDEODRIVER=offscreen)");

    std::unique_ptr<GameWindow> w(new GameWindow());
    w->m_settings = settings;
#ifdef __EMSCRIPTEN__
    // The page shapes the canvas (never wider than 9:16, as tall as the phone): the game fills all of it.
    w->m_settings.aspect = 0.0f;
#endif
    w->m_input = std::make_unique<SdlInputMapper>();

    // The frame is drawn into an offscreen buffer with its own depth; the window only receives a copy.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto create = [&] {
        return SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, settings.width), std::max(1, settings.height), flags);
    };
    w->m_window = create();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (!w->m_window && eglFirst) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        w->m_window = create();
    }
#endif
    if (!w->m_window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail(std::string("cannot open the window: ") + SDL_GetError());
    }
    w->m_fullscreen = settings.fullscreen;

#ifdef __EMSCRIPTEN__
    const bool firstGles = true;  // the page's only GL is WebGL 2, which is GLES 3.0
#else
    const bool firstGles = settings.gles;
#endif
    SDL_GLContext context = TryContext(w->m_window, firstGles);
    w->m_gles = firstGles;
    if (!context) {
        std::string firstError = SDL_GetError();
        context = TryContext(w->m_window, !firstGles);
        if (!context) return fail("no OpenGL 3.3 core or GLES 3.0 context: " + firstError + "; " + SDL_GetError());
        w->m_gles = !firstGles;
    }
    w->m_context = context;
    SDL_GL_MakeCurrent(w->m_window, context);
    w->m_vsync = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!settings.vsync) SDL_GL_SetSwapInterval(0);
    // The offscreen driver's swap never waits, so it paces like a display without vsync.
    if (SDL_GetCurrentVideoDriver() && std::string(SDL_GetCurrentVideoDriver()) == "offscreen") w->m_vsync = false;

    std::string why;
    w->m_renderer = GLRenderer::Create(&LoadGlFunction, w->m_gles, &why);
    if (!w->m_renderer) return fail("the OpenGL renderer did not start: " + why);
    Log::Info("window: " + std::string(w->videoDriver()) + ", " + w->m_renderer->DeviceInfo() +
              (w->m_vsync ? ", vsync" : ", no vsync"));
    // SDL falls back to drawing offscreen when it finds no display; a player would see nothing at all.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!settings.hidden && std::string(w->videoDriver()) == "offscreen" && !(asked && std::string(asked) == "offscreen"))
        Log::Warning("window: no display found, so the game runs offscreen and nothing is shown (set DISPLAY, or "
                     "use --screenshot to get pictures)");
    w->UpdateGeometry(nullptr);
    return w;
}

GameWindow::~GameWindow() {
    // An engine that outlives the window must not draw through a renderer that is gone. (An engine that
    // is gone is no longer current, so it is not touched.)
    if (m_attached && Engine::CurrentOrNull() == m_attached && CurrentRenderer() == m_renderer.get())
        InstallRenderer(*m_attached, std::make_shared<NullRenderer>());
    // GL objects go while their context is still current.
    m_renderer.reset();
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

const char* GameWindow::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "?";
}

int GameWindow::drawableWidth() const { return m_input->geometry().drawableWidth; }
int GameWindow::drawableHeight() const { return m_input->geometry().drawableHeight; }
Rect GameWindow::viewport() const { return m_input->geometry().viewport; }

void GameWindow::UpdateGeometry(Engine* engine) {
    WindowGeometry g;
    SDL_GetWindowSize(m_window, &g.windowWidth, &g.windowHeight);
    SDL_GL_GetDrawableSize(m_window, &g.drawableWidth, &g.drawableHeight);
    if (m_settings.aspect > 0.0f)
        g.viewport = LetterboxViewport(g.drawableWidth, g.drawableHeight, m_settings.aspect);
    else
        g.viewport = {0.0f, 0.0f, static_cast<float>(g.drawableWidth), static_cast<float>(g.drawableHeight)};
    m_input->SetGeometry(g);
    if (engine) {
        int w = std::max(1, static_cast<int>(g.viewport.width));
        int h = std::max(1, static_cast<int>(g.viewport.height));
        if (engine->screenWidth() != w || engine->screenHeight() != h) engine->SetScreenSize(w, h);
    }
}

void GameWindow::Attach(Engine& engine) {
    m_attached = &engine;
    UpdateGeometry(&engine);
    // The window keeps the renderer; the engine holds it without owning it.
    InstallRenderer(engine, std::shared_ptr<IRenderer>(m_renderer.get(), [](IRenderer*) {}));
#ifdef __EMSCRIPTEN__
    // A page cannot hand an address to the system: it opens it in a new tab, away from the game.
    if (!engine.urlOpener) {
        engine.urlOpener = [](const std::string& url) {
            EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
        };
    }
#endif
}

void GameWindow::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullscreen = on;
}

void GameWindow::PumpEvents(Engine& engine) {
    SDL_Event ev;
    std::vector<InputEvent> input;
    while (SDL_PollEvent(&ev)) {
        input.clear();
        switch (m_input->Translate(ev, input)) {
            case SdlInputMapper::WindowRequest::Quit: engine.RequestQuit(); break;
            case SdlInputMapper::WindowRequest::ToggleFullscreen: SetFullscreen(!m_fullscreen); break;
            case SdlInputMapper::WindowRequest::FocusLost:
                if (m_focused) {
                    m_focused = false;
                    engine.SetFocus(false);
                }
                break;
            case SdlInputMapper::WindowRequest::FocusGained:
                if (!m_focused) {
                    m_focused = true;
                    engine.SetFocus(true);
                }
                break;
            case SdlInputMapper::WindowRequest::Resized: UpdateGeometry(&engine); break;
            case SdlInputMapper::WindowRequest::None: break;
        }
        for (const InputEvent& e : input) engine.QueueInput(e);
    }
}

void GameWindow::Present(Engine& engine) {
    Show();
    Pace(engine);
}

void GameWindow::Show() {
    const WindowGeometry& g = m_input->geometry();
    m_renderer->Present(g.drawableWidth, g.drawableHeight, g.viewport);
    SDL_GL_SwapWindow(m_window);
    ++m_framesShown;
}

void GameWindow::Pace(Engine& engine) {
    const int fps = engine.time().targetFrameRate;
    const double now = Now();
#ifdef __EMSCRIPTEN__
    // The browser's refresh paces the frames; waiting here would stall the page.
    const bool paced = true;
#else
    const bool paced = m_vsync;
#endif
    if (paced || fps <= 0) {
        m_nextFrame = now;
        return;
    }
    const double period = 1.0 / static_cast<double>(fps);
    // Deadlines follow each other without drift; a frame that ran late does not earn a burst of catch-up.
    m_nextFrame = std::max(m_nextFrame + period, now - period);
    double wait = m_nextFrame - now;
    if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000.0));
    while (Now() < m_nextFrame) {
    }
}

#ifdef __EMSCRIPTEN__
// The browser owns the loop: it calls back once per display refresh, and the page stays responsive between.
// The call below never returns to main, whose objects (the engine, this window) stay alive with the page.
namespace {
struct BrowserLoop {
    GameWindow* window = nullptr;
    Engine* engine = nullptr;
    double last = 0.0;
};
void BrowserFrame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    Engine& engine = *loop->engine;
    loop->window->PumpEvents(engine);
    const double now = Now();
    const double elapsed = now - loop->last;
    loop->last = now;
    engine.Frame(loop->window->focused() ? elapsed : 0.0);
    loop->window->Present(engine);
    if (engine.hasQuit()) emscripten_cancel_main_loop();
}
BrowserLoop g_browserLoop;
}  // namespace

// Where a press on the UI object at `path` lands, as "x,y" in the canvas's pixels from its top left, or an
// empty text when the object is missing or hidden: how a page's script (the browser test) finds a button,
// as `click <path>` does for a desktop run.
extern "C" EMSCRIPTEN_KEEPALIVE const char* gallop_ui_point(const char* path) {
    static std::string answer;
    answer.clear();
    Vector2 at;
    std::string why;
    if (!g_browserLoop.window || !UiClickPoint(path ? path : "", at, why)) return answer.c_str();
    const Rect vp = g_browserLoop.window->viewport();
    const float x = vp.x + at.x;
    const float y = static_cast<float>(g_browserLoop.window->drawableHeight()) - (vp.y + at.y);
    answer = std::to_string(static_cast<int>(std::lround(x))) + "," + std::to_string(static_cast<int>(std::lround(y)));
    return answer.c_str();
}
#endif

int GameWindow::Run(Engine& engine) {
    Attach(engine);
    m_renderer->SetSkipReplacedFrames(true);
#ifdef __EMSCRIPTEN__
    g_browserLoop = {this, &engine, Now()};
    emscripten_set_main_loop_arg(&BrowserFrame, &g_browserLoop, 0, 1);
    return 0;
#endif
    double last = Now();
    m_nextFrame = last;
    // Issue a frame, update the next, then show the first: a frame is shown when the next one is about to
    // be drawn, so the rasteriser works through it while the game updates.
    bool shown = true;
    m_renderer->SetBeforeDraw([&] {
        if (!shown) Show();
        shown = true;
    });
    auto issued = [&] {
        if (m_renderer->drawing()) shown = false;
    };
    while (!engine.hasQuit()) {
        PumpEvents(engine);
        double now = Now();
        double elapsed = now - last;
        last = now;
        if (!m_focused) {
            // Paused: frames keep coming (so the screen stays drawn) but game time stands still.
            engine.Frame(0.0);
            Present(engine);
            shown = true;
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        engine.Frame(elapsed);
        if (m_renderer->skippedLastFrame()) {
            // A frame left undrawn is not waited out, and the old scene's last drawn frame is not shown
            // either (copying it to the window costs a few ms): the new scene's first frame comes at once.
            shown = true;
            m_nextFrame = Now();
            continue;
        }
        issued();
        Pace(engine);
    }
    if (!shown) Show();
    m_renderer->SetBeforeDraw(nullptr);
    m_renderer->SetSkipReplacedFrames(false);
    return 0;
}

bool RunToScreenshot(Engine& engine, GLRenderer& renderer, const ScreenshotPlan& plan, std::string* error) {
    const double dt = Engine::kHeadlessFrameTime;
    renderer.SetDrawing(false);
    long long frames = 0;
    if (plan.until) {
        while (frames < plan.maxFrames && !engine.hasQuit()) {
            engine.Frame(dt);
            ++frames;
            if (plan.until()) break;
        }
        if (frames >= plan.maxFrames) {
            renderer.SetDrawing(true);
            if (error) *error = "the moment to capture did not come";
            return false;
        }
    } else {
        // The drawn frame is the first that ends at or after the asked time.
        while (frames < plan.maxFrames && !engine.hasQuit() && engine.time().time + dt < plan.atSeconds - 1e-9) {
            engine.Frame(dt);
            ++frames;
        }
    }
    renderer.SetDrawing(true);
    engine.Frame(dt);
    RgbaImage image;
    if (!renderer.ReadPixels(image)) {
        if (error) *error = "nothing was drawn (is there a camera?)";
        return false;
    }
    if (!WritePng(plan.path, image, error)) return false;
    Log::Info("screenshot: " + plan.path + " at " + std::to_string(engine.time().time) + " s");
    return true;
}

}  // namespace engine
