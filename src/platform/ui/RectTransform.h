// The rectangle of a UI object: anchors in the parent's rectangle, a pivot, an anchored position and a size,
// with the object's Transform holding the resulting local position (and its own scale and rotation).
// Under a root Canvas, world space is screen pixels, origin bottom left.
//
// The rectangle values are the truth. A direct move of the Transform (a tween, a follower) is folded back
// into the anchored position the next time the rectangle is read or laid out, so both views stay in step.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class Camera;
class CanvasGroup;
class GameObject;
class Graphic;
class Mask;
class Selectable;

// The UI components on one object, for the passes that visit every object each frame.
struct UiComponents {
    std::vector<Graphic*> graphics;
    std::vector<Selectable*> selectables;
    std::vector<CanvasGroup*> groups;
    Mask* mask = nullptr;
};

enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Component {
public:
    Vector2 anchorMin() const { return m_anchorMin; }
    Vector2 anchorMax() const { return m_anchorMax; }
    Vector2 pivot() const { return m_pivot; }
    Vector2 sizeDelta() const { return m_sizeDelta; }
    // Position of the pivot relative to the anchors' reference point, in the parent's units.
    Vector2 anchoredPosition() const;
    // Lower-left and upper-right corners relative to the anchors (the "left, bottom" and "-right, -top" insets).
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;

    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // The size along one axis whatever the anchors are (size delta adjusted for the anchor span).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    void SetSize(Vector2 size);
    // Anchors on the parent's corners with the given insets: fills the parent.
    void Stretch(Vector2 offsetMin = Vector2(0.0f), Vector2 offsetMax = Vector2(0.0f));

    // The rectangle in this object's local space: x, y is the lower-left corner relative to the pivot.
    Rect rect() const;
    Vector2 size() const;
    // World corners: lower left, upper left, upper right, lower right.
    std::array<Vector3, 4> GetWorldCorners() const;
    Vector3 WorldCenter() const;

    // Where a screen point falls in this rectangle's local space (the plane of the rectangle, seen along the
    // screen's depth axis). False when the rectangle is edge-on to the screen.
    bool ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screen) const;
    Vector2 LocalPointToScreenPoint(Vector2 local) const;

    // Lays out this object and everything below it again (after a reparent or a screen change).
    void ForceUpdate();
    // Folds a direct Transform move into the anchored position and writes the local position back.
    void Apply() const;
    // The same for whole-tree passes that already know the parent's rectangle.
    void ApplyWithParent(const Rect& parentRect) const;
    // This rectangle for a given parent rectangle.
    Rect RectWithParent(const Rect& parentRect) const;

    // The UI components on this object, found once and looked up again only when its components change.
    const UiComponents& uiComponents() const;

    // The parent's rectangle, or a zero rectangle at the origin when the parent is not a UI object.
    Rect ParentRect() const;
    RectTransform* parentRect() const;

private:
    friend class Canvas;
    Vector2 AnchorReference(const Rect& parentRect) const;
    void ApplyChildren() const;

    Vector2 m_anchorMin{0.5f};
    Vector2 m_anchorMax{0.5f};
    Vector2 m_pivot{0.5f};
    Vector2 m_sizeDelta{100.0f};
    mutable Vector2 m_anchoredPosition{0.0f};
    // What the last layout wrote into the Transform, to tell a direct move from a stale value.
    mutable Vector2 m_writtenLocal{0.0f};
    mutable const void* m_writtenParent = nullptr;
    mutable bool m_written = false;
    // Set by a root Canvas: the size is the canvas size, not the anchors'.
    bool m_canvasDriven = false;
    Vector2 m_canvasSize{0.0f};
    mutable UiComponents m_ui;
    mutable uint64_t m_uiStamp = 0;
};

// Creates a UI object (a GameObject with a RectTransform) under `parent`, its layer set to UI.
GameObject* CreateUIObject(std::string name, Transform* parent);
RectTransform* CreateUIRect(std::string name, Transform* parent);
// The rectangle of a UI object, or null.
RectTransform* RectOf(GameObject* object);
RectTransform* RectOf(const Component* component);

inline constexpr int kUiLayer = 5;

}  // namespace engine
