// Font glyphs rasterised by SDL2_ttf (through the UI's font library, so drawing and measuring agree) and
// packed into one RGBA picture: white with coverage in alpha. UI texts and world labels draw their letters
// as quads cut from it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>

#include "platform/app/Application.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"

namespace engine {

struct Glyph {
    // Where the glyph's picture sits in the atlas, in pixels from the top-left corner.
    int x = 0, y = 0, width = 0, height = 0;
    // Pen advance to the next letter, in pixels.
    float advance = 0.0f;
    // False for blanks (spaces) and letters no font can draw: nothing to put on screen.
    bool visible = false;
};

class GlyphAtlas {
public:
    // The process-wide atlas every text shares.
    static GlyphAtlas& Shared();

    explicit GlyphAtlas(int size = 2048);

    // The glyph's picture is drawn with its top-left at the line's top-left plus the pen position.
    const Glyph& Get(FontStyle style, int pixelSize, char32_t codepoint);
    float LineHeight(FontStyle style, int pixelSize);
    float Ascent(FontStyle style, int pixelSize);
    float MeasureWidth(std::string_view utf8, FontStyle style, int pixelSize);

    // Call between frames: when the atlas ran full during the last frame it starts over empty, so every
    // glyph position handed out before is invalid. Letters that did not fit were left out of that frame.
    void BeginFrame();
    bool overflowed() const { return m_overflowed; }
    int glyphCount() const { return static_cast<int>(m_glyphs.size()); }

    TextureView texture() const { return TextureView::Of(m_texture); }
    // The middle of a small opaque white block kept free in a corner, for drawing plain colour with the
    // atlas bound.
    Vector2 WhiteTexCoord() const;
    int size() const { return m_texture->width; }

private:
    bool Place(int w, int h, int& x, int& y);
    void Reset();

    std::shared_ptr<Texture2D> m_texture;
    std::map<std::tuple<int, int, char32_t>, Glyph> m_glyphs;
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
    bool m_overflowed = false;
};

}  // namespace engine
