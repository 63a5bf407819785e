/*
 * Scrolls by writing the content's anchored position, driven by drag events, by direct position
 * calls and by LateUpdate, which steps a timed scroll or else inertia. Limits are worked out in
 * the viewport's local space, where ClampOffset yields the correction that brings the content back
 * to its ends. NotifyMoved then lets a subclass react through OnContentMoved before listeners get
 * the new normalised position. OnDrag has no effect until OnBeginDrag has recorded a starting
 * point. A serial number, raised when a timed scroll starts or is cut short, lets a subclass
 * recognise its own scroll.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace engine {

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

Rect ScrollRect::ViewBounds() const {
    RectTransform* v = viewRect();
    return v ? v->rect() : Rect{};
}

Rect ScrollRect::ContentBounds() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    // Going through world corners takes the content's scale and rotation into account; the result
    // is the upright box around them in viewport space.
    auto corners = c->GetWorldCorners();
    Vector2 lo(1e30f), hi(-1e30f);
    for (const Vector3& w : corners) {
        Vector3 p = v->transform().InverseTransformPoint(w);
        lo = glm::min(lo, Vector2(p));
        hi = glm::max(hi, Vector2(p));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

namespace {
float Min(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float Size(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }
}  // namespace

Vector2 ScrollRect::normalizedPosition() const {
    Rect view = ViewBounds(), cont = ContentBounds();
    Vector2 out(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = Size(cont, axis) - Size(view, axis);
        float value;
        // Nothing is hidden on this axis, so dividing would be meaningless. The value is 1 when
        // the content starts below or left of the view's edge, otherwise 0.
        if (hidden <= 0.0f) value = Min(view, axis) > Min(cont, axis) + 0.001f ? 1.0f : 0.0f;
        else value = (Min(view, axis) - Min(cont, axis)) / hidden;
        out[axis] = value;
    }
    return out;
}

float ScrollRect::AnchoredForNormalized(int axis, float value) const {
    RectTransform* c = content.get();
    if (!c) return 0.0f;
    Rect view = ViewBounds(), cont = ContentBounds();
    float hidden = Size(cont, axis) - Size(view, axis);
    // The inverse of normalizedPosition. With a view from 0 to 300 and content 1000 long, 700 is
    // hidden, so 0.5 wants the lower edge at -350; content now at its top end has it at -700 and
    // moves up by 350.
    float wantMin = Min(view, axis) - value * hidden;
    // Content sits directly in the viewport, so viewport units and its anchored units agree.
    return c->anchoredPosition()[axis] + (wantMin - Min(cont, axis));
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 a = c->anchoredPosition();
    if (horizontal) a.x = AnchoredForNormalized(0, v.x);
    if (vertical) a.y = AnchoredForNormalized(1, v.y);
    // Raised just when a scroll is really cut short, so a subclass holding the old serial stops
    // treating the scroll as its own.
    if (m_animating) ++m_scrollSerial;
    m_animating = false;
    m_velocity = Vector2(0.0f);
    c->SetAnchoredPosition(a);
    NotifyMoved();
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    Vector2 n = normalizedPosition();
    n.y = v;
    SetNormalizedPosition(n);
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    Vector2 n = normalizedPosition();
    n.x = v;
    SetNormalizedPosition(n);
}

void ScrollRect::ScrollToNormalized(Vector2 target, float seconds) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 a = c->anchoredPosition();
    if (horizontal) a.x = AnchoredForNormalized(0, target.x);
    if (vertical) a.y = AnchoredForNormalized(1, target.y);
    StartAnimation(a, seconds);
}

void ScrollRect::StartAnimation(Vector2 targetAnchored, float seconds) {
    RectTransform* c = content.get();
    if (!c) return;
    m_velocity = Vector2(0.0f);
    // Raised before the callbacks of the instant path, which may compare it with a serial they
    // stored.
    ++m_scrollSerial;
    if (seconds <= 0.0f) {
        m_animating = false;
        c->SetAnchoredPosition(targetAnchored);
        NotifyMoved();
        OnScrollFinished();
        return;
    }
    m_animating = true;
    // Starts from where the content stands, so replacing a running scroll midway causes no jump.
    m_animFrom = c->anchoredPosition();
    m_animTo = targetAnchored;
    m_animTime = 0.0f;
    m_animDuration = seconds;
}

void ScrollRect::StopMovement() {
    m_velocity = Vector2(0.0f);
    if (m_animating) ++m_scrollSerial;
    m_animating = false;
}

Vector2 ScrollRect::ClampOffset() const {
    if (movementType == ScrollMovement::Unrestricted || !content) return Vector2(0.0f);
    Rect view = ViewBounds(), cont = ContentBounds();
    Vector2 pivot = content->pivot();
    Vector2 offset(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
        float cMin = Min(cont, axis), cMax = cMin + Size(cont, axis);
        float vMin = Min(view, axis), vMax = vMin + Size(view, axis);
        // Content shorter than the view stays where its pivot puts it (a top pivot keeps it at the top).
        float excess = Size(view, axis) - Size(cont, axis);
        // Widens short content to the view's length, split by the pivot. Content from 100 to 300
        // in a view from 0 to 300 with pivot 1 becomes 0 to 300 and needs no correction; with
        // pivot 0.5 both sides grow by 50, giving 50 to 350 and an offset of -50.
        if (excess > 0.0f) {
            cMin -= excess * pivot[axis];
            cMax += excess * (1.0f - pivot[axis]);
        }
        // The span is now at least as long as the view, so a gap can exist at one end at most.
        if (cMin > vMin) offset[axis] = vMin - cMin;
        else if (cMax < vMax) offset[axis] = vMax - cMax;
    }
    return offset;
}

void ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) delta.x = 0.0f;
    if (!vertical) delta.y = 0.0f;
    if (delta == Vector2(0.0f)) return;
    c->SetAnchoredPosition(c->anchoredPosition() + delta);
}

void ScrollRect::UpdateBounds() {
    Vector2 off = ClampOffset();
    if (off != Vector2(0.0f)) {
        MoveContent(off);
        // Hitting an end stops the movement on both axes.
        m_velocity = Vector2(0.0f);
    }
    // Runs even without a correction, because a finished timed scroll relies on it to announce its
    // last step.
    NotifyMoved();
}

void ScrollRect::NotifyMoved() {
    // The hook comes first because it may resize the content, which changes the normalised
    // position read next.
    OnContentMoved();
    Vector2 n = normalizedPosition();
    if (n != m_lastNotified) {
        // Stored before the listeners run, so one that moves the content again is compared with
        // the value just reported.
        m_lastNotified = n;
        onValueChanged.Invoke(n);
    }
}

bool ScrollRect::ViewportLocal(Vector2 screen, Vector2& local) const {
    RectTransform* v = viewRect();
    return v && v->ScreenPointToLocalPoint(screen, local);
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c || !isActiveAndEnabled()) return;
    // The finger takes over from a running timed scroll, which then never reaches
    // OnScrollFinished.
    if (m_animating) ++m_scrollSerial;
    m_animating = false;
    m_velocity = Vector2(0.0f);
    // From where the finger went down, so the content follows it from the first pixel, threshold included.
    m_dragging = ViewportLocal(e.pressPosition, m_dragStartLocal);
    m_contentStart = c->anchoredPosition();
    m_prevAnchored = m_contentStart;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* c = content.get();
    if (!m_dragging || !c) return;
    Vector2 local;
    if (!ViewportLocal(e.position, local)) return;
    // Measured from the start of the drag rather than summed from deltas, so errors don't build
    // up. After a pull past an end, the content stays there until the finger has come back by the
    // same distance.
    Vector2 want = m_contentStart + (local - m_dragStartLocal);
    Vector2 now = c->anchoredPosition();
    if (!horizontal) want.x = now.x;
    if (!vertical) want.y = now.y;
    c->SetAnchoredPosition(want);
    // The finger may pull past the ends; the content stops at them.
    Vector2 off = ClampOffset();
    if (off != Vector2(0.0f)) MoveContent(off);
    NotifyMoved();
}

// The velocity is kept, so the next LateUpdate carries on with inertia.
void ScrollRect::OnEndDrag(const PointerEventData&) { m_dragging = false; }

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Time::deltaTime();
    if (m_animating) {
        m_animTime += dt;
        float t = m_animDuration > 0.0f ? std::min(1.0f, m_animTime / m_animDuration) : 1.0f;
        // Smoothstep: starts and lands gently.
        float s = t * t * (3.0f - 2.0f * t);
        // RetargetAnimation may change m_animTo on the way; start and time stay, so the scroll
        // still lands on the new target on schedule. At a quarter of the time s is 0.0625 * 2.5,
        // about 0.16.
        c->SetAnchoredPosition(m_animFrom + (m_animTo - m_animFrom) * s);
        if (t >= 1.0f) {
            // Cleared before the callbacks, so OnScrollFinished can start another scroll without
            // it being switched off here.
            m_animating = false;
            UpdateBounds();
            OnScrollFinished();
        } else {
            NotifyMoved();
        }
        // Keeps the distance covered by the timed scroll out of the speed measured for a later
        // drag.
        m_prevAnchored = c->anchoredPosition();
        return;
    }
    Vector2 pos = c->anchoredPosition();
    if (m_dragging) {
        if (dt > 0.0f && inertia) {
            Vector2 v = (pos - m_prevAnchored) / dt;
            // Blends over several frames so one jerky sample doesn't set the release speed: a 0.02
            // s frame counts for 20%, one of 0.1 s or longer replaces the old value.
            m_velocity = glm::mix(m_velocity, v, std::min(1.0f, dt * 10.0f));
        }
    } else if (dt > 0.0f && m_velocity != Vector2(0.0f)) {
        if (!inertia) {
            m_velocity = Vector2(0.0f);
        } else {
            // The power of dt makes the slowdown independent of the frame rate: at a rate of 0.135
            // about 37% of the speed is left after half a second.
            m_velocity *= std::pow(decelerationRate, dt);
            // Decay alone would never reach zero, so speeds under one unit per second end the
            // glide.
            if (glm::length(m_velocity) < 1.0f) m_velocity = Vector2(0.0f);
            MoveContent(m_velocity * dt);
            Vector2 off = ClampOffset();
            if (off != Vector2(0.0f)) {
                MoveContent(off);
                m_velocity = Vector2(0.0f);
            }
            NotifyMoved();
        }
    } else if (ClampOffset() != Vector2(0.0f)) {
        // Content changed size or was moved by code past an end.
        UpdateBounds();
    }
    // Read next frame as the base for the drag speed, so it must follow the frame's moves and
    // corrections.
    m_prevAnchored = c->anchoredPosition();
}

}  // namespace engine
