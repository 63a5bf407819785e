/*
 * Gathers a frame's 2D overlay into one flat vertex list and a list of batches, each a texture
 * with a range of those vertices. Begin empties the lists and both stacks; after that quads,
 * rectangles, triangles and text end in Emit, which stamps the current clip and opacity on the
 * vertices and extends the last batch or opens a new one. The stacks hold values already combined
 * with what encloses them, so reading the top is enough, and a push needs its pop before unrelated
 * items follow. Shapes without a texture use a white spot of the glyph atlas.
 */
#include "platform/render/QuadBatch.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GlyphAtlas.h"
#include "platform/ui/Font.h"

namespace engine {

void QuadBatch::Begin(int screenWidth, int screenHeight) {
    m_width = screenWidth;
    m_height = screenHeight;
    m_vertices.clear();
    m_batches.clear();
    m_clips.clear();
    m_opacity.clear();
}

void QuadBatch::PushClip(const Rect& clip) {
    Vector4 c(clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
    if (!m_clips.empty()) {
        // Only the overlap with the enclosing clip is kept: x from 50 to 150 inside 0 to 100
        // becomes 50 to 100. Clips that do not meet leave a minimum above the maximum, which Emit
        // takes as nothing to draw.
        const Vector4& outer = m_clips.back();
        c = Vector4(std::max(c.x, outer.x), std::max(c.y, outer.y), std::min(c.z, outer.z), std::min(c.w, outer.w));
    }
    m_clips.push_back(c);
}

void QuadBatch::PopClip() {
    if (!m_clips.empty()) m_clips.pop_back();
}

void QuadBatch::PushOpacity(float opacity) {
    // The stack stores products, so 0.5 inside 0.5 is kept as 0.25 and a pop brings back the outer
    // value without any division.
    float outer = m_opacity.empty() ? 1.0f : m_opacity.back();
    m_opacity.push_back(outer * Mathf::Clamp01(opacity));
}

void QuadBatch::PopOpacity() {
    if (!m_opacity.empty()) m_opacity.pop_back();
}

void QuadBatch::RefreshTexture(const TextureView& texture) {
    for (OverlayBatch& b : m_batches)
        if (b.texture.key() == texture.key()) b.texture = texture;
}

// With no clip pushed, the huge default rectangle of OverlayVertex stands for "unclipped".
Vector4 QuadBatch::CurrentClip() const { return m_clips.empty() ? OverlayVertex{}.clip : m_clips.back(); }

void QuadBatch::Emit(const OverlayVertex* v, size_t count, const TextureView& texture) {
    const float opacity = m_opacity.empty() ? 1.0f : m_opacity.back();
    // Returning before a batch is opened keeps invisible items from splitting a run of quads that
    // share a texture.
    if (opacity <= 0.0f) return;
    const Vector4 clip = CurrentClip();
    // Fully clipped away: nothing to draw (an empty clip has min above max).
    if (clip.x >= clip.z || clip.y >= clip.w) return;
    const TextureView& tex = texture;
    // The same picture continues the batch even if its version moved on (the atlas gains letters mid-frame):
    // backends upload the newest version once.
    if (m_batches.empty() || m_batches.back().texture.key() != tex.key()) {
        OverlayBatch b;
        b.texture = tex;
        b.firstVertex = static_cast<uint32_t>(m_vertices.size());
        m_batches.push_back(b);
    }
    for (size_t i = 0; i < count; ++i) {
        OverlayVertex out = v[i];
        // Colours are straight alpha, so opacity scales alpha alone and leaves red, green and blue
        // as given.
        out.color.a *= opacity;
        out.clip = clip;
        m_vertices.push_back(out);
    }
    m_batches.back().vertexCount += static_cast<uint32_t>(count);
}

GlyphAtlas& QuadBatch::Atlas() const { return m_atlas ? *m_atlas : GlyphAtlas::Shared(); }

void QuadBatch::AddQuad(const std::array<Vector2, 4>& corners, const Color& color, const TextureView& texture,
                        const Rect& uv) {
    if (color.a <= 0.0f) return;
    if (!texture.valid()) {
        // Plain colour comes from the atlas' white corner, so fills and letters share draw calls.
        GlyphAtlas& atlas = Atlas();
        const Vector2 w = atlas.WhiteTexCoord();
        OverlayVertex q[4];
        for (int i = 0; i < 4; ++i) q[i] = {corners[static_cast<size_t>(i)], w, color, {}};
        // Two triangles split along the diagonal from corner 0 to corner 2. Six vertices per quad
        // is also what quadCount() divides by.
        const OverlayVertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        Emit(tri, 6, atlas.texture());
        return;
    }
    // Pictures are stored top row first: v = 0 (the bottom) is texture row height - 1.
    const float u0 = uv.x, u1 = uv.x + uv.width;
    // The full picture (y 0, height 1) gives t0 = 1 and t1 = 0, so the lower corners read the
    // bottom row.
    const float t0 = 1.0f - uv.y, t1 = 1.0f - (uv.y + uv.height);
    OverlayVertex q[4];
    q[0] = {corners[0], {u0, t0}, color, {}};
    q[1] = {corners[1], {u0, t1}, color, {}};
    q[2] = {corners[2], {u1, t1}, color, {}};
    q[3] = {corners[3], {u1, t0}, color, {}};
    const OverlayVertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    Emit(tri, 6, texture);
}

void QuadBatch::AddRect(const Matrix4& m, const Rect& r, const Color& color, const TextureView& texture, const Rect& uv) {
    auto at = [&](float x, float y) { return Vector2(m * Vector4(x, y, 0.0f, 1.0f)); };
    AddQuad({at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)}, color,
            texture, uv);
}

void QuadBatch::AddRect(const Rect& r, const Color& color, const TextureView& texture, const Rect& uv) {
    AddRect(Matrix4(1.0f), r, color, texture, uv);
}

void QuadBatch::AddTriangles(std::span<const Vector2> positions, std::span<const Vector2> uvs, const Color& color,
                             const TextureView& texture) {
    if (color.a <= 0.0f) return;
    // Positions that do not fill a last triangle are dropped: 7 positions give 6 vertices.
    const size_t n = positions.size() - positions.size() % 3;
    std::vector<OverlayVertex> v(n);
    const bool plain = !texture.valid();
    const Vector2 white = plain ? Atlas().WhiteTexCoord() : Vector2(0.0f);
    for (size_t i = 0; i < n; ++i) {
        Vector2 uv = i < uvs.size() ? uvs[i] : Vector2(0.0f);
        v[i] = {positions[i], plain ? white : Vector2(uv.x, 1.0f - uv.y), color, {}};
    }
    Emit(v.data(), v.size(), plain ? Atlas().texture() : texture);
}

float QuadBatch::AddText(const TextRun& run) {
    if (run.text.empty() || run.fontSize <= 0.0f) return 0.0f;
    GlyphAtlas& atlas = Atlas();
    // Rasterise at the size the letters cover on screen (the run's units times the matrix's scale) unless
    // the run names its raster size; either way the quads cover the run's size.
    float scale = glm::length(Vector3(run.localToScreen[1]));
    // Column 1 of the matrix is where the local y axis lands, so its length is the vertical scale.
    // At practically zero the letters have no height to rasterise.
    if (scale <= 1e-6f) return 0.0f;
    const int pixelSize =
        run.rasterSize > 0 ? run.rasterSize : std::max(1, static_cast<int>(std::lround(run.fontSize * scale)));
    // Font size 40 under a scale of 2 is rasterised at 80 pixels, giving 0.5 units per pixel; the
    // matrix then doubles that back to one screen pixel.
    const float unitsPerPixel = run.fontSize / static_cast<float>(pixelSize);
    // Texture and size are read before the loop, though Get may add letters. RefreshTexture later
    // swaps in the final picture, and FrameBuilder::Build repeats a frame in which the atlas
    // changed size.
    const TextureView tex = atlas.texture();
    const float atlasSize = static_cast<float>(atlas.size());
    float pen = 0.0f;
    for (char32_t cp : DecodeUtf8(run.text)) {
        const Glyph& g = atlas.Get(run.style, pixelSize, cp);
        if (g.visible) {
            // The glyph's picture hangs down from the line's top edge; local y grows upwards.
            float x0 = run.topLeft.x + (pen + static_cast<float>(g.left)) * unitsPerPixel;
            float x1 = x0 + static_cast<float>(g.width) * unitsPerPixel;
            float y1 = run.topLeft.y - static_cast<float>(g.top) * unitsPerPixel;
            float y0 = y1 - static_cast<float>(g.height) * unitsPerPixel;
            auto at = [&](float x, float y) { return Vector2(run.localToScreen * Vector4(x, y, 0.0f, 1.0f)); };
            const float s0 = static_cast<float>(g.x) / atlasSize, s1 = static_cast<float>(g.x + g.width) / atlasSize;
            const float t0 = static_cast<float>(g.y) / atlasSize, t1 = static_cast<float>(g.y + g.height) / atlasSize;
            // Atlas rows run downwards, so the lower corners take t1, the larger row coordinate.
            OverlayVertex q[4] = {{at(x0, y0), {s0, t1}, run.color, {}},
                                  {at(x0, y1), {s0, t0}, run.color, {}},
                                  {at(x1, y1), {s1, t0}, run.color, {}},
                                  {at(x1, y0), {s1, t1}, run.color, {}}};
            const OverlayVertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            Emit(tri, 6, tex);
        }
        // The pen moves for invisible glyphs too, which is how blanks take up room.
        pen += g.advance;
    }
    return pen * unitsPerPixel;
}

}  // namespace engine
