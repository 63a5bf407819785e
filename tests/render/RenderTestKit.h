// Shared by the rendered tests: an engine with a hidden offscreen window and the OpenGL renderer, small scene
// builders, the colour a lit surface should come out as, and a folder for the pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/GameObject.h"
#include "platform/window/GameWindow.h"
#include "testkit/EngineFixture.h"

namespace rendertest {

// The folder is created on each call, which does nothing when it is already there. Later runs
// write over pictures of the same name.
inline std::string OutputDir() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "gallop_render";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Gives each test its own window and renderer on top of the engine fixture. A derived fixture
// calls this SetUp first, since its scene needs the attached window to be drawn.
class RenderedFixture : public testkit::EngineFixture {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    // The picture's size; a fixture may set another before its set-up runs.
    int windowWidth = kWidth;
    int windowHeight = kHeight;

    void SetUp() override {
        // An explicit driver (x11 under Xvfb) is kept; otherwise no display is needed at all.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowSettings s;
        s.width = windowWidth;
        s.height = windowHeight;
        // The window is never shown, cannot be resized and does not wait for the display, so
        // picture sizes stay as asked for and frames run as fast as they can be drawn.
        s.hidden = true;
        s.resizable = false;
        s.vsync = false;
        s.aspect = 0.0f;
        std::string error;
        window = engine::GameWindow::Open(s, &error);
        ASSERT_TRUE(window) << error;
        // Attached only once the window has opened; on failure the assertion above has already
        // left with the reason in its message.
        window->Attach(engine);
    }
    void TearDown() override {
        // Scene objects go before the GL context that drew them.
        engine.world().FreeAll();
        window.reset();
    }

    // Shapes nearer than 0.3 or farther than 500 units are clipped, so keep test scenes within
    // that range of the camera.
    engine::Camera* MakeCamera(const engine::Vector3& position, const engine::Vector3& target, float fov = 60.0f) {
        engine::GameObject* go = engine::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform().SetPosition(position);
        // LookAt works from the current position, so the position has to be set first.
        go->transform().LookAt(target);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->fieldOfView = fov;
        cam->nearClipPlane = 0.3f;
        cam->farClipPlane = 500.0f;
        return cam;
    }

    // Makes a new material on each call, so changing one shape's colour does not affect another
    // shape built from a separate call.
    static engine::MaterialPtr Mat(const engine::Color& c, engine::ShaderKind kind = engine::ShaderKind::Lit,
                                   const char* name = "Material") {
        auto m = std::make_shared<engine::Material>(name, kind);
        m->SetColor(c);
        return m;
    }

    // The shape is a scene root without rotation, and `position` is the origin of its mesh. It has
    // a renderer and no collider, so it is there to be seen, not to be hit.
    engine::MeshRenderer* Place(engine::MeshPtr mesh, engine::MaterialPtr material, const engine::Vector3& position,
                                const char* name = "Shape") {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform().SetPosition(position);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = std::move(mesh);
        r->SetSharedMaterial(std::move(material));
        return r;
    }

    // Reads what the renderer drew last, so step the engine after changing the scene and before
    // calling this. Failures to read or write are recorded without ending the test, and the path
    // is printed so that the picture can be found.
    engine::RgbaImage Capture(const std::string& file) {
        engine::RgbaImage image;
        EXPECT_TRUE(window->renderer().ReadPixels(image));
        std::string path = OutputDir() + "/" + file;
        std::string error;
        EXPECT_TRUE(engine::WritePng(path, image, &error)) << error;
        std::printf("[ picture  ] %s\n", path.c_str());
        return image;
    }

    std::unique_ptr<engine::GameWindow> window;
};

// What the lit shader makes of an opaque colour facing `normal`, before fog.
inline engine::Color LitColor(const engine::RenderSettings& s, const engine::Color& base, const engine::Vector3& normal) {
    engine::Vector3 n = engine::Normalized(normal);
    // The sun's direction is the way its light travels, so it is negated to point from the surface
    // to the sun. Surfaces facing away get a diffuse share of 0 instead of a negative one.
    engine::Vector3 toLight = -engine::Normalized(s.sun.direction);
    float diffuse = std::max(0.0f, glm::dot(n, toLight));
    // Blends the ambient light by how far the surface faces up: 1 for a floor, 0.5 for a wall, 0
    // for a ceiling. With a sky of 0.6 and a ground of 0.2, a wall gets 0.4.
    float k = n.y * 0.5f + 0.5f;
    auto channel = [&](float b, float sky, float ground, float light) {
        float ambient = (ground + (sky - ground) * k) * s.ambientIntensity;
        // Capped at 1 because a bright sun plus ambient light can exceed what a pixel holds.
        return std::min(1.0f, b * (ambient + light * s.sun.intensity * diffuse));
    };
    return {channel(base.r, s.ambientSkyColor.r, s.ambientGroundColor.r, s.sun.color.r),
            channel(base.g, s.ambientSkyColor.g, s.ambientGroundColor.g, s.sun.color.g),
            channel(base.b, s.ambientSkyColor.b, s.ambientGroundColor.b, s.sun.color.b), 1.0f};
}

// A factor of 1 keeps the colour and 0 gives pure fog. With fog at 0.6, a channel of 1.0 and a
// factor of 0.25, the result is 0.6 + 0.4 * 0.25 = 0.7.
inline engine::Color Fogged(const engine::RenderSettings& s, const engine::Color& c, float distance) {
    float f = s.FogFactor(distance);
    return {s.fogColor.r + (c.r - s.fogColor.r) * f, s.fogColor.g + (c.g - s.fogColor.g) * f,
            s.fogColor.b + (c.b - s.fogColor.b) * f, 1.0f};
}

// The largest single channel difference, not a sum, so a tolerance applies to each channel alone.
// (0.5, 0.5, 0.5) against (0.6, 0.5, 0.3) gives 0.2. Alpha is ignored.
inline float ColorDistance(const engine::Color& a, const engine::Color& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// Meant for EXPECT_TRUE, which then prints both colours and the distance. A distance equal to the
// tolerance still passes.
inline ::testing::AssertionResult Near(const engine::Color& actual, const engine::Color& expected, float tolerance) {
    float d = ColorDistance(actual, expected);
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << "), off by " << d;
}

// The pixel under a world point, as the camera maps it.
inline engine::Color PixelAt(const engine::RgbaImage& image, const engine::Camera& cam, const engine::Vector3& world) {
    // The casts drop the fraction, so 120.9 reads pixel 120. The result is whatever was drawn
    // there, which may be something in front of the point asked about.
    engine::Vector3 s = cam.WorldToScreenPoint(world);
    return image.AtScreen(static_cast<int>(s.x), static_cast<int>(s.y));
}

// Packs red, green and blue into one 24-bit number, so pixels that differ only in alpha count as
// one colour: (1, 2, 3) becomes 0x010203. An empty picture gives 0.
inline int DistinctColors(const engine::RgbaImage& image) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        seen.insert(static_cast<uint32_t>(image.pixels[i]) << 16 | static_cast<uint32_t>(image.pixels[i + 1]) << 8 |
                    image.pixels[i + 2]);
    return static_cast<int>(seen.size());
}

// Tells how much of a picture is not the plain colour `c`, such as the background. A pixel exactly
// at the tolerance counts as alike, and a picture without pixels gives 0 instead of dividing by
// zero.
inline double ShareOfPixelsUnlike(const engine::RgbaImage& image, const engine::Color& c, float tolerance) {
    size_t differ = 0, total = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (ColorDistance(image.At(x, y), c) > tolerance) ++differ;
    return total ? static_cast<double>(differ) / static_cast<double>(total) : 0.0;
}

// Share of pixels where two pictures of one size differ by more than `tolerance`; 1 when the sizes differ.
inline double ShareOfPixelsUnlike(const engine::RgbaImage& image, const engine::RgbaImage& other, float tolerance) {
    // Both pictures are read with the first one's coordinates, so the sizes must match before the
    // loops start.
    if (image.width != other.width || image.height != other.height) return 1.0;
    size_t differ = 0, total = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (ColorDistance(image.At(x, y), other.At(x, y)) > tolerance) ++differ;
    return total ? static_cast<double>(differ) / static_cast<double>(total) : 0.0;
}

}  // namespace rendertest
