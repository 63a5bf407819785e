/*
 * Registers a label with the render world while it is enabled and measures its text in world
 * units. m_registeredWith is non-null just while the label is registered, so repeated enables add
 * it once and the destructor can still remove it.
 */
#include "platform/render/WorldLabel.h"

#include "platform/render/GlyphAtlas.h"
#include "platform/render/RenderWorld.h"

namespace engine {

WorldLabel::~WorldLabel() {
    if (m_registeredWith) m_registeredWith->Remove(this);
}

float WorldLabel::Width() const {
    GlyphAtlas& atlas = GlyphAtlas::Shared();
    float line = atlas.LineHeight(fontStyle, pixelSize);
    if (line <= 0.0f) return 0.0f;
    // Scales pixels to world units: 160 px of text with an 80 px line and size 1 is 160 * 1 / 80 =
    // 2 units wide.
    return atlas.MeasureWidth(text, fontStyle, pixelSize) * size / line;
}

void WorldLabel::OnEnable() {
    if (m_registeredWith) return;
    m_registeredWith = &RenderWorld::Get();
    m_registeredWith->Add(this);
}

void WorldLabel::OnDisable() {
    if (!m_registeredWith) return;
    m_registeredWith->Remove(this);
    m_registeredWith = nullptr;
}

}  // namespace engine
