// A headless engine for tests: Step() runs one 1/60 s frame, Simulate(seconds) runs as many as fit.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace testkit {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() : engine(MakeConfig()) {
        engine::Log::SetStderrEnabled(false);
        engine.resources().SetAssetRoot(GALLOP_SOURCE_ASSETS);
        engine.scenes().SetBuildList({engine::SceneDefinition{"test", {}, {}}});
        engine.scenes().LoadSceneNow(0);
    }
    ~EngineFixture() override { engine::Log::SetStderrEnabled(true); }

    static engine::EngineConfig MakeConfig() {
        engine::EngineConfig c;
        c.seed = 12345;
        return c;
    }

    void Step(int frames = 1) { engine.RunHeadlessFrames(frames); }
    // Runs frames until `seconds` of frame time have passed (rounded to whole frames).
    void Simulate(double seconds) {
        int frames = static_cast<int>(seconds / engine::Engine::kHeadlessFrameTime + 0.5);
        Step(frames);
    }

    engine::Engine engine;
    engine::LogCapture log;
};

}  // namespace testkit
