// Base of everything that draws in the UI: a colour, whether it catches the pointer, and the tint that a
// button puts on its target graphic.
#pragma once

#include <memory>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class Material;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    // Catches the pointer in hit tests; decorations set it off so touches pass through to what is behind.
    bool raycastTarget = true;
    // How the renderer draws it; empty for the plain UI look. Greyed-out items swap in a grey one.
    std::shared_ptr<Material> material;

    RectTransform* rectTransform() const;
    // The tint a selectable puts on its target graphic (pressed, disabled looks); white leaves it as is.
    Color tint() const { return m_tint; }
    void SetTint(const Color& c) { m_tint = c; }
    // Colour x tint x the opacity of every canvas group above: what the renderer draws.
    Color DrawColor() const;

    // Whether a screen point hits this graphic (its rectangle; subclasses may narrow it).
    virtual bool HitTest(Vector2 screen) const;

private:
    Color m_tint = Color::White();
};

Color Multiply(const Color& a, const Color& b);

}  // namespace engine
