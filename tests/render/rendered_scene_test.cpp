// Scenes drawn by the OpenGL renderer on an offscreen window, saved as PNG and checked pixel by pixel against
// the colours the light, fog and materials should give.
#include <gtest/gtest.h>

#include <chrono>

#include "RenderTestKit.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldLabel.h"

namespace {

using engine::Color;
using engine::Vector3;
using rendertest::Fogged;
using rendertest::LitColor;
using rendertest::Near;
using rendertest::PixelAt;

class RenderedScene : public rendertest::RenderedFixture {
protected:
    const Color kSky{0.5137f, 0.7254f, 0.9647f, 1.0f};
    const Color kGround{0.42f, 0.62f, 0.30f, 1.0f};
    const Color kBox{0.90f, 0.50f, 0.12f, 1.0f};
    const Color kBall{0.85f, 0.12f, 0.10f, 1.0f};

    // A ground, a lit box turned to show two sides, a ball and linear fog from 10 to 60 units.
    engine::Camera* BuildBoxAndBall() {
        auto& s = engine::RenderSettings::Get();
        s.fog = true;
        s.fogColor = kSky;
        s.fogStartDistance = 10.0f;
        s.fogEndDistance = 60.0f;
        engine::Camera* cam = MakeCamera({0.0f, 3.0f, -10.0f}, {0.0f, 1.0f, 0.0f});
        cam->backgroundColor = kSky;
        Place(engine::CreatePlane(200.0f, 200.0f, 20, 20), Mat(kGround), {0.0f, 0.0f, 0.0f}, "Ground");
        box = Place(engine::CreateBox(Vector3(2.0f)), Mat(kBox), {-2.0f, 1.0f, 0.0f}, "Box");
        box->transform().SetEulerAngles({0.0f, 30.0f, 0.0f});
        ball = Place(engine::CreateSphere(1.2f, 48, 32), Mat(kBall), {2.2f, 1.2f, 0.0f}, "Ball");
        return cam;
    }

    engine::MeshRenderer* box = nullptr;
    engine::MeshRenderer* ball = nullptr;
};

TEST_F(RenderedScene, LitBoxBallAndFogComeOutInTheirColours) {
    engine::Camera* cam = BuildBoxAndBall();
    Step();
    engine::RgbaImage image = Capture("scene_box_ball_fog.png");
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const auto& s = engine::RenderSettings::Get();
    const Vector3 eye = cam->transform().position();

    // Neither blank nor one colour.
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    EXPECT_GT(rendertest::ShareOfPixelsUnlike(image, kSky, 0.02f), 0.4);

    struct Probe {
        const char* what;
        Vector3 point;
        Vector3 normal;
        Color base;
        float tolerance;
    };
    const Vector3 boxTop(-2.0f, 2.0f, 0.0f);
    // The box's face towards the camera: turned 30 degrees, its -z face looks down -z rotated.
    const Vector3 boxFront = box->transform().TransformPoint({0.0f, 0.0f, -1.0f});
    const Vector3 boxFrontNormal = box->transform().TransformDirection({0.0f, 0.0f, -1.0f});
    const Vector3 ballCentre = ball->transform().position();
    const Vector3 ballNormal = engine::Normalized(eye - ballCentre);
    const Probe probes[] = {
        {"box top", boxTop + Vector3(0.0f, 0.0f, -0.3f), {0, 1, 0}, kBox, 0.03f},
        {"box front", boxFront, boxFrontNormal, kBox, 0.03f},
        {"ball facing the camera", ballCentre + ballNormal * 1.2f, ballNormal, kBall, 0.05f},
        {"ground near", {0.0f, 0.0f, -6.0f}, {0, 1, 0}, kGround, 0.03f},
        {"ground in the fog", {0.0f, 0.0f, 42.0f}, {0, 1, 0}, kGround, 0.03f},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        Color expected = Fogged(s, LitColor(s, p.base, p.normal), engine::Distance(eye, p.point));
        EXPECT_TRUE(Near(PixelAt(image, *cam, p.point), expected, p.tolerance));
    }
    // The sky above the horizon is the camera's background.
    EXPECT_TRUE(Near(image.At(kWidth / 2, 5), kSky, 0.01f));
    // Fog thickens with distance: the far ground is closer to the fog colour than the near ground.
    Color nearGround = PixelAt(image, *cam, {0.0f, 0.0f, -6.0f});
    Color farGround = PixelAt(image, *cam, {0.0f, 0.0f, 42.0f});
    EXPECT_LT(std::fabs(farGround.b - kSky.b), std::fabs(nearGround.b - kSky.b));
}

TEST_F(RenderedScene, StaticSceneryDrawsTheSamePictureAsGatheredSceneryAndFollowsAMovedPiece) {
    BuildBoxAndBall();
    engine::MeshRenderer* behind = Place(engine::CreateBox(), Mat(kBox), {0.0f, 1.0f, -30.0f}, "Behind");
    Step();
    const engine::RgbaImage gathered = Capture("scene_gathered.png");
    const engine::RenderStats gatheredStats = window->renderer().stats();

    for (engine::MeshRenderer* r : {box, ball, behind}) r->isStatic = true;
    Step();
    Step();  // a second frame draws from the buffers uploaded on the first
    const engine::RgbaImage fromStatic = Capture("scene_static.png");
    EXPECT_EQ(rendertest::ShareOfPixelsUnlike(fromStatic, gathered, 0.004f), 0.0);
    // The static pieces are their own batch, counted the same by both renderers.
    const engine::RenderStats gl = window->renderer().stats();
    EXPECT_EQ(gl.triangles, gatheredStats.triangles);
    EXPECT_EQ(gl.opaqueBatches, 2);
    engine::NullRenderer null;
    null.Render(engine);
    EXPECT_EQ(null.stats().drawCalls, gl.drawCalls);
    EXPECT_EQ(null.stats().triangles, gl.triangles);

    // Knocked over: the static piece follows, in place, as a gathered one would.
    box->transform().SetPosition({-1.0f, 1.0f, 2.0f});
    Step();
    const engine::RgbaImage movedStatic = Capture("scene_static_moved.png");
    EXPECT_GT(rendertest::ShareOfPixelsUnlike(movedStatic, fromStatic, 0.02f), 0.001);

    // Scenery arriving later outgrows the static buffers (thousands of vertices past their slack): what
    // they held is carried over on the GPU, since the builder no longer has it, and the newcomer lands after.
    engine::MeshRenderer* late = Place(engine::CreateSphere(0.6f, 96, 64), Mat(kBall), {1.0f, 0.6f, 2.0f}, "Late");
    late->isStatic = true;
    Step();
    const engine::RgbaImage grown = Capture("scene_static_grown.png");
    EXPECT_GT(rendertest::ShareOfPixelsUnlike(grown, movedStatic, 0.02f), 0.001);
    for (engine::MeshRenderer* r : {box, ball, behind, late}) r->isStatic = false;
    Step();
    EXPECT_EQ(rendertest::ShareOfPixelsUnlike(Capture("scene_gathered_moved.png"), grown, 0.004f), 0.0);
}

TEST_F(RenderedScene, LooksBuiltAheadDrawInTheirShareOfEachFrameAndLeaveNoMarkOnTheFrames) {
    BuildBoxAndBall();
    Step();
    const engine::RgbaImage plain = Capture("scene_before_warm_up.png");
    using Look = engine::GLRenderer::WarmUpLook;
    // One of each kind of state: opaque and hopping, shadow, label letters, additive glow, the overlay.
    const std::vector<Look> looks{
        Look{engine::ShaderKind::Lit, engine::RenderPass::Opaque, false, true, 0, false},
        Look{engine::ShaderKind::Lit, engine::RenderPass::Opaque, true, false, 0, false},
        Look{engine::ShaderKind::TransparentUnlit, engine::RenderPass::Shadow, false, true, 4, false},
        Look{engine::ShaderKind::TransparentUnlit, engine::RenderPass::Labels, false, true, 1, false},
        Look{engine::ShaderKind::Additive, engine::RenderPass::Particles, false, true, 4, false},
        Look{engine::ShaderKind::Unlit, engine::RenderPass::Opaque, false, false, 4, true},
    };
    // No share: one look a frame. A share no frame uses up: every look in the first frame.
    const struct {
        std::chrono::steady_clock::duration share;
        std::vector<size_t> leftAfterEachFrame;
    } cases[] = {
        {std::chrono::steady_clock::duration::zero(), {5, 4, 3, 2, 1, 0}},
        {std::chrono::hours(1), {0}},
    };
    for (const auto& c : cases) {
        window->renderer().WarmUp(looks, c.share);
        for (size_t left : c.leftAfterEachFrame) {
            Step();
            SCOPED_TRACE("looks left " + std::to_string(left));
            EXPECT_EQ(window->renderer().warmUpsLeft(), left);
            // The corner pixel the looks are drawn into is cleared with the rest of the frame.
            EXPECT_EQ(rendertest::ShareOfPixelsUnlike(Capture("scene_warm_up.png"), plain, 0.004f), 0.0);
        }
    }
}

TEST_F(RenderedScene, NullRendererCountsWhatTheOpenGlRendererDraws) {
    BuildBoxAndBall();
    // Something behind the camera, to be culled by both.
    Place(engine::CreateBox(), Mat(kBox), {0.0f, 1.0f, -30.0f}, "Behind");
    Step();
    const engine::RenderStats gl = window->renderer().stats();
    engine::NullRenderer null;
    null.Render(engine);
    const engine::RenderStats& n = null.stats();
    EXPECT_EQ(n.drawCalls, gl.drawCalls);
    EXPECT_EQ(n.triangles, gl.triangles);
    EXPECT_EQ(n.renderersDrawn, gl.renderersDrawn);
    EXPECT_EQ(n.renderersCulled, gl.renderersCulled);
    EXPECT_EQ(gl.renderersDrawn, 3);
    EXPECT_EQ(gl.renderersCulled, 1);
    // Three lit materials that differ only in colour share one batch.
    EXPECT_EQ(gl.opaqueBatches, 1);
}

// Two half-transparent cards overlap; whichever is nearer must end up on top whatever order they were made in.
TEST_F(RenderedScene, TransparentObjectsBlendFarToNear) {
    engine::Camera* cam = MakeCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    cam->backgroundColor = Color::Black();
    auto card = [&](const Color& c, float z) {
        auto r = Place(engine::CreateBox(Vector3(2.0f, 2.0f, 0.01f)), Mat(c, engine::ShaderKind::TransparentUnlit), {0.0f, 0.0f, z});
        return r;
    };
    // The near card is made first, so drawing in creation order would get it wrong.
    card(Color(1.0f, 0.0f, 0.0f, 0.5f), 0.0f);
    card(Color(0.0f, 0.0f, 1.0f, 0.5f), 1.0f);
    Step();
    engine::RgbaImage image = Capture("transparent_order.png");
    // Blue over black, then red over that; each card is two faces thick but only its near face passes culling.
    Color behind(0.0f, 0.0f, 0.5f);
    Color expected(0.5f, 0.0f, behind.b * 0.5f);
    EXPECT_TRUE(Near(PixelAt(image, *cam, {0.0f, 0.0f, 0.0f}), expected, 0.02f));
    // Sorted first, then merged: both cards look alike apart from their colour, so they share one call and
    // keep their order inside it.
    EXPECT_EQ(window->renderer().stats().transparentBatches, 1);
}

TEST_F(RenderedScene, GradientPropertyBlockAndEmissionAreDrawn) {
    engine::Camera* cam = MakeCamera({0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
    cam->backgroundColor = Color::Black();
    // A finish-area style strip: "_FromColor" at the bottom of its uv, "_ToColor" at the top.
    auto strip = Mat(Color::White(), engine::ShaderKind::Unlit, "Strip");
    strip->SetColor(engine::MaterialProperty::FromColor, Color(1.0f, 0.0f, 0.0f));
    strip->SetColor(engine::MaterialProperty::ToColor, Color(0.0f, 0.0f, 1.0f));
    auto* quad = Place(engine::CreatePlane(2.0f, 4.0f), strip, {-1.5f, 0.0f, 0.0f}, "Strip");
    quad->transform().SetEulerAngles({-90.0f, 0.0f, 0.0f});  // stand the plane up, facing the camera
    // Two cubes on one shared unlit material; the second gets its colour from a property block.
    auto shared = Mat(Color(0.2f, 0.8f, 0.2f), engine::ShaderKind::Unlit, "Shared");
    Place(engine::CreateBox(Vector3(0.8f)), shared, {1.2f, 1.0f, 0.0f}, "Plain");
    auto* tinted = Place(engine::CreateBox(Vector3(0.8f)), shared, {1.2f, -1.0f, 0.0f}, "Tinted");
    engine::MaterialPropertyBlock block;
    block.SetColor(engine::MaterialProperty::Color, Color(0.9f, 0.9f, 0.1f));
    tinted->SetPropertyBlock(block);
    Step();
    engine::RgbaImage image = Capture("gradient_block.png");

    const Vector3 bottom = quad->transform().TransformPoint({0.0f, 0.0f, -1.9f});
    const Vector3 top = quad->transform().TransformPoint({0.0f, 0.0f, 1.9f});
    EXPECT_TRUE(Near(PixelAt(image, *cam, bottom), Color(0.975f, 0.0f, 0.025f), 0.03f));
    EXPECT_TRUE(Near(PixelAt(image, *cam, top), Color(0.025f, 0.0f, 0.975f), 0.03f));
    EXPECT_TRUE(Near(PixelAt(image, *cam, {1.2f, 1.0f, -0.4f}), Color(0.2f, 0.8f, 0.2f), 0.01f));
    EXPECT_TRUE(Near(PixelAt(image, *cam, {1.2f, -1.0f, -0.4f}), Color(0.9f, 0.9f, 0.1f), 0.01f));
    EXPECT_EQ(shared->color(), Color(0.2f, 0.8f, 0.2f)) << "the block must not change the shared material";
}

TEST_F(RenderedScene, ShadowsParticlesAndLabelsShowUp) {
    engine::Camera* cam = MakeCamera({0.0f, 4.0f, -8.0f}, {0.0f, 0.5f, 0.0f});
    cam->backgroundColor = Color(0.1f, 0.1f, 0.15f);
    Place(engine::CreatePlane(40.0f, 40.0f), Mat(Color(0.8f, 0.8f, 0.8f)), {0.0f, 0.0f, 0.0f}, "Ground");
    // Mid-jump: half a unit off the ground, with the shadow kept on the ground by the ground-height hook.
    engine::RenderSettings::Get().groundHeight = [](const Vector3&) { return 0.0f; };
    auto* racer = Place(engine::CreateCapsule(0.4f, 1.6f), Mat(Color(0.3f, 0.3f, 0.9f)), {-2.0f, 1.3f, 0.0f}, "Racer");
    racer->castBlobShadow = true;
    racer->blobShadowRadius = 1.0f;
    racer->blobShadowOpacity = 0.6f;

    engine::GameObject* dust = engine::GameObject::Create("Dust");
    dust->transform().SetPosition({2.0f, 0.5f, 0.0f});
    auto* ps = dust->AddComponent<engine::ParticleSystem>();
    ps->rateOverTime = 0.0f;
    ps->bursts = {{0.0f, 40}};
    ps->startLifetimeMin = ps->startLifetimeMax = 5.0f;
    ps->startSpeedMin = 0.5f;
    ps->startSpeedMax = 1.0f;
    ps->startSizeMin = ps->startSizeMax = 0.6f;
    ps->spreadAngle = 60.0f;
    ps->startColorA = ps->startColorB = Color(1.0f, 0.85f, 0.3f, 1.0f);
    ps->colorOverLifeEnd = Color(1, 1, 1, 1);

    engine::GameObject* tag = engine::GameObject::Create("Slot label");
    tag->transform().SetPosition({0.0f, 2.5f, 0.0f});
    auto* label = tag->AddComponent<engine::WorldLabel>();
    label->text = "X 1.5 金币";
    label->size = 0.8f;
    label->color = Color(1.0f, 0.2f, 0.6f);
    Step(6);
    engine::RgbaImage image = Capture("shadow_particles_label.png");
    const auto& stats = window->renderer().stats();
    EXPECT_EQ(stats.shadowBlobs, 1);
    EXPECT_EQ(stats.particles, 40);
    EXPECT_EQ(stats.labels, 1);

    // Under the racer the ground is darker than beside it.
    Color under = PixelAt(image, *cam, {-2.0f, 0.0f, -0.55f});
    Color beside = PixelAt(image, *cam, {-0.4f, 0.0f, -0.55f});
    EXPECT_LT(under.r, beside.r - 0.1f);

    // Label pixels: somewhere inside its box the label's pink shows.
    auto count = [&](auto&& match, Vector3 centre, int half) {
        Vector3 s = cam->WorldToScreenPoint(centre);
        int n = 0;
        for (int y = static_cast<int>(s.y) - half; y <= static_cast<int>(s.y) + half; ++y)
            for (int x = static_cast<int>(s.x) - 3 * half; x <= static_cast<int>(s.x) + 3 * half; ++x)
                if (match(image.AtScreen(x, y))) ++n;
        return n;
    };
    EXPECT_GT(count([](const Color& c) { return c.r > 0.8f && c.g < 0.4f && c.b > 0.4f; }, {0.0f, 2.5f, 0.0f}, 30), 100);
    // Dust: warm yellow around the emitter, a tenth of a second after the burst.
    EXPECT_GT(count([](const Color& c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.5f; }, {2.0f, 0.55f, 0.0f}, 20), 200);
}

TEST_F(RenderedScene, ScreenshotRunStopsAtItsMomentAndWritesAPng) {
    BuildBoxAndBall();
    engine::ScreenshotPlan plan;
    plan.path = rendertest::OutputDir() + "/screenshot_at_half_second.png";
    plan.atSeconds = 0.5;
    std::string error;
    ASSERT_TRUE(engine::RunToScreenshot(engine, window->renderer(), plan, &error)) << error;
    EXPECT_NEAR(engine.time().time, 0.5, 1.0 / 60.0 + 1e-6);
    EXPECT_GE(engine.time().time, 0.5 - 1e-6);
    // Only the last frame is drawn; the others are gathered and counted.
    EXPECT_EQ(window->renderer().stats().frames, engine.time().frameCount);
    engine::RgbaImage back;
    ASSERT_TRUE(engine::ReadPng(plan.path, back, &error)) << error;
    EXPECT_EQ(back.width, kWidth);
    EXPECT_EQ(back.height, kHeight);
    EXPECT_GT(rendertest::DistinctColors(back), 200);
}

}  // namespace

namespace {

// The same shaders under a GLES 3.0 context (what a phone or a browser gives): only the version line differs.
class GlesScene : public rendertest::RenderedFixture {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowSettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.hidden = true;
        s.resizable = false;
        s.vsync = false;
        s.aspect = 0.0f;
        s.gles = true;
        std::string error;
        window = engine::GameWindow::Open(s, &error);
        ASSERT_TRUE(window) << error;
        window->Attach(engine);
    }
};

TEST_F(GlesScene, EveryShaderVariantBuildsAndDrawsTheSameColours) {
    ASSERT_TRUE(window->gles()) << window->renderer().DeviceInfo();
    auto& s = engine::RenderSettings::Get();
    s.fog = true;
    s.fogStartDistance = 5.0f;
    s.fogEndDistance = 40.0f;
    engine::Camera* cam = MakeCamera({0.0f, 3.0f, -8.0f}, {0.0f, 0.5f, 0.0f});
    cam->backgroundColor = s.fogColor;
    const Color ground(0.5f, 0.6f, 0.4f);
    Place(engine::CreatePlane(60.0f, 60.0f), Mat(ground), {0.0f, 0.0f, 0.0f}, "Ground");
    // One of each look: textured, gradient, animated, transparent, additive, plus shadow, particles, label, UI.
    auto textured = Mat(Color::White(), engine::ShaderKind::Lit, "Textured");
    textured->mainTexture = std::make_shared<engine::Texture2D>(4, 4, "white");
    Place(engine::CreateBox(), textured, {-2.0f, 0.5f, 0.0f})->castBlobShadow = true;
    auto gradient = Mat(Color::White(), engine::ShaderKind::TransparentUnlit, "Gradient");
    gradient->SetColor(engine::MaterialProperty::FromColor, Color(1, 0, 0, 0.5f));
    gradient->SetColor(engine::MaterialProperty::ToColor, Color(0, 0, 1, 0.5f));
    Place(engine::CreatePlane(2.0f, 2.0f), gradient, {0.0f, 0.01f, 2.0f});
    auto bob = Mat(Color(0.9f, 0.8f, 0.7f), engine::ShaderKind::Lit, "Bob");
    bob->SetFloat(engine::MaterialProperty::AnimLen, 1.0f);
    Place(engine::CreateSphere(0.5f), bob, {2.0f, 0.5f, 0.0f});
    Place(engine::CreateBox(Vector3(0.5f)), Mat(Color(0.2f, 0.4f, 1.0f, 0.6f), engine::ShaderKind::Additive), {0.0f, 1.5f, 0.0f});
    auto* sparks = engine::GameObject::Create("sparks")->AddComponent<engine::ParticleSystem>();
    sparks->bursts = {{0.0f, 10}};
    engine::GameObject* labelObject = engine::GameObject::Create("label");
    labelObject->transform().SetPosition({0.0f, 1.0f, 1.0f});
    auto* label = labelObject->AddComponent<engine::WorldLabel>();
    label->text = "X 3";
    engine::RenderWorld::Get().AddOverlay(0, [](engine::QuadBatch& b) {
        b.AddRect(engine::Rect{10, 10, 50, 50}, Color(1, 1, 1));
        b.AddText({"金币", {10, 120}, 32.0f});
    });
    Step(3);
    engine::RgbaImage image = Capture("gles_scene.png");
    const auto& stats = window->renderer().stats();
    EXPECT_GE(stats.drawCalls, 8);
    Color near = PixelAt(image, *cam, {0.0f, 0.0f, -4.0f});
    EXPECT_TRUE(Near(near, Fogged(s, LitColor(s, ground, {0, 1, 0}), engine::Distance(cam->transform().position(), {0.0f, 0.0f, -4.0f})), 0.03f));
    EXPECT_TRUE(Near(image.AtScreen(30, 30), Color(1, 1, 1), 0.01f));
}

}  // namespace
