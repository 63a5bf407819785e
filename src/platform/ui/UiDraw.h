// Puts the UI on screen: every frame the canvases' graphics, in the UI system's drawing order, become quads
// of the renderer's 2D overlay above the 3D scene. Both renderers run the overlay, so the null renderer
// counts exactly what the OpenGL one draws.
//
// What is drawn:
//   images   a plain colour or a sprite; simple (stretched, or fitted with preserveAspect), sliced (nine-slice
//            by the sprite's borders, in canvas units), filled (horizontal, vertical, radial 360)
//   texts    the lines of Text::Layout(), each letter at the pen position the font measures at the text's
//            size, so what is drawn stands where layout, wrapping and alignment put it; upright texts put
//            their letters on whole screen pixels at the size they cover there, for sharp edges (a text
//            under a scale tween takes them from a few rasterised sizes: AnimatedTextRasterSize)
//   masks    rectangular clips; anything wholly outside its clip or the screen is left out
//   looks    colour x button tint x canvas-group opacity (UiSystem::CollectDrawList), times the graphic's
//            material: "_Color" tints, "_Saturation" below 1 drains colour (0 is grey: the greyed-out look)
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/UiSystem.h"

namespace engine {

class Engine;
class Image;
class QuadBatch;
class RenderWorld;
class Text;
struct Sprite;

// Texts whose size a scale tween animates (pop-ins, pulses, a shrinking countdown digit) would otherwise put
// a new size of their letters into the glyph atlas every frame. They are rasterised on rungs instead and
// drawn scaled to the size they cover: the text's size at rest (what it shows without the tweened scales),
// kept while the animation makes it up to a fifth larger, and sizes a quarter octave apart below it (above,
// past that fifth), always taking the rung at or above the size covered. So a letter is never magnified by
// more than kMaxTextMagnify, never shrunk by more than kTextRasterRung, and a whole sweep from full size to
// nothing rasterises a few dozen sizes at most. Texts no scale tween touches are drawn at exactly the size
// they cover.
inline constexpr float kTextRasterRung = 1.18920712f;  // 2^(1/4)
inline constexpr float kMaxTextMagnify = 1.2f;
// The pixel size to rasterise at for a text covering `coveredPixels` whose size at rest is `restPixels`.
int AnimatedTextRasterSize(float coveredPixels, float restPixels);

// The UI's place among the overlays: full-screen layers that must cover the UI (ads) use a higher order.
inline constexpr int kUiOverlayOrder = 0;
inline constexpr const char* kUiSaturationProperty = "_Saturation";

class UiDrawer {
public:
    // Appends the items to the batch, back to front; returns how many put anything in it.
    int Draw(const std::vector<UiDrawItem>& items, QuadBatch& batch);
    // False when the item lies wholly outside its clip or the screen, or has nothing to show.
    bool DrawItem(const UiDrawItem& item, QuadBatch& batch);

private:
    bool DrawImage(const Image& image, const UiDrawItem& item, const Color& color, float saturation, const Rect& limit,
                   QuadBatch& batch);
    bool DrawText(const Text& text, const UiDrawItem& item, const Color& color, const Rect& limit, QuadBatch& batch);
    // The sprite as the renderer takes it; a copy drained of colour when `saturation` is below 1.
    TextureView TextureFor(const std::shared_ptr<const Sprite>& sprite, float saturation);

    struct DrainedSprite {
        std::weak_ptr<const Sprite> sprite;
        std::shared_ptr<Texture2D> picture;
    };
    std::map<std::pair<const Sprite*, int>, DrainedSprite> m_drained;
};

// The engine service behind the UI overlay: made by the UI system when it is created, so an engine with a UI
// and a renderer draws it with no further call. Installing again does nothing.
class UiDrawing {
public:
    static UiDrawing& Install(Engine& engine);
    static UiDrawing* Find(Engine& engine);

    explicit UiDrawing(Engine& engine);
    ~UiDrawing();
    UiDrawing(const UiDrawing&) = delete;
    UiDrawing& operator=(const UiDrawing&) = delete;

    // One frame's UI into the batch (what the overlay runs).
    void DrawFrame(QuadBatch& batch);
    UiDrawer& drawer() { return m_drawer; }
    // Graphics drawn in the last frame (after culling).
    int itemsDrawn() const { return m_itemsDrawn; }

private:
    Engine& m_engine;
    RenderWorld* m_world = nullptr;
    int m_overlay = 0;
    UiDrawer m_drawer;
    std::vector<UiDrawItem> m_items;
    int m_itemsDrawn = 0;
};

}  // namespace engine
