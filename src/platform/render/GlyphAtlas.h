// Font glyphs rasterised by SDL2_ttf (through the UI's font library, so drawing and measuring agree) and
// packed into one coverage-only picture (drawn as white with that alpha) in rows of similar heights. It starts
// small and doubles when a letter does not fit, up to its largest size; backends upload only the rectangle new
// letters went into.
// UI texts and world labels draw their letters as quads cut from it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/app/Application.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"

namespace engine {

struct Glyph {
    // Where the glyph's picture sits in the atlas, in pixels from the top-left corner. The picture is the
    // letter's inked box only: blank rows and columns of its line-high raster are not stored.
    int x = 0, y = 0, width = 0, height = 0;
    // Where that box sits from the pen position on the line's top edge, in pixels right and down.
    int left = 0, top = 0;
    // Pen advance to the next letter, in pixels.
    float advance = 0.0f;
    // False for blanks (spaces) and letters no font can draw: nothing to put on screen.
    bool visible = false;
};

class GlyphAtlas {
public:
    // The process-wide atlas every text shares.
    static GlyphAtlas& Shared();

    // Side lengths in pixels: where it starts and how far it may grow.
    static constexpr int kStartSize = 256;
    static constexpr int kLargestSize = 2048;
    explicit GlyphAtlas(int size = kStartSize, int largest = kLargestSize);

    // The glyph's picture is drawn with its top-left at the line's top-left plus the pen position plus
    // (left, top).
    const Glyph& Get(FontStyle style, int pixelSize, char32_t codepoint);
    float LineHeight(FontStyle style, int pixelSize);
    float Ascent(FontStyle style, int pixelSize);
    float MeasureWidth(std::string_view utf8, FontStyle style, int pixelSize);

    // Call between frames: when the atlas ran full at its largest size during the last frame it starts over
    // empty, so every glyph position handed out before is invalid. Letters that did not fit were left out
    // of that frame. Growing keeps every glyph where it was, but texture coordinates made from size()
    // before it are stale: a frame built across a growth is built again.
    void BeginFrame();
    bool overflowed() const { return m_overflowed; }
    int glyphCount() const { return static_cast<int>(m_glyphs.size()); }

    TextureView texture() const;
    // The middle of a small opaque white block kept free in a corner, for drawing plain colour with the
    // atlas bound.
    Vector2 WhiteTexCoord() const;
    int size() const { return m_size; }
    // Coverage at a pixel (0..255), 0 outside.
    uint8_t CoverageAt(int x, int y) const;

private:
    bool Place(int w, int h, int& x, int& y);
    bool Grow();
    void Reset();
    void MarkDirty(int x, int y, int w, int h);

    // One byte a pixel, row-major from the top; its own object so a view keeps it alive.
    struct Pixels {
        std::vector<uint8_t> coverage;
    };
    std::shared_ptr<Pixels> m_pixels;
    int m_size = 0;
    int m_largest = 0;
    uint64_t m_version = 0;
    uint64_t m_dirtySince = 0;
    int m_dirtyX0 = 0, m_dirtyY0 = 0, m_dirtyX1 = 0, m_dirtyY1 = 0;
    std::map<std::tuple<int, int, char32_t>, Glyph> m_glyphs;
    // Rows of letters, each as tall as the letter that opened it. A letter goes into the shortest row it fits,
    // so letters of one size share rows; one much shorter than every row with space opens its own below.
    struct Shelf {
        int y = 0, height = 0;
        int x = 0;  // where the next letter goes
    };
    std::vector<Shelf> m_shelves;
    int m_shelvesBottom = 0;
    bool m_overflowed = false;
};

}  // namespace engine
