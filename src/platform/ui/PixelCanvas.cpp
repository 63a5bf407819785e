/*
 * Software rasteriser for small RGBA8 pictures with antialiased edges. Most shapes are described
 * by a signed distance to their outline, which Coverage turns into a pixel's share of the colour;
 * the glow and the icons work out that share directly. Shade walks the pixels around a shape, asks
 * it for colour and coverage, and passes the result to Blend, which composites it over what is
 * there. Later shapes therefore cover earlier ones, and the order of calls matters. DrawSymmetric
 * narrows the area Shade may touch and then copies the result across.
 */
#include "platform/ui/PixelCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Font.h"

namespace engine {

namespace {
// Turns a distance in pixels into an edge one pixel wide: -0.5 or less gives 1, the outline itself
// 0.5, and 0.5 or more gives 0.
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }
// Rounds instead of truncating, so a byte divided by 255 and converted back keeps its value.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

float RoundedRectDistance(Vector2 p, const Rect& r, float radius) {
    // A radius above half the shorter side would turn the inner box below inside out; limited to
    // that half, it gives a pill or a circle.
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
    Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    Vector2 half(r.width * 0.5f - radius, r.height * 0.5f - radius);
    // Folds the plane into one quadrant and measures from the box left after taking the radius off
    // each side. For a 96 x 96 rectangle with radius 30 that box reaches 18 from the centre, so
    // the pixel centre (0.5, 0.5) gives q = (29.5, 29.5), length 41.7, distance 11.7: outside the
    // rounded corner.
    Vector2 q = glm::abs(p - centre) - half;
    float outside = glm::length(glm::max(q, Vector2(0.0f)));
    // Non-zero only when both parts of q are negative, where the outside length is zero, so the
    // two terms never add up.
    float inside = std::min(std::max(q.x, q.y), 0.0f);
    return outside + inside - radius;
}

// Sizes below 1 become 1, and the zeroed buffer starts transparent. The clip and the buffer are
// computed from m_width and m_height, so those must stay declared before them.
PixelCanvas::PixelCanvas(int width, int height)
    : m_width(std::max(1, width)), m_height(std::max(1, height)), m_clipX(m_width), m_clipY(m_height),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0) {}

Color PixelCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Color::Clear();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
    return {m_pixels[i] / 255.0f, m_pixels[i + 1] / 255.0f, m_pixels[i + 2] / 255.0f, m_pixels[i + 3] / 255.0f};
}

void PixelCanvas::Clear(const Color& c) {
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        m_pixels[i] = ToByte(c.r);
        m_pixels[i + 1] = ToByte(c.g);
        m_pixels[i + 2] = ToByte(c.b);
        m_pixels[i + 3] = ToByte(c.a);
    }
}

// Source-over blending with straight (not premultiplied) alpha. The mixed colour is divided by the
// resulting alpha, so white at half coverage on a clear pixel stays white with alpha 0.5 instead
// of turning grey. Black at alpha 0.25 over opaque white gives 0.75, stored as 191.
void PixelCanvas::Blend(int x, int y, const Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    float a = c.a * coverage;
    if (a <= 0.0f) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
    float da = m_pixels[i + 3] / 255.0f;
    float outA = a + da * (1.0f - a);
    auto mix = [&](float src, uint8_t dst) {
        float d = dst / 255.0f;
        return outA > 0.0f ? (src * a + d * da * (1.0f - a)) / outA : 0.0f;
    };
    m_pixels[i] = ToByte(mix(c.r, m_pixels[i]));
    m_pixels[i + 1] = ToByte(mix(c.g, m_pixels[i + 1]));
    m_pixels[i + 2] = ToByte(mix(c.b, m_pixels[i + 2]));
    m_pixels[i + 3] = ToByte(outA);
}

// The callback gets the pixel's centre, sets the colour and returns the coverage. The box is
// widened by a pixel or so for the soft edge, then cut to the canvas or to the half being drawn.
// As the template's body is here, only code in this source file can use it.
template <class F>
void PixelCanvas::Shade(float x0, float y0, float x1, float y1, F&& shade) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(m_clipX - 1, static_cast<int>(std::ceil(x1)) + 1), iy1 = std::min(m_clipY - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            Color c;
            float cov = shade(Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), c);
            if (cov > 0.0f) Blend(x, y, c, cov);
        }
    }
}

void PixelCanvas::FillRoundedRect(const Rect& r, float radius, const Color& c) { FillRoundedRectGradient(r, radius, c, c); }

void PixelCanvas::FillRoundedRectGradient(const Rect& r, float radius, const Color& top, const Color& bottom) {
    Shade(r.x, r.y, r.x + r.width, r.y + r.height, [&](Vector2 p, Color& out) {
        out = Lerp(top, bottom, r.height > 0 ? (p.y - r.y) / r.height : 0.0f);
        return Coverage(RoundedRectDistance(p, r, radius));
    });
}

void PixelCanvas::StrokeRoundedRect(const Rect& r, float radius, float thickness, const Color& c) {
    Shade(r.x, r.y, r.x + r.width, r.y + r.height, [&](Vector2 p, Color& out) {
        out = c;
        float d = RoundedRectDistance(p, r, radius);
        // The band lies wholly inside the outline, and the smaller of the two coverages softens
        // both its edges. With thickness 6 it is solid from 0.5 to 5.5 pixels inside the outline,
        // and half covered at 0 and 6.
        return std::min(Coverage(d), Coverage(-d - thickness));
    });
}

void PixelCanvas::FillCircle(Vector2 centre, float radius, const Color& c) { FillCircleGradient(centre, radius, c, c); }

void PixelCanvas::FillCircleGradient(Vector2 centre, float radius, const Color& top, const Color& bottom) {
    Shade(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, [&](Vector2 p, Color& out) {
        out = Lerp(top, bottom, radius > 0 ? (p.y - (centre.y - radius)) / (2.0f * radius) : 0.0f);
        return Coverage(glm::length(p - centre) - radius);
    });
}

void PixelCanvas::StrokeCircle(Vector2 centre, float radius, float thickness, const Color& c) {
    Shade(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, [&](Vector2 p, Color& out) {
        out = c;
        float d = glm::length(p - centre) - radius;
        return std::min(Coverage(d), Coverage(-d - thickness));
    });
}

void PixelCanvas::FillRadialGlow(Vector2 centre, float radius, const Color& c) {
    Shade(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, [&](Vector2 p, Color& out) {
        out = c;
        // A zero radius counts as the rim, so it draws nothing and avoids the division. Squaring
        // the falloff below makes the light drop quickly: halfway out the coverage is 0.25.
        float t = radius > 0 ? glm::length(p - centre) / radius : 1.0f;
        float falloff = std::clamp(1.0f - t, 0.0f, 1.0f);
        return falloff * falloff;
    });
}

void PixelCanvas::FillPolygon(const std::vector<Vector2>& pts, const Color& c) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    Shade(x0, y0, x1, y1, [&](Vector2 p, Color& out) {
        out = c;
        bool inside = false;
        float best = 1e9f;
        // j trails i and starts at the last point, so the outline closes itself and the first
        // point need not be repeated.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            Vector2 a = pts[j], b = pts[i];
            // Even-odd test: each edge crossed to the right of the pixel flips the state, so
            // overlapping parts of a self-crossing outline become holes. The first condition also
            // rules out horizontal edges, which would divide by zero.
            if (((a.y > p.y) != (b.y > p.y)) && (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)) inside = !inside;
            Vector2 ab = b - a;
            // Nearest point on the edge, as a share of its length held between its ends. Two equal
            // points give a zero length, where 0 is used instead of dividing.
            float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
            best = std::min(best, glm::length(p - (a + ab * t)));
        }
        return Coverage(inside ? -best : best);
    });
}

void PixelCanvas::DrawLine(Vector2 a, Vector2 b, float thickness, const Color& c) {
    float h = thickness * 0.5f;
    Shade(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h,
          [&](Vector2 p, Color& out) {
              out = c;
              Vector2 ab = b - a;
              float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
              // The distance is taken to the segment, not to the endless line, so the ends are
              // round and reach half the thickness past a and b. Equal points draw a dot.
              return Coverage(glm::length(p - (a + ab * t)) - h);
          });
}

void PixelCanvas::DrawCoverage(const std::vector<uint8_t>& rgba, int w, int h, int x, int y, const Color& c) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Only alpha is read, so the image's own colours do not matter, but the buffer must
            // hold w x h x 4 bytes. Blend drops pixels off the canvas, while the clip set by
            // DrawSymmetric is not applied here.
            uint8_t a = rgba[(static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)) * 4 + 3];
            if (a) Blend(x + i, y + j, c, a / 255.0f);
        }
}

bool PixelCanvas::DrawIcon(char32_t codepoint, Vector2 centre, float size, const Color& c) {
    std::vector<uint8_t> glyph;
    int w = 0, h = 0;
    // Rendered large and reduced, so every icon fills its box whatever its shape.
    if (!FontLibrary::Instance().RenderIcon(codepoint, 128, glyph, w, h)) return false;
    // Starts as an empty box, so a glyph with no pixel above alpha 8 leaves bx1 below bx0 and is
    // reported as not drawn. The threshold keeps faint fringe pixels from widening the box.
    int bx0 = w, by0 = h, bx1 = -1, by1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (glyph[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] > 8) {
                bx0 = std::min(bx0, x);
                by0 = std::min(by0, y);
                bx1 = std::max(bx1, x);
                by1 = std::max(by1, y);
            }
    if (bx1 < bx0) return false;
    float gw = static_cast<float>(bx1 - bx0 + 1), gh = static_cast<float>(by1 - by0 + 1);
    // The longer side fills the box and the shape is kept: a 100 x 50 glyph at size 112 gets scale
    // 1.12 and is drawn 112 x 56.
    float scale = size / std::max(gw, gh);
    float ox = centre.x - gw * scale * 0.5f, oy = centre.y - gh * scale * 0.5f;
    // Box filter: each target pixel averages the glyph pixels it covers.
    Shade(ox, oy, ox + gw * scale, oy + gh * scale, [&](Vector2 p, Color& out) {
        out = c;
        // Maps the target pixel's square back into the glyph bitmap. At scale 0.5 it spans two
        // glyph pixels each way.
        float sx0 = (p.x - 0.5f - ox) / scale + static_cast<float>(bx0), sy0 = (p.y - 0.5f - oy) / scale + static_cast<float>(by0);
        float sx1 = sx0 + 1.0f / scale, sy1 = sy0 + 1.0f / scale;
        float sum = 0.0f, n = 0.0f;
        for (int y = static_cast<int>(std::floor(sy0)); y < static_cast<int>(std::ceil(sy1)); ++y)
            for (int x = static_cast<int>(std::floor(sx0)); x < static_cast<int>(std::ceil(sx1)); ++x) {
                n += 1.0f;
                // Skipped after being counted, so places outside the bitmap weigh as empty and the
                // icon's rim fades out.
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                sum += glyph[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] / 255.0f;
            }
        return n > 0 ? sum / n : 0.0f;
    });
    return true;
}

void PixelCanvas::DrawSymmetric(bool mirrorX, bool mirrorY, const std::function<void(PixelCanvas&)>& draw) {
    // The first half takes the middle column or row of an odd size, which mirrors onto itself.
    m_clipX = mirrorX ? (m_width + 1) / 2 : m_width;
    m_clipY = mirrorY ? (m_height + 1) / 2 : m_height;
    draw(*this);
    // The full area is restored so that later shapes are not cut to the half.
    m_clipX = m_width;
    m_clipY = m_height;
    const auto texel = [this](int x, int y) { return m_pixels.begin() + (static_cast<long>(y) * m_width + x) * 4; };
    // At width 128, columns 0 to 63 are copied to 127 down to 64; at width 5, columns 0 and 1 go
    // to 4 and 3, and column 2 stays.
    if (mirrorX)
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width / 2; ++x) std::copy_n(texel(x, y), 4, texel(m_width - 1 - x, y));
    // Whole rows are copied, and with both mirrors their right halves are already filled in by the
    // loop above.
    if (mirrorY)
        for (int y = 0; y < m_height / 2; ++y) std::copy_n(texel(0, y), static_cast<long>(m_width) * 4, texel(0, m_height - 1 - y));
}

// The sprite gets its own copy of the pixels, so the canvas can be drawn on afterwards without
// changing it.
SpritePtr PixelCanvas::ToSprite(std::string name, Vector4 border) const {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->width = m_width;
    s->height = m_height;
    s->pixels = m_pixels;
    s->border = border;
    return s;
}

}  // namespace engine
