// A UI text: UTF-8 (Chinese included), size in canvas units, alignment, wrapping, and measurement with the
// real font metrics so layouts come out the same headless and on screen.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Regular, Bold };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextLine {
    std::string text;
    float width = 0.0f;
    // Upper-left corner of the line box in the rectangle's local space.
    Vector2 topLeft{0.0f};
};

struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0.0f;
    float ascent = 0.0f;
    float width = 0.0f;   // widest line
    float height = 0.0f;  // all lines, before any truncation
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 40;
    FontStyle fontStyle = FontStyle::Regular;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1.0f;

    void SetText(std::string t) { text = std::move(t); }
    // Width of the text on one line (explicit line breaks still break).
    float preferredWidth() const;
    // Height of the text wrapped to `width` (no wrapping with horizontal overflow).
    float PreferredHeight(float width) const;
    // Height wrapped to this text's own rectangle width.
    float preferredHeight() const;
    // Lines placed in this text's rectangle by its alignment; with vertical truncation only whole lines
    // that fit are kept.
    TextLayout Layout() const;
};

}  // namespace engine
