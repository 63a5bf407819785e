// The root of a UI tree drawn over the screen. Its rectangle is the 1080x1920 portrait reference scaled to
// the screen by the factor that keeps the whole reference visible (the smaller of width and height ratios),
// so one canvas unit is `scaleFactor` screen pixels and the longer side gains room.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class RectTransform;

class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    Vector2 referenceResolution{kReferenceWidth, kReferenceHeight};
    // Canvases draw in this order (higher on top); ties keep creation order.
    int sortingOrder = 0;

    static float ScaleFactorFor(Vector2 screen, Vector2 reference);

    float scaleFactor() const { return m_scaleFactor; }
    // The canvas rectangle in canvas units.
    Vector2 size() const;
    // A canvas below another canvas is part of that one's tree and lays out nothing itself.
    bool isRootCanvas() const;
    // Fits the canvas to the current screen and lays out its whole tree.
    void Fit();
    int creationIndex() const { return m_creationIndex; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float m_scaleFactor = 1.0f;
    Vector2 m_fittedScreen{0.0f};
    int m_creationIndex = 0;
};

}  // namespace engine
