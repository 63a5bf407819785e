// Frame cost of the OpenGL renderer on a race-like scene at 540x960 (track, ground, four racers, stands and
// crowd, a see-through finish area, slot labels, hoof dust, a little UI), against a bare reference that
// draws the same triangles in one call with one look. Run on llvmpipe restricted to two threads:
//   taskset -c 0,1 env LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen build/bench/gallop_bench
//       --benchmark_filter=Render --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/WorldLabel.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/Spline.h"
#include "platform/window/GameWindow.h"
#include "BenchWindow.h"

namespace {

using engine::Color;
using engine::MaterialPtr;
using engine::Vector3;

// CPU seconds used by every thread of the process (the rasteriser's too): a measure of the work that a
// loaded machine does not distort the way it distorts wall time.
double ProcessCpuSeconds() {
    // User and system time each come as whole seconds plus microseconds. The total counts from the
    // start of the process, so it means something only as the difference of two readings.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of the calling thread alone: the engine, the frame gathering and the driver's vertex work.
double ThreadCpuSeconds() {
    rusage u{};
    // RUSAGE_THREAD is specific to Linux, and both readings of a difference must be taken on the
    // same thread.
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The scene is built, and its dust warmed up, by the constructor, so a benchmark that declares one
// before its loop times none of that. The inherited destructor takes it all down again.
struct RaceScene : BenchWindow {
    RaceScene() {
        // A failed Open leaves `window` null and the reason in `error`. Each benchmark tests
        // `window` first and skips itself, because nothing has been built to draw.
        if (!Open()) return;
        Build();
        // Dust lives at most 1.0 s, so a second's worth of frames brings it to a steady count. At
        // 120 a second and 0.8 s on average that is about 96 particles.
        Settle(60);  // let the dust get going
    }

    static MaterialPtr Mat(const char* name, Color c, engine::ShaderKind kind = engine::ShaderKind::Lit) {
        auto m = std::make_shared<engine::Material>(name, kind);
        m->SetColor(c);
        return m;
    }

    // Mesh and material are shared pointers, so many parts can use one of each. `at` is relative
    // to `parent`, or to the world without one. The renderer is returned so that the caller can
    // add a property block or a shadow.
    engine::MeshRenderer* Put(engine::MeshPtr mesh, MaterialPtr m, Vector3 at, engine::Transform* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create("part", parent);
        go->transform().SetLocalPosition(at);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = std::move(mesh);
        r->SetSharedMaterial(std::move(m));
        return r;
    }

    void Build() {
        auto& rs = engine::RenderSettings::Get();
        rs.fog = true;
        // Shadows lie on the track, as the stage's ground query puts them.
        rs.groundHeight = [](const Vector3&) { return 0.0f; };
        // The racers stand about 13 to 15 units from the camera, short of the fog. The far side of
        // the loop, at z = 120, is about 129 units away and falls within it.
        rs.fogStartDistance = 76.7f;
        rs.fogEndDistance = 300.0f;

        // Six materials: ground, track (with a picture), racers, crowd (bobbing), finish area, scenery (unlit).
        auto ground = Mat("Ground", Color(0.42f, 0.65f, 0.32f));
        auto track = Mat("Track", Color(0.85f, 0.7f, 0.5f));
        auto soil = std::make_shared<engine::Texture2D>(64, 64, "soil");
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The pattern adds 0 to 39, so red stays within 200 to 239, green within 180 to
                // 219 and blue within 150 to 189, and no channel wraps round its byte. Pixel (1,
                // 1) adds 20 and becomes 220, 200, 170.
                uint8_t v = static_cast<uint8_t>(200 + ((x * 7 + y * 13) % 40));
                soil->SetPixel(x, y, v, static_cast<uint8_t>(v - 20), static_cast<uint8_t>(v - 50));
            }
        // At 0.2 v per unit the ribbon runs through the picture once every 5 units, far past v =
        // 1, so the texture has to repeat.
        soil->repeat = true;
        soil->MarkChanged();
        track->mainTexture = soil;
        auto racer = Mat("Racer", Color::White());
        auto crowd = Mat("Crowd", Color(0.9f, 0.8f, 0.7f));
        crowd->SetFloat(engine::MaterialProperty::AnimLen, 0.8f);
        auto finish = Mat("Finish", Color::White(), engine::ShaderKind::TransparentUnlit);
        finish->SetColor(engine::MaterialProperty::FromColor, Color(1.0f, 0.9f, 0.2f, 0.5f));
        finish->SetColor(engine::MaterialProperty::ToColor, Color(1.0f, 0.3f, 0.2f, 0.5f));
        auto scenery = Mat("Scenery", Color(0.55f, 0.6f, 0.7f), engine::ShaderKind::Unlit);

        // The ground lies 0.05 below the track's height of 0, since two sheets at one height would
        // flicker through each other.
        Put(engine::CreatePlane(600.0f, 600.0f, 10, 10), ground, {0, -0.05f, 0});  // 200

        std::vector<engine::SplineControlPoint> pts;
        // An ellipse centred on z = 60, reaching 90 along x and 60 along z. Point 0 is (0, 0, 120)
        // and point 8 is the origin, near which the racers stand. Dividing by 16 leaves the last
        // point one step short of the first, and the closed curve joins them.
        for (int i = 0; i < 16; ++i) {
            float a = 2.0f * engine::Mathf::PI * static_cast<float>(i) / 16.0f;
            pts.push_back({Vector3(90.0f * std::sin(a), 0.0f, 60.0f * std::cos(a) + 60.0f), Vector3(0, 1, 0)});
        }
        engine::SplineCurve curve(pts, true);
        engine::RibbonSettings rib;
        // 400 segments of 2 strips, at two triangles a quad, give the 1600 noted below.
        rib.segments = 400;
        rib.across = 2;
        rib.width = 14.0f;
        rib.vPerUnit = 0.2f;
        Put(engine::CreateRibbon(curve, rib), track, {0, 0, 0});  // 1600
        // The same settings object goes on to the rails, so whatever isn't set again, such as
        // `vPerUnit`, carries over. A rail 0.6 wide at offset 7.5 covers 7.2 to 7.8, just clear of
        // the track's edge at 7.
        rib.segments = 200;
        rib.across = 1;
        rib.width = 0.6f;
        rib.heightOffset = 1.0f;
        rib.lateralOffset = 7.5f;
        Put(engine::CreateRibbon(curve, rib), scenery, {0, 0, 0});  // 400, outer rail
        rib.lateralOffset = -7.5f;
        Put(engine::CreateRibbon(curve, rib), scenery, {0, 0, 0});  // 400, inner rail

        // Four racers of seven parts each, coloured by property blocks on one material.
        const Color coats[] = {Color(0.55f, 0.35f, 0.2f), Color(0.2f, 0.2f, 0.2f), Color(0.9f, 0.9f, 0.85f), Color(0.7f, 0.5f, 0.3f)};
        // Each mesh is made once and shared by all four racers; position and colour are what tell
        // them apart.
        auto body = engine::CreateCapsule(0.6f, 2.6f, 16, 6);  // 352
        auto head = engine::CreateSphere(0.35f, 16, 10);        // 288
        auto leg = engine::CreateCylinder(0.12f, 1.2f, 10);     // 40
        auto rider = engine::CreateCapsule(0.3f, 1.0f, 12, 4);  // 192
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* root = engine::GameObject::Create("racer");
            root->transform().SetPosition({-4.5f + 3.0f * static_cast<float>(i), 0.0f, 4.0f + 1.5f * static_cast<float>(i % 2)});
            engine::MaterialPropertyBlock block;
            block.SetColor(engine::MaterialProperty::Color, coats[i]);
            auto* b = Put(body, racer, {0, 1.6f, 0}, &root->transform());
            // The quarter turn about x lays the capsule along z, the way the head is offset.
            b->transform().SetLocalEulerAngles({90, 0, 0});
            b->castBlobShadow = true;
            b->blobShadowRadius = 1.2f;
            // The block overrides the colour for this renderer alone, so the racers keep sharing
            // one material. A separate material per coat would add to the looks the renderer has
            // to draw.
            b->SetPropertyBlock(block);
            Put(head, racer, {0, 2.3f, 1.4f}, &root->transform())->SetPropertyBlock(block);
            // Legs 0 and 1 go to -x and 2 and 3 to +x; odd ones go to +z and even ones to -z. Leg
            // 3 stands at (0.3, 0.6, 0.9), where 0.6 is half the leg's length.
            for (int l = 0; l < 4; ++l)
                Put(leg, racer, {l < 2 ? -0.3f : 0.3f, 0.6f, l % 2 ? 0.9f : -0.9f}, &root->transform())->SetPropertyBlock(block);
            // The rider gets no property block and so keeps the material's own white.
            Put(rider, racer, {0, 2.6f, 0.2f}, &root->transform());
        }

        // Stands with a bobbing crowd: each figure its own phase.
        Put(engine::CreateBox({6.0f, 6.0f, 40.0f}), scenery, {-16.0f, 3.0f, 30.0f});
        for (int i = 0; i < 8; ++i) {
            // The stand's top is at y = 6, so a figure of radius 0.8 centred at 6.8 rests on it.
            // Each figure gets a mesh object of its own here, unlike the racers' shared parts.
            auto* fan = Put(engine::CreateSphere(0.8f, 16, 12), crowd, {-14.0f, 6.8f, 14.0f + 4.0f * static_cast<float>(i)});  // 352
            engine::MaterialPropertyBlock phase;
            // Phases run from 0 to 0.7, all below the material's AnimLen of 0.8, so no two figures
            // are given the same start.
            phase.SetFloat(engine::MaterialProperty::AnimStart, 0.1f * static_cast<float>(i));
            fan->SetPropertyBlock(phase);
        }

        Put(engine::CreatePlane(14.0f, 30.0f), finish, {0.0f, 0.05f, 34.0f});
                for (int i = 0; i < 3; ++i) {
            engine::GameObject* go = engine::GameObject::Create("slot");
            go->transform().SetPosition({-4.0f + 4.0f * static_cast<float>(i), 1.2f, 24.0f});
            auto* label = go->AddComponent<engine::WorldLabel>();
            label->text = i == 1 ? "X 2" : "X 1.5";
            label->size = 1.5f;
        }

        // Hoof dust behind the pack.
        engine::GameObject* dustObject = engine::GameObject::Create("dust");
        dustObject->transform().SetPosition({0.0f, 0.2f, 2.0f});
        auto* dust = dustObject->AddComponent<engine::ParticleSystem>();
        dust->rateOverTime = 120.0f;
        dust->startLifetimeMin = 0.6f;
        dust->startLifetimeMax = 1.0f;
        dust->startSpeedMin = 0.5f;
        dust->startSpeedMax = 1.5f;
        dust->startSizeMin = 0.4f;
        dust->startSizeMax = 0.9f;
        dust->shapeRadius = 5.0f;
        dust->spreadAngle = 50.0f;
        // Both ends of the start colour are equal, so the particles don't vary in tint.
        dust->startColorA = dust->startColorB = Color(0.8f, 0.7f, 0.55f, 0.8f);

        engine::GameObject* camObject = engine::GameObject::Create("Main Camera");
        camObject->SetTag("MainCamera");
        camObject->transform().SetPosition({0.0f, 7.0f, -9.0f});
        camObject->transform().LookAt({0.0f, 1.5f, 12.0f});
        auto* cam = camObject->AddComponent<engine::Camera>();
        cam->fieldOfView = 72.0f;
        // Background and fog share a colour, so distant geometry fades into the backdrop without a
        // visible edge.
        cam->backgroundColor = rs.fogColor;

        // The callback captures nothing, so it holds no pointer into this scene. Its coordinates
        // are pixels of the 540x960 picture.
        engine::RenderWorld::Get().AddOverlay(0, [](engine::QuadBatch& b) {
            b.AddRect(engine::Rect{20, 880, 240, 60}, Color(0, 0, 0, 0.4f));
            b.AddText({"金币 1280", {40, 930}, 40.0f, engine::FontStyle::Bold, Color(1.0f, 0.85f, 0.2f)});
            b.AddRect(engine::Rect{120, 60, 300, 80}, Color(0.2f, 0.7f, 0.3f, 0.9f));
            b.AddText({"按住加速", {190, 125}, 44.0f, engine::FontStyle::Bold, Color::White()});
        });
    }
};

void BM_RenderRaceScene(benchmark::State& state) {
    RaceScene scene;
    if (!scene.window) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    engine::GLRenderer& r = scene.window->renderer();
    // Read after the scene is built and warmed up, so the setup stays out of both figures.
    const double cpuBefore = ProcessCpuSeconds(), mainBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        scene.engine->Frame(engine::Engine::kHeadlessFrameTime);
        // GL calls may return before the pixels are done. Waiting here charges each frame's
        // rasterising to its own iteration.
        r.Finish();
    }
    // The floor of 1 keeps the divisions below from dividing by zero.
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["all_threads_cpu_ms"] = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / frames;
    state.counters["main_thread_cpu_ms"] = (ThreadCpuSeconds() - mainBefore) * 1000.0 / frames;
    // GALLOP_BENCH_PNG=file keeps the last frame, to see what was measured.
    if (const char* png = std::getenv("GALLOP_BENCH_PNG")) {
        // The readback comes after the CPU counters are taken, so saving a picture doesn't change
        // them. Every run writes to the same path, so the last one stays.
        engine::RgbaImage image;
        if (r.ReadPixels(image)) engine::WritePng(png, image);
    }
    const engine::RenderStats& s = r.stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["objects"] = s.renderersDrawn;
    state.counters["particles"] = s.particles;
    state.counters["shadows"] = s.shadowBlobs;
    state.counters["labels"] = s.labels;
    state.SetLabel(r.DeviceInfo());
}
// Wall time is used because the main thread's CPU time, the library's default, would miss the
// rasteriser threads' work.
BENCHMARK(BM_RenderRaceScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderReferenceOneCall(benchmark::State& state) {
    RaceScene scene;
    if (!scene.window) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    engine::GLRenderer& r = scene.window->renderer();
    // The geometry is captured once, before the clocks are read. The loop then never calls Frame,
    // so no update or gathering enters the reference.
    r.CaptureReference(*scene.engine);
    const double cpuBefore = ProcessCpuSeconds(), mainBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        r.DrawReference();
        r.Finish();
    }
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["all_threads_cpu_ms"] = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / frames;
    state.counters["main_thread_cpu_ms"] = (ThreadCpuSeconds() - mainBefore) * 1000.0 / frames;
    state.counters["draw_calls"] = 1;
    state.counters["triangles"] = r.referenceTriangles();
}
// The same unit, clock and minimum time as the scene benchmark, so that the two rows can be
// compared directly.
BENCHMARK(BM_RenderReferenceOneCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

namespace {

// The CPU side alone: gathering the same frame into batches and one vertex stream, without any GL.
void BM_GatherRaceFrame(benchmark::State& state) {
    // A window is still needed, because the scene opens one before it builds anything, even though
    // the loop below draws nothing.
    RaceScene scene;
    if (!scene.window) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // Builder and frame outlive the iterations, so every pass fills the same objects.
    engine::FrameBuilder builder;
    engine::RenderFrameData frame;
    for (auto _ : state) {
        // The engine doesn't advance between passes, so each one gathers the scene in the same
        // state.
        builder.Build(*scene.engine, true, frame);
        // Without a visible use of the result the compiler would be free to drop work whose output
        // nobody reads.
        benchmark::DoNotOptimize(frame.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(frame.vertices.size());
}
BENCHMARK(BM_GatherRaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
