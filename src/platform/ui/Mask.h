// A rectangular clip: nothing below this object is drawn or hit outside its rectangle.
#pragma once

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class Mask : public Component {
public:
    // Whether the object's own graphic is drawn; it clips either way.
    bool showMaskGraphic = true;

    // The clip in screen pixels: the screen-aligned bounds of the rectangle's corners.
    Rect ScreenClip() const;
};

// The overlap of two screen rectangles (zero size when they do not meet).
Rect IntersectRects(const Rect& a, const Rect& b);
bool RectContains(const Rect& r, Vector2 p);

}  // namespace engine
