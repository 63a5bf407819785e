// An engine with a hidden window for the benchmarks that draw: llvmpipe on two rasteriser threads and the
// offscreen video driver unless the caller chose otherwise, so no display is needed.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/GLRenderer.h"
#include "platform/window/GameWindow.h"

struct BenchWindow {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::GameWindow> window;
    std::string error;

    // The engine with one empty scene loaded and the window attached; false (with `error`) when no window
    // opens. An empty `assetRoot` keeps the engine's default.
    bool Open(const std::string& assetRoot = {}) {
        engine::Log::SetStderrEnabled(false);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine = std::make_unique<engine::Engine>();
        if (!assetRoot.empty()) engine->resources().SetAssetRoot(assetRoot);
        engine->scenes().SetBuildList({engine::SceneDefinition{"bench", {}, {}}});
        engine->scenes().LoadSceneNow(0);
        engine::WindowSettings s;
        s.hidden = true;
        s.resizable = false;
        s.vsync = false;
        s.aspect = 0.0f;
        window = engine::GameWindow::Open(s, &error);
        if (!window) return false;
        window->Attach(*engine);
        return true;
    }

    // Runs frames without drawing them, so effects are under way before anything is timed.
    void Settle(int frames) {
        window->renderer().SetDrawing(false);
        engine->RunHeadlessFrames(frames);
        window->renderer().SetDrawing(true);
    }

    // Scene objects go before the GL context that drew them.
    void Close() {
        if (engine) engine->world().FreeAll();
        window.reset();
        engine.reset();
    }
    ~BenchWindow() { Close(); }
};
