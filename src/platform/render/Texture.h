// Pictures the renderer can draw: textures owned by materials and labels, and views of pictures owned by
// someone else (UI sprites, the glyph atlas), which backends upload once per version and forget when the
// owner is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, std::string name = "Texture");

    std::string name;
    int width = 0;
    int height = 0;
    // Row-major RGBA8, straight alpha, first row at the top.
    std::vector<uint8_t> pixels;
    // Bilinear filtering; off for pixel-exact pictures.
    bool linearFilter = true;
    // Tiles outside [0, 1] (ground, track); clamps otherwise.
    bool repeat = false;

    void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // After changing the pixels, so backends upload them again.
    void MarkChanged();
    uint64_t version() const { return m_version; }

private:
    uint64_t m_version = 1;
};

using TexturePtr = std::shared_ptr<Texture2D>;

// A fresh picture version, later than every one handed out before.
uint64_t NextTextureVersion();

// A picture by reference: `owner` keeps `pixels` alive (a UI sprite passes itself), and `version` changes when
// the pixels do. Backends key their uploads by the owner, so one picture is uploaded once however often it
// is drawn.
struct TextureView {
    std::shared_ptr<const void> owner;
    const uint8_t* pixels = nullptr;  // RGBA8, first row at the top
    int width = 0;
    int height = 0;
    uint64_t version = 0;
    bool linearFilter = true;
    bool repeat = false;
    // 1: coverage only (one byte a pixel), drawn as white with that alpha; 4: RGBA8.
    int channels = 4;
    // Since version `dirtySince` the pixels changed only inside this rectangle (pixels, from the top left),
    // so a backend holding that version or a later one uploads just the rectangle. 0: no such promise.
    uint64_t dirtySince = 0;
    int dirtyX = 0, dirtyY = 0, dirtyWidth = 0, dirtyHeight = 0;

    static TextureView Of(const std::shared_ptr<const Texture2D>& texture);
    bool valid() const { return owner && pixels && width > 0 && height > 0; }
    const void* key() const { return owner.get(); }
};

}  // namespace engine
