#include "platform/render/GlyphAtlas.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app/Log.h"
#include "platform/ui/Font.h"

namespace engine {

namespace {
constexpr int kPadding = 1;  // keeps bilinear filtering from bleeding a neighbour in
constexpr int kWhiteBlock = 4;
}  // namespace

GlyphAtlas& GlyphAtlas::Shared() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas(int size) : m_texture(std::make_shared<Texture2D>(size, size, "GlyphAtlas")) { Reset(); }

void GlyphAtlas::Reset() {
    std::fill(m_texture->pixels.begin(), m_texture->pixels.end(), 0);
    // White so the glyphs' edges stay white under filtering; only alpha carries coverage.
    for (size_t i = 0; i < m_texture->pixels.size(); i += 4) m_texture->pixels[i] = m_texture->pixels[i + 1] = m_texture->pixels[i + 2] = 255;
    m_glyphs.clear();
    const int size = m_texture->width;
    for (int y = 0; y < kWhiteBlock; ++y)
        for (int x = 0; x < kWhiteBlock; ++x) m_texture->pixels[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 + 3] = 255;
    // The first shelf starts beside the white block.
    m_shelfX = kWhiteBlock + kPadding;
    m_shelfY = 0;
    m_shelfHeight = kWhiteBlock + kPadding;
    m_overflowed = false;
    m_texture->MarkChanged();
}

void GlyphAtlas::BeginFrame() {
    if (m_overflowed) {
        Log::Warning("glyph atlas ran full; starting it over");
        Reset();
    }
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    const int size = m_texture->width;
    if (w + kPadding > size || h + kPadding > size) return false;
    if (m_shelfX + w + kPadding > size) {
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + h + kPadding > size) return false;
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += w + kPadding;
    m_shelfHeight = std::max(m_shelfHeight, h + kPadding);
    return true;
}

const Glyph& GlyphAtlas::Get(FontStyle style, int pixelSize, char32_t cp) {
    pixelSize = std::max(1, pixelSize);
    auto key = std::make_tuple(static_cast<int>(style), pixelSize, cp);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;

    FontLibrary& fonts = FontLibrary::Instance();
    Glyph g;
    g.advance = fonts.Advance(style, pixelSize, cp);
    std::string utf8;
    AppendUtf8(utf8, cp);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (cp != ' ' && cp != '\n' && fonts.RenderText(utf8, style, pixelSize, rgba, w, h) && w > 0 && h > 0) {
        bool any = false;
        for (size_t i = 3; i < rgba.size() && !any; i += 4) any = rgba[i] != 0;
        int x = 0, y = 0;
        if (any && Place(w, h, x, y)) {
            const int size = m_texture->width;
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    m_texture->pixels[(static_cast<size_t>(y + row) * static_cast<size_t>(size) + static_cast<size_t>(x + col)) * 4 + 3] =
                        rgba[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 4 + 3];
            g.x = x;
            g.y = y;
            g.width = w;
            g.height = h;
            g.visible = true;
            m_texture->MarkChanged();
        } else if (any) {
            // Not cached: once the atlas starts over the letter gets its place.
            m_overflowed = true;
            static Glyph missing;
            missing = g;
            return missing;
        }
    }
    return m_glyphs.emplace(key, g).first->second;
}

Vector2 GlyphAtlas::WhiteTexCoord() const {
    float c = static_cast<float>(kWhiteBlock) * 0.5f / static_cast<float>(m_texture->width);
    return Vector2(c, c);
}

float GlyphAtlas::LineHeight(FontStyle style, int pixelSize) { return FontLibrary::Instance().LineHeight(style, pixelSize); }
float GlyphAtlas::Ascent(FontStyle style, int pixelSize) { return FontLibrary::Instance().Ascent(style, pixelSize); }
float GlyphAtlas::MeasureWidth(std::string_view utf8, FontStyle style, int pixelSize) {
    return FontLibrary::Instance().MeasureWidth(utf8, style, pixelSize);
}

}  // namespace engine
