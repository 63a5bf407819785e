// A UI picture: a sprite (or a plain colour) stretched, nine-sliced or partly filled across its rectangle.
#pragma once

#include "platform/app/Application.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace engine {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where a fill starts. Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: Bottom, Right, Top, Left.
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
enum class RadialOrigin { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image : public Graphic {
public:
    SpritePtr sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    // Share of the picture shown with type Filled; read through fill(), which keeps it in [0, 1].
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fill() const;
    void SetSprite(SpritePtr s) { sprite = std::move(s); }
    // Sizes the rectangle to the sprite's pixels (in canvas units).
    void SetNativeSize();
    // Whether the point (u, v) of the rectangle, both in [0, 1] from the lower left, is inside the shown part.
    bool FillCovers(Vector2 uv) const;
    // The shown part of a linear fill as a sub-rectangle in [0, 1] units; the whole rectangle otherwise.
    Rect FilledUvRect() const;
};

}  // namespace engine
