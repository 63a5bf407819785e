// Drawing into RGBA8 pixel buffers with smooth edges: the shapes the game's generated pictures are made of.
// Pixel coordinates run right and down from the top-left corner; a pixel's centre is at (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/ui/Sprite.h"

namespace engine {

class PixelCanvas {
public:
    PixelCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    Color At(int x, int y) const;

    void Clear(const Color& c);
    // Shapes are blended over what is there. Gradients run from the shape's top to its bottom.
    void FillRoundedRect(const Rect& r, float radius, const Color& c);
    void FillRoundedRectGradient(const Rect& r, float radius, const Color& top, const Color& bottom);
    void StrokeRoundedRect(const Rect& r, float radius, float thickness, const Color& c);
    void FillCircle(Vector2 centre, float radius, const Color& c);
    void FillCircleGradient(Vector2 centre, float radius, const Color& top, const Color& bottom);
    void StrokeCircle(Vector2 centre, float radius, float thickness, const Color& c);
    // Opaque in the centre fading to clear at the radius.
    void FillRadialGlow(Vector2 centre, float radius, const Color& c);
    void FillPolygon(const std::vector<Vector2>& points, const Color& c);
    void DrawLine(Vector2 a, Vector2 b, float thickness, const Color& c);
    // A coverage image (its alpha) tinted with `c`, its top-left corner at (x, y).
    void DrawCoverage(const std::vector<uint8_t>& rgba, int w, int h, int x, int y, const Color& c);
    // An icon-font glyph scaled to fit a box of `size` pixels centred on `centre`. False without the font.
    bool DrawIcon(char32_t codepoint, Vector2 centre, float size, const Color& c);

    // For a picture symmetric about its vertical centre line (mirrorX) and/or its horizontal one (mirrorY):
    // `draw` shades only the left half and/or the top half, which is then mirrored over the rest. The same
    // pixels as drawing it whole (a pixel's shade depends only on its distance from those lines) for half or
    // a quarter of the work. What was on the canvas beyond those halves is replaced.
    void DrawSymmetric(bool mirrorX, bool mirrorY, const std::function<void(PixelCanvas&)>& draw);

    SpritePtr ToSprite(std::string name, Vector4 border = Vector4(0.0f)) const;

private:
    void Blend(int x, int y, const Color& c, float coverage);
    // Runs `shade(px, py)` -> (colour, coverage) over the pixels of a box.
    template <class F>
    void Shade(float x0, float y0, float x1, float y1, F&& shade);

    int m_width;
    int m_height;
    // Shading stops short of these (exclusive) while a symmetric picture draws its first part.
    int m_clipX = 0, m_clipY = 0;
    std::vector<uint8_t> m_pixels;
};

// Signed distance from p to a rounded rectangle (negative inside).
float RoundedRectDistance(Vector2 p, const Rect& r, float radius);

}  // namespace engine
