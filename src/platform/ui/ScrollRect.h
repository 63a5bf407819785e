// A scroll list: a viewport that clips, a content rectangle that the finger drags inside it (with inertia),
// kept inside the viewport's bounds, a normalised position (0 = bottom/left end, 1 = top/right end) and
// timed scrolls.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Object.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEvent.h"

namespace engine {

enum class ScrollMovement { Unrestricted, Clamped };

class ScrollRect : public Component, public IDragHandler {
public:
    // A direct child of the viewport.
    Ref<RectTransform> content;
    // The clipping window; the scroll object's own rectangle when left empty.
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Clamped;
    bool inertia = true;
    // Share of the speed kept after one second of free movement.
    float decelerationRate = 0.135f;
    // Runs with the normalised position whenever the content moved.
    UiEvent<Vector2> onValueChanged;

    Vector2 velocity() const { return m_velocity; }
    void StopMovement();
    bool dragging() const { return m_dragging; }
    bool scrollAnimating() const { return m_animating; }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 v);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    // Moves to a normalised position over `seconds` of game time (at once for 0 or less).
    void ScrollToNormalized(Vector2 target, float seconds);

    // Keeps the content inside the viewport (clamped movement) and tells listeners when it moved.
    void UpdateBounds();
    // The viewport and the content's bounds in the viewport's local space.
    Rect ViewBounds() const;
    Rect ContentBounds() const;
    RectTransform* viewRect() const;

    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void LateUpdate() override;

protected:
    // Called after the content moved (by drag, inertia, animation or code).
    virtual void OnContentMoved() {}
    // Called when a timed scroll (or an instant one) has arrived.
    virtual void OnScrollFinished() {}
    // Moves the end point of a running timed scroll.
    void RetargetAnimation(Vector2 targetAnchored) { m_animTo = targetAnchored; }
    // Changes whenever a timed scroll starts or is cut short, to tell one scroll from the next.
    int scrollSerial() const { return m_scrollSerial; }
    // Moves the content by a delta in viewport units on the enabled axes.
    void MoveContent(Vector2 delta);
    // How far the content must move to sit inside the viewport (zero for unrestricted movement).
    Vector2 ClampOffset() const;
    // Where the content's anchored position must be for a normalised position on one axis.
    float AnchoredForNormalized(int axis, float value) const;
    void StartAnimation(Vector2 targetAnchored, float seconds);

private:
    bool ViewportLocal(Vector2 screen, Vector2& local) const;
    void NotifyMoved();

    Vector2 m_velocity{0.0f};
    bool m_dragging = false;
    Vector2 m_dragStartLocal{0.0f};
    Vector2 m_contentStart{0.0f};
    Vector2 m_prevAnchored{0.0f};
    Vector2 m_lastNotified{-1.0f};
    bool m_animating = false;
    Vector2 m_animFrom{0.0f}, m_animTo{0.0f};
    float m_animTime = 0.0f, m_animDuration = 0.0f;
    int m_scrollSerial = 0;
};

}  // namespace engine
