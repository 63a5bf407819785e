// The 2D layer drawn over the 3D scene: coloured and textured quads and text in screen pixels (origin at the
// bottom left, like the UI's world space), in the order they are added. Consecutive quads that share a
// picture become one draw call; clip rectangles (masks) and opacity (canvas groups) ride on each vertex, so
// changing them costs nothing.
//
// A UI drawer typically does, for each item in drawing order:
//     if (item.clipped) batch.PushClip(item.clip);
//     batch.AddRect(item.localToWorld, item.rect, item.color, TextureView{sprite, ...});
//     batch.AddText({line.text, topLeft, fontSize, style, item.color, item.localToWorld});
//     if (item.clipped) batch.PopClip();
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"

namespace engine {

class GlyphAtlas;

struct OverlayVertex {
    Vector2 position{0.0f};  // screen pixels, origin bottom left
    Vector2 texCoord{0.0f};  // into the picture, (0, 0) its top-left pixel
    Color color;             // straight alpha, opacity already applied
    Vector4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // min x, min y, max x, max y in screen pixels
};

struct OverlayBatch {
    TextureView texture;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;  // triangles, three vertices each
};

// One line of text. `topLeft` is the top-left of the line box in the space `localToScreen` maps from
// (identity: screen pixels); `fontSize` is in the same units. Letters are rasterised at the size they
// cover on screen, so a scaled canvas stays crisp, unless `rasterSize` names another pixel size: then they
// are rasterised at that size and drawn scaled to the size they cover (texts whose size animates).
struct TextRun {
    std::string_view text;
    Vector2 topLeft{0.0f};
    float fontSize = 40.0f;
    FontStyle style = FontStyle::Regular;
    Color color = Color::White();
    Matrix4 localToScreen{1.0f};
    int rasterSize = 0;
};

class QuadBatch {
public:
    void Begin(int screenWidth, int screenHeight);
    int screenWidth() const { return m_width; }
    int screenHeight() const { return m_height; }

    // Clip rectangle in screen pixels for what follows; nested clips intersect.
    void PushClip(const Rect& clip);
    void PopClip();
    // Opacity for what follows; nested opacities multiply.
    void PushOpacity(float opacity);
    void PopOpacity();

    // Corners in screen pixels: lower left, upper left, upper right, lower right (as RectTransform gives
    // them). `uv` is the part of the picture, in 0..1 with v = 0 at the picture's bottom.
    void AddQuad(const std::array<Vector2, 4>& corners, const Color& color, const TextureView& texture = {},
                 const Rect& uv = {0.0f, 0.0f, 1.0f, 1.0f});
    // A rectangle in a local space (a UI rectangle with its local-to-screen matrix).
    void AddRect(const Matrix4& localToScreen, const Rect& rect, const Color& color, const TextureView& texture = {},
                 const Rect& uv = {0.0f, 0.0f, 1.0f, 1.0f});
    void AddRect(const Rect& screenRect, const Color& color, const TextureView& texture = {},
                 const Rect& uv = {0.0f, 0.0f, 1.0f, 1.0f});
    // Any shape as triangles (radial fills): positions in screen pixels, uvs as for AddQuad, three per triangle.
    void AddTriangles(std::span<const Vector2> positions, std::span<const Vector2> uvs, const Color& color,
                      const TextureView& texture = {});
    // Returns the line's advance width in the run's units.
    float AddText(const TextRun& run);
    void SetAtlas(GlyphAtlas* atlas) { m_atlas = atlas; }

    // Gives every batch of the same picture this (newer) version.
    void RefreshTexture(const TextureView& texture);

    const std::vector<OverlayVertex>& vertices() const { return m_vertices; }
    const std::vector<OverlayBatch>& batches() const { return m_batches; }
    int quadCount() const { return static_cast<int>(m_vertices.size() / 6); }
    bool empty() const { return m_vertices.empty(); }

private:
    void Emit(const OverlayVertex* v, size_t count, const TextureView& texture);
    Vector4 CurrentClip() const;
    GlyphAtlas& Atlas() const;

    int m_width = 0, m_height = 0;
    std::vector<OverlayVertex> m_vertices;
    std::vector<OverlayBatch> m_batches;
    std::vector<Vector4> m_clips;
    std::vector<float> m_opacity;
    GlyphAtlas* m_atlas = nullptr;
};

}  // namespace engine
