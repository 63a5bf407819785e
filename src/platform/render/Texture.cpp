/*
 * Holds editable RGBA pixels and hands out lightweight views of them. Versions come from one
 * counter shared by all textures, so two textures never carry the same number.
 */
#include "platform/render/Texture.h"

#include <atomic>
#include <utility>

namespace engine {

namespace {
std::atomic<uint64_t> g_nextVersion{1};
}  // namespace

Texture2D::Texture2D(int w, int h, std::string n)
    : name(std::move(n)), width(w), height(h), pixels(static_cast<size_t>(w > 0 && h > 0 ? w * h * 4 : 0), 255) {
    MarkChanged();
}

// Writes outside the texture are ignored. The version stays as it was, so call MarkChanged after a
// run of edits.
void Texture2D::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
    pixels[i + 3] = a;
}

uint64_t NextTextureVersion() { return g_nextVersion.fetch_add(1) + 1; }

void Texture2D::MarkChanged() { m_version = NextTextureVersion(); }

TextureView TextureView::Of(const std::shared_ptr<const Texture2D>& texture) {
    TextureView v;
    if (!texture) return v;
    v.owner = texture;
    // The view points into the texture's own pixels, while size and version are copied as they
    // stand now.
    v.pixels = texture->pixels.empty() ? nullptr : texture->pixels.data();
    v.width = texture->width;
    v.height = texture->height;
    v.version = texture->version();
    v.linearFilter = texture->linearFilter;
    v.repeat = texture->repeat;
    return v;
}

}  // namespace engine
