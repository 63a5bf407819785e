/*
 * Turns a style, pixel size and code point into a cached rectangle of a single-channel picture.
 * Get rasterises a letter on its first request, trims it to its ink, has Place find room in a row
 * (growing the picture if needed), copies the alpha in and widens the dirty rectangle. texture()
 * then describes the pixels together with what changed since BeginFrame. When even the largest
 * size is full, Get only raises a flag, and the next BeginFrame empties the atlas, so positions
 * stay valid within a frame.
 */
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

// A start size under 8 is raised to 8 so the white block leaves room beside it, and the limit is
// never below the start size, so Grow cannot shrink the picture. m_largest reads m_size, which
// works because the header declares m_size first.
GlyphAtlas::GlyphAtlas(int size, int largest)
    : m_pixels(std::make_shared<Pixels>()), m_size(std::max(size, 2 * kWhiteBlock)), m_largest(std::max(largest, m_size)) {
    Reset();
}

void GlyphAtlas::Reset() {
    m_pixels->coverage.assign(static_cast<size_t>(m_size) * static_cast<size_t>(m_size), 0);
    m_glyphs.clear();
    for (int y = 0; y < kWhiteBlock; ++y)
        for (int x = 0; x < kWhiteBlock; ++x) m_pixels->coverage[static_cast<size_t>(y) * static_cast<size_t>(m_size) + static_cast<size_t>(x)] = 255;
    // The first row starts beside the white block.
    m_shelves.assign(1, Shelf{0, kWhiteBlock + kPadding, kWhiteBlock + kPadding});
    m_shelvesBottom = kWhiteBlock + kPadding;
    m_overflowed = false;
    m_version = NextTextureVersion();
    m_dirtySince = 0;  // a new picture: uploaded whole
}

// Doubles the side, clamped to the limit (256, 512, 1024, 2048 by default), and copies row by row
// because the row stride changes. Pixel positions survive, so cached glyphs and shelves need no
// update.
bool GlyphAtlas::Grow() {
    if (m_size >= m_largest) return false;
    const int old = m_size;
    m_size = std::min(m_largest, m_size * 2);
    std::vector<uint8_t> grown(static_cast<size_t>(m_size) * static_cast<size_t>(m_size), 0);
    for (int y = 0; y < old; ++y)
        std::copy_n(m_pixels->coverage.begin() + static_cast<std::ptrdiff_t>(y) * old, old,
                    grown.begin() + static_cast<std::ptrdiff_t>(y) * m_size);
    m_pixels->coverage.swap(grown);
    // The rows carry on in the wider picture: each may now run further right, and new ones go below.
    m_version = NextTextureVersion();
    // The dirty rectangle no longer describes the whole difference once the dimensions change, so
    // the picture is marked for a full upload.
    m_dirtySince = 0;
    return true;
}

void GlyphAtlas::BeginFrame() {
    if (m_overflowed) {
        Log::Warning("glyph atlas ran full; starting it over");
        Reset();
    }
    // What the last frame uploaded is the base the next changes are measured from.
    m_dirtySince = m_version;
    m_dirtyX0 = m_dirtyY0 = m_dirtyX1 = m_dirtyY1 = 0;
}

// Keeps one box around everything added since BeginFrame, with exclusive right and bottom edges; a
// box without area counts as empty. Adding 10x12 at (5, 0) and then 4x6 at (20, 5) gives (5, 0) to
// (24, 12).
void GlyphAtlas::MarkDirty(int x, int y, int w, int h) {
    if (m_dirtyX1 <= m_dirtyX0 || m_dirtyY1 <= m_dirtyY0) {
        m_dirtyX0 = x;
        m_dirtyY0 = y;
        m_dirtyX1 = x + w;
        m_dirtyY1 = y + h;
    } else {
        m_dirtyX0 = std::min(m_dirtyX0, x);
        m_dirtyY0 = std::min(m_dirtyY0, y);
        m_dirtyX1 = std::max(m_dirtyX1, x + w);
        m_dirtyY1 = std::max(m_dirtyY1, y + h);
    }
    m_version = NextTextureVersion();
}

TextureView GlyphAtlas::texture() const {
    TextureView v;
    v.owner = m_pixels;
    // This points into the vector's storage, which Grow replaces, so take the view after the
    // frame's last Get.
    v.pixels = m_pixels->coverage.data();
    v.width = v.height = m_size;
    v.version = m_version;
    v.channels = 1;
    v.dirtySince = m_dirtySince;
    v.dirtyX = m_dirtyX0;
    v.dirtyY = m_dirtyY0;
    v.dirtyWidth = m_dirtyX1 - m_dirtyX0;
    v.dirtyHeight = m_dirtyY1 - m_dirtyY0;
    return v;
}

uint8_t GlyphAtlas::CoverageAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_size || y >= m_size) return 0;
    return m_pixels->coverage[static_cast<size_t>(y) * static_cast<size_t>(m_size) + static_cast<size_t>(x)];
}

// Finds the top-left pixel for a w by h box, padding added right and below. The lowest row that
// fits wins; if there is none and no space below, the picture grows and the search repeats, ending
// when Grow refuses.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    const int width = w + kPadding, height = h + kPadding;
    for (;;) {
        const int size = m_size;
        Shelf* best = nullptr;
        for (Shelf& s : m_shelves)
            if (s.height >= height && s.x + width <= size && (!best || s.height < best->height)) best = &s;
        // A row half as tall again as the letter would waste what lies under it: a new one, while there is room.
        const bool roomBelow = width <= size && m_shelvesBottom + height <= size;
        // With a padded height of 10, a row of 15 is still shared (30 > 30 is false), but one of
        // 16 makes the letter open its own row.
        if (roomBelow && (!best || 2 * best->height > 3 * height)) {
            m_shelves.push_back(Shelf{m_shelvesBottom, height, 0});
            m_shelvesBottom += height;
            best = &m_shelves.back();
        }
        if (best) {
            x = best->x;
            y = best->y;
            best->x += width;
            return true;
        }
        if (!Grow()) return false;
    }
}

// The reference stays valid until the atlas starts over, because map nodes do not move when others
// are added. For a letter that did not fit it refers to one shared static, which the next such
// letter overwrites.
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
    // Spaces, newlines and letters that fail to render skip this block and are cached invisible
    // with their advance, so they are not rasterised again.
    if (cp != ' ' && cp != '\n' && fonts.RenderText(utf8, style, pixelSize, rgba, w, h) && w > 0 && h > 0) {
        // The inked box: a big letter's line-high raster is mostly blank above and below it.
        int top = h, bottom = -1, left = w, right = -1;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                if (rgba[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 4 + 3] != 0) {
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                    left = std::min(left, col);
                    right = std::max(right, col);
                }
        const bool any = bottom >= 0;
        const int inkW = right - left + 1, inkH = bottom - top + 1;
        int x = 0, y = 0;
        if (any && Place(inkW, inkH, x, y)) {
            // Read after Place, which may have grown the picture; an earlier value would give the
            // wrong row stride.
            const size_t size = static_cast<size_t>(m_size);
            for (int row = 0; row < inkH; ++row)
                for (int col = 0; col < inkW; ++col)
                    m_pixels->coverage[static_cast<size_t>(y + row) * size + static_cast<size_t>(x + col)] =
                        rgba[(static_cast<size_t>(top + row) * static_cast<size_t>(w) + static_cast<size_t>(left + col)) * 4 + 3];
            g.x = x;
            g.y = y;
            g.width = inkW;
            g.height = inkH;
            g.left = left;
            g.top = top;
            g.visible = true;
            MarkDirty(x, y, inkW, inkH);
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

// The block's centre is at pixel 2, so a 256 atlas gives 2 / 256 = 0.0078125. The result changes
// when the atlas grows.
Vector2 GlyphAtlas::WhiteTexCoord() const {
    float c = static_cast<float>(kWhiteBlock) * 0.5f / static_cast<float>(m_size);
    return Vector2(c, c);
}

float GlyphAtlas::LineHeight(FontStyle style, int pixelSize) { return FontLibrary::Instance().LineHeight(style, pixelSize); }
float GlyphAtlas::Ascent(FontStyle style, int pixelSize) { return FontLibrary::Instance().Ascent(style, pixelSize); }
float GlyphAtlas::MeasureWidth(std::string_view utf8, FontStyle style, int pixelSize) {
    return FontLibrary::Instance().MeasureWidth(utf8, style, pixelSize);
}

}  // namespace engine
