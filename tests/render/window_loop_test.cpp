// The window's event pump and main loop on the offscreen driver: SDL events reach the engine's input and
// focus, the loop runs frames until the engine quits and keeps to the target frame rate without vsync; and
// what the window holds in memory.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "RenderTestKit.h"
#include "platform/app/Log.h"
#include "platform/input/Input.h"
#include "platform/render/DriverPages.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"

namespace {

struct FocusRecorder : engine::Component {
    std::vector<std::string> calls;
    void OnApplicationFocus(bool focused) override { calls.push_back(focused ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};

struct QuitAfter : engine::Component {
    int frames = 0;
    int limit = 10;
    void Update() override {
        if (++frames == limit) engine::Application::Quit();
    }
};

class WindowLoop : public rendertest::RenderedFixture {
protected:
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
};

TEST_F(WindowLoop, PumpedEventsBecomeInputAndFocus) {
    auto* recorder = engine::GameObject::Create("recorder")->AddComponent<FocusRecorder>();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 270;
    down.button.y = 240;
    Push(down);
    window->PumpEvents(engine);
    Step();
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    engine::Vector3 p = engine::Input::mousePosition();
    EXPECT_FLOAT_EQ(p.x, 270.0f);
    EXPECT_FLOAT_EQ(p.y, 960.0f - 240.0f);

    SDL_Event blur{};
    blur.type = SDL_WINDOWEVENT;
    blur.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(blur);
    window->PumpEvents(engine);
    EXPECT_FALSE(window->focused());
    Step();
    // Losing focus also lets go of the held finger.
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
    SDL_Event focus = blur;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(focus);
    window->PumpEvents(engine);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"blur", "pause", "focus", "resume"}));

    SDL_Event back{};
    back.type = SDL_KEYDOWN;
    back.key.keysym.sym = SDLK_AC_BACK;
    Push(back);
    window->PumpEvents(engine);
    Step();
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    window->PumpEvents(engine);
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(WindowLoop, RunsUntilQuitAtTheTargetFrameRate) {
    ASSERT_FALSE(window->vsync()) << "the offscreen driver never waits for a display";
    MakeCamera({0, 2, -6}, {0, 0, 0});
    Place(engine::CreateBox(), Mat(engine::Color(0.8f, 0.3f, 0.3f)), {0, 0, 0});
    auto* quitter = engine::GameObject::Create("quitter")->AddComponent<QuitAfter>();
    quitter->limit = 12;
    engine::Time::SetTargetFrameRate(30);
    const Uint64 start = SDL_GetTicks64();
    EXPECT_EQ(window->Run(engine), 0);
    const Uint64 elapsed = SDL_GetTicks64() - start;
    EXPECT_TRUE(engine.hasQuit());
    EXPECT_EQ(quitter->frames, 12);
    // Every frame was drawn and shown; twelve frames at 30 per second cannot take less than eleven periods.
    EXPECT_EQ(window->renderer().stats().frames, engine.time().frameCount);
    EXPECT_EQ(window->framesShown(), window->renderer().stats().frames);
    EXPECT_GE(elapsed, 11u * 1000u / 30u);
    // Game time followed the wall clock, not the headless 1/60 s.
    EXPECT_GT(engine.time().time, 11.0 / 30.0 - 0.02);
}

// A frame whose end replaces the scene is not drawn in the window's loop (nobody would see it); the frames
// before and after are.
TEST_F(WindowLoop, AFrameWhoseEndReplacesTheSceneIsNotDrawn) {
    // The new scene's first update sees that the frame before was left undrawn (and so not waited out).
    struct SeesSkippedFrame : engine::Component {
        engine::GLRenderer* renderer = nullptr;
        std::vector<bool> skipped;
        void Update() override { skipped.push_back(renderer->skippedLastFrame()); }
    };
    SeesSkippedFrame* seer = nullptr;
    engine.scenes().SetBuildList({
        {"first", [] { engine::GameObject::Create("leaver")->AddComponent<QuitAfter>()->limit = 1000; }, {}},
        {"second",
         [&] {
             engine::GameObject::Create("quitter")->AddComponent<QuitAfter>()->limit = 4;
             seer = engine::GameObject::Create("seer")->AddComponent<SeesSkippedFrame>();
             seer->renderer = &window->renderer();
         },
         {}},
    });
    engine.scenes().LoadSceneNow(0);
    struct LoadSecondAt : engine::Component {
        int frames = 0;
        void Update() override {
            if (++frames == 3) engine::SceneManager::LoadScene(1);
        }
    };
    engine::GameObject::Create("loader")->AddComponent<LoadSecondAt>();
    EXPECT_EQ(window->Run(engine), 0);
    ASSERT_NE(engine::GameObject::Find("quitter"), nullptr);
    EXPECT_EQ(engine.time().frameCount, 7);
    EXPECT_EQ(window->renderer().stats().frames, engine.time().frameCount - 1);
    // Every drawn frame reaches the window but the first scene's last, which the second's first follows.
    EXPECT_EQ(window->framesShown(), window->renderer().stats().frames - 1);
    ASSERT_NE(seer, nullptr);
    EXPECT_EQ(seer->skipped, (std::vector<bool>{true, false, false, false}));
}

// Resident kB of the executable mappings of the loaded library whose path contains `library`, from the
// kernel's own account; -1 when none is loaded.
long ResidentCodeKb(const std::string& library) {
    std::ifstream smaps("/proc/self/smaps");
    long total = -1;
    bool inCode = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        if (line.find('-') < line.find(' ') && fields >> range >> perms >> offset >> device >> inode) {
            fields >> path;
            inCode = path.find(library) != std::string::npos && perms == "r-xp";
            if (inCode && total < 0) total = 0;
        } else if (inCode && line.rfind("Rss:", 0) == 0) {
            total += std::stol(line.substr(4));
        }
    }
    return total;
}

// Reads every page of the code, as running it would; the sum shows the bytes are the same afterwards.
uint64_t TouchAll(const engine::LibraryCode& code, const std::string& library) {
    uint64_t sum = 0;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) == std::string::npos || line.find(" r-xp ") == std::string::npos) continue;
        const uintptr_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
        const uintptr_t end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
        for (uintptr_t at = start; at < end; at += 4096) sum = sum * 31 + *reinterpret_cast<const volatile uint8_t*>(at);
    }
    EXPECT_FALSE(code.empty());
    return sum;
}

// The software driver's shader compiler keeps none of its code resident once a frame has built its looks
// (or once the looks built ahead are done), and the code it lets go of reads back unchanged.
TEST_F(WindowLoop, TheShaderCompilersCodeIsNotHeldAfterBuildingALook) {
    const std::string library = "libLLVM";
    const engine::LibraryCode code(library);
    const long mappedKb = static_cast<long>(code.bytes() / 1024);
    if (ResidentCodeKb(library) < 0 || mappedKb == 0) GTEST_SKIP() << "this GL driver has no such compiler";

    const uint64_t before = TouchAll(code, library);
    EXPECT_GT(ResidentCodeKb(library), mappedKb / 2);
    code.Release();
    EXPECT_LT(ResidentCodeKb(library), mappedKb / 10);
    EXPECT_EQ(TouchAll(code, library), before);

    MakeCamera({0, 2, -6}, {0, 0, 0});
    Place(engine::CreateBox(), Mat(engine::Color(0.8f, 0.3f, 0.3f), engine::ShaderKind::Additive), {0, 0, 0});
    Step();
    EXPECT_LT(ResidentCodeKb(library), mappedKb / 10) << "of " << mappedKb << " kB mapped";

    // Looks built ahead, one a frame, keep it until the last is built: between two of them it would only be
    // paged in again.
    using Look = engine::GLRenderer::WarmUpLook;
    window->renderer().WarmUp({Look{engine::ShaderKind::Lit, engine::RenderPass::Opaque, true, true, 0, false},
                               Look{engine::ShaderKind::TransparentUnlit, engine::RenderPass::Labels, false, true, 1, false}});
    Step();
    ASSERT_EQ(window->renderer().warmUpsLeft(), 1u);
    EXPECT_GT(ResidentCodeKb(library), mappedKb / 10) << "of " << mappedKb << " kB mapped";
    Step();
    ASSERT_EQ(window->renderer().warmUpsLeft(), 0u);
    EXPECT_LT(ResidentCodeKb(library), mappedKb / 10) << "of " << mappedKb << " kB mapped";
}

}  // namespace

namespace {

TEST(WindowLifetime, AnEngineOutlivingItsWindowCarriesOnHeadless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    e.scenes().SetBuildList({engine::SceneDefinition{"s", {}, {}}});
    e.scenes().LoadSceneNow(0);
    {
        engine::WindowSettings s;
        s.hidden = true;
        std::string error;
        auto window = engine::GameWindow::Open(s, &error);
        ASSERT_TRUE(window) << error;
        window->Attach(e);
        e.RunHeadlessFrames(1);
        EXPECT_STREQ(engine::CurrentRenderer()->name(), "opengl");
    }
    ASSERT_NE(engine::CurrentRenderer(), nullptr);
    EXPECT_STREQ(engine::CurrentRenderer()->name(), "null");
    e.RunHeadlessFrames(2);
    EXPECT_EQ(engine::CurrentRenderer()->stats().frames, 2);
    engine::Log::SetStderrEnabled(true);
}

}  // namespace
