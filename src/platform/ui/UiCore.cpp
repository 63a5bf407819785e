// Rectangles, canvases, graphics, images, groups and selectables: the layout and state of UI objects.
#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace engine {

// ---- Cached lookups ----

const UiComponents& RectTransform::uiComponents() const {
    // Instance ids are never reused, so the stamp changes whenever a component comes or goes.
    const auto& comps = gameObject().components();
    // The count seeds a rolling hash over the ids in list order. While it matches the stored
    // stamp, the cached pointers are returned without any dynamic_cast.
    uint64_t stamp = comps.size() + 1;
    for (auto& c : comps) stamp = stamp * 1000003u + static_cast<uint64_t>(static_cast<uint32_t>(c->GetInstanceID()));
    if (stamp == m_uiStamp) return m_ui;
    m_uiStamp = stamp;
    m_ui = UiComponents{};
    for (auto& c : comps) {
        Component* comp = c.get();
        if (comp == this) continue;
        // The chain files a component under the first kind that matches, so it lands in one list
        // at most. Of several masks the first is kept.
        if (auto* g = dynamic_cast<Graphic*>(comp)) m_ui.graphics.push_back(g);
        else if (auto* s = dynamic_cast<Selectable*>(comp)) m_ui.selectables.push_back(s);
        else if (auto* cg = dynamic_cast<CanvasGroup*>(comp)) m_ui.groups.push_back(cg);
        else if (auto* m = dynamic_cast<Mask*>(comp); m && !m_ui.mask) m_ui.mask = m;
    }
    return m_ui;
}

// ---- Canvas groups ----

namespace {
// Calls visit for the groups that affect an object, from the object itself up to the root. A group
// with ignoreParentGroups is still visited, then ends the walk. Disabled or dying groups are
// passed over, and their ignoreParentGroups has no effect.
template <class F>
void WalkGroups(const GameObject& object, F&& visit) {
    auto visitOne = [&](const CanvasGroup* g) {
        if (!g->enabled() || g->IsDestroyRequested()) return true;
        visit(*g);
        return !g->ignoreParentGroups;
    };
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        // Objects with a rectangle use its cached group list; the others have their components
        // searched on each walk.
        if (RectTransform* rt = go.GetComponent<RectTransform>()) {
            for (const CanvasGroup* g : rt->uiComponents().groups)
                if (!visitOne(g)) return;
            continue;
        }
        for (auto& c : go.components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && !visitOne(g)) return;
    }
}
}  // namespace

float CanvasGroup::AlphaAt(const GameObject& object) {
    float a = 1.0f;
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Clamping each one stops an alpha above 1
    // from cancelling out a faded parent.
    WalkGroups(object, [&](const CanvasGroup& g) { a *= std::clamp(g.alpha, 0.0f, 1.0f); });
    return a;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool on = true;
    // One group that says no is enough; with no groups at all the answer stays true.
    WalkGroups(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
    bool on = true;
    WalkGroups(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

// ---- Rectangles ----

RectTransform* RectTransform::parentRect() const {
    // Looks one level up only. Below a plain Transform there is no parent rectangle, and
    // ParentRect falls back to a default Rect.
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    RectTransform* p = parentRect();
    return p ? p->rect() : Rect{};
}

// Nothing is cached: each call climbs through the parent rectangles until one is driven by a
// canvas or has no parent rectangle. Tree passes therefore hand the parent's rectangle down.
Rect RectTransform::rect() const { return m_canvasDriven ? RectWithParent(Rect{}) : RectWithParent(ParentRect()); }

Rect RectTransform::RectWithParent(const Rect& pr) const {
    // The anchors take a share of the parent and the size delta adds to it. In a parent 200 wide
    // with anchors 0 and 1, a delta of -20 gives 180. The origin is the pivot, so with pivot 0.5
    // the rectangle starts at x = -90.
    Vector2 size = m_canvasDriven ? m_canvasSize : Vector2(pr.width, pr.height) * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::size() const {
    Rect r = rect();
    return {r.width, r.height};
}

Vector2 RectTransform::AnchorReference(const Rect& pr) const {
    // The point the anchored position is measured from, in the parent's local space. For a parent
    // from x = -100 to 100, anchors 0 and 1 and pivot 0.5, it is 0.
    Vector2 anchor = m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot;
    return Vector2(pr.x, pr.y) + Vector2(pr.width, pr.height) * anchor;
}

namespace {
// Folds a direct move of the Transform into the anchored position, then writes the local position the
// rectangle asks for. `parentRect` is the parent's rectangle, passed down by whole-tree passes.
struct RectSync {
    static void Fold(const RectTransform& rt, Vector2& anchored, Vector2& written, const void*& writtenParent,
                     bool written_, Vector2 ref) {
        if (!written_) return;
        const Transform& t = rt.transform();
        // If (10, 0) was written and a tween moved it to (15, 0), the anchored position gains 5.
        // After a reparent that left it at (30, 0) with the new reference at (20, 0), the anchored
        // position becomes (10, 0).
        Vector2 cur(t.localPosition().x, t.localPosition().y);
        if (cur == written) return;
        // A reparent that kept the world position moved the local one: keep where it is on screen. A plain
        // move (tween, follower) shifts the anchored position by the same amount.
        if (t.parent() == writtenParent) anchored += cur - written;
        else anchored = cur - ref;
    }
};
}  // namespace

void RectTransform::Apply() const {
    // Canvas::Fit places a driven rectangle, so the anchors have no say.
    if (m_canvasDriven) return;
    ApplyWithParent(ParentRect());
}

void RectTransform::ApplyWithParent(const Rect& pr) const {
    if (m_canvasDriven) return;
    Vector2 ref = AnchorReference(pr);
    // Must come before the write below, which would otherwise undo a move made directly on the
    // Transform.
    RectSync::Fold(*this, m_anchoredPosition, m_writtenLocal, m_writtenParent, m_written, ref);
    Transform& t = transform();
    Vector2 want = ref + m_anchoredPosition;
    Vector3 lp = t.localPosition();
    if (lp.x != want.x || lp.y != want.y) t.SetLocalPosition({want.x, want.y, lp.z});
    // Recorded even when nothing had to be written, so the next Fold compares against this
    // position and this parent.
    m_writtenLocal = want;
    m_writtenParent = t.parent();
    m_written = true;
}

void RectTransform::ApplyChildren() const {
    Rect own = rect();
    for (Transform* c : transform().children()) {
        // The pass goes down only through children that have a rectangle. It computes this
        // object's rectangle once for all of them.
        if (RectTransform* rt = c->gameObject().GetComponent<RectTransform>()) {
            rt->ApplyWithParent(own);
            rt->ApplyChildren();
        }
    }
}

void RectTransform::ForceUpdate() {
    Apply();
    ApplyChildren();
}

Vector2 RectTransform::anchoredPosition() const {
    // Reading can write: a direct move of the Transform is folded in first, so the caller sees the
    // current value.
    Apply();
    return m_anchoredPosition;
}

// With anchors 0 and 1, anchored position 0, pivot 0.5 and size delta -20, offsetMin is 10 and
// offsetMax is -10: an inset of 10 on both sides.
Vector2 RectTransform::offsetMin() const { return anchoredPosition() - m_sizeDelta * m_pivot; }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + m_sizeDelta * (Vector2(1.0f) - m_pivot); }

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Apply();  // keeps the bookkeeping of the last write current, so the move below is not folded twice
    m_anchoredPosition = v;
    // Children need no pass here, since their places depend on this rectangle's size and pivot,
    // not on where it sits.
    Apply();
}

void RectTransform::SetAnchorMin(Vector2 v) { SetAnchors(v, m_anchorMax); }
void RectTransform::SetAnchorMax(Vector2 v) { SetAnchors(m_anchorMin, v); }

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    // Settles any pending move against the old anchors. The anchored position and size delta then
    // keep their values, so the rectangle moves and resizes with the new anchors.
    Apply();
    m_anchorMin = min;
    m_anchorMax = max;
    ForceUpdate();
}

void RectTransform::SetPivot(Vector2 v) {
    Apply();
    // The anchored position is kept, so the area shifts around it: with fixed anchors and width
    // 100, going from pivot 0 to 1 moves it 100 to the left.
    m_pivot = v;
    ForceUpdate();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    Apply();
    // Growth is shared out by the pivot: 10 more with pivot 0.25 adds 2.5 on the left and 7.5 on
    // the right.
    m_sizeDelta = v;
    ForceUpdate();
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // Moves the lower left corner while offsetMax stays put. With pivot 0.5 and an offset of 10,
    // the size delta drops by 10 and the anchored position rises by 5. The offsetMin call also
    // runs Apply, so the anchored position read next is current.
    Vector2 offset = v - offsetMin();
    Vector2 anchored = m_anchoredPosition + offset * (Vector2(1.0f) - m_pivot);
    m_sizeDelta -= offset;
    SetAnchoredPosition(anchored);
    ApplyChildren();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    // The mirror case: offsetMin stays put, so the pivot itself weighs the shift. The size
    // changes, which is why the children are placed again afterwards.
    Vector2 offset = v - offsetMax();
    Vector2 anchored = m_anchoredPosition + offset * m_pivot;
    m_sizeDelta += offset;
    SetAnchoredPosition(anchored);
    ApplyChildren();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    Rect pr = ParentRect();
    Vector2 sd = m_sizeDelta;
    // Takes off what the anchors already provide. For a size of 150 in a parent 200 wide with
    // anchors 0.25 and 0.75, they give 100, so the delta is 50.
    if (axis == RectAxis::Horizontal) sd.x = size - pr.width * (m_anchorMax.x - m_anchorMin.x);
    else sd.y = size - pr.height * (m_anchorMax.y - m_anchorMin.y);
    SetSizeDelta(sd);
}

void RectTransform::SetSize(Vector2 size) {
    Rect pr = ParentRect();
    SetSizeDelta(size - Vector2(pr.width, pr.height) * (m_anchorMax - m_anchorMin));
}

void RectTransform::Stretch(Vector2 offMin, Vector2 offMax) {
    Apply();
    m_anchorMin = Vector2(0.0f);
    m_anchorMax = Vector2(1.0f);
    m_sizeDelta = offMax - offMin;
    // Chosen so that offsetMin and offsetMax read back as the two arguments. Insets of 10 and -10
    // with pivot 0.5 give a delta of -20 and an anchored position of 10 - 10 = 0.
    m_anchoredPosition = offMin + m_sizeDelta * m_pivot;
    ForceUpdate();
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Apply();
    Rect r = rect();
    const Matrix4& m = transform().localToWorldMatrix();
    auto at = [&](float x, float y) { return Vector3(m * Vector4(x, y, 0.0f, 1.0f)); };
    // Order: lower left, upper left, upper right, lower right.
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

Vector3 RectTransform::WorldCenter() const {
    Apply();
    Rect r = rect();
    return transform().TransformPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f});
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
    Apply();
    // Carries a line along z through the screen point into local space and cuts it with the plane
    // z = 0. The point has w = 1 and the direction w = 0, so translation affects only the point.
    Matrix4 inv = glm::inverse(transform().localToWorldMatrix());
    Vector4 o = inv * Vector4(screen.x, screen.y, 0.0f, 1.0f);
    Vector4 d = inv * Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    // The line runs along the plane when the rectangle is seen edge-on. There is no single hit
    // then, and local is left untouched.
    if (std::fabs(d.z) < 1e-6f) return false;
    float t = -o.z / d.z;
    local = Vector2(o.x + d.x * t, o.y + d.y * t);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Vector2 p;
    if (!ScreenPointToLocalPoint(screen, p)) return false;
    Rect r = rect();
    // All four edges count as inside, so a point on a shared edge hits both neighbours.
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Vector2 RectTransform::LocalPointToScreenPoint(Vector2 local) const {
    Apply();
    Vector3 w = transform().TransformPoint({local.x, local.y, 0.0f});
    return {w.x, w.y};
}

GameObject* CreateUIObject(std::string name, Transform* parent) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->SetLayer(kUiLayer);
    // Applied at once so the local position matches the default anchors before the caller changes
    // anything.
    go->AddComponent<RectTransform>()->Apply();
    return go;
}

RectTransform* CreateUIRect(std::string name, Transform* parent) {
    return CreateUIObject(std::move(name), parent)->GetComponent<RectTransform>();
}

RectTransform* RectOf(GameObject* object) { return object ? object->GetComponent<RectTransform>() : nullptr; }
RectTransform* RectOf(const Component* component) {
    return component ? component->gameObject().GetComponent<RectTransform>() : nullptr;
}

// ---- Canvas ----

float Canvas::ScaleFactorFor(Vector2 screen, Vector2 reference) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    // The smaller ratio lets the whole reference area fit. A screen of 1600 by 900 over 800 by 600
    // gives 2 and 1.5, so 1.5 is used, and the canvas becomes wider than its reference.
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

Vector2 Canvas::size() const {
    if (RectTransform* rt = GetComponent<RectTransform>()) return rt->size();
    // Without a rectangle the size comes from the last Fit, in canvas units.
    return m_fittedScreen / m_scaleFactor;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Fit() {
    RectTransform* rt = GetComponent<RectTransform>();
    // A nested canvas is laid out by its anchors like any other rectangle. Clearing the flag
    // matters when a former root has been moved under another canvas.
    if (!isRootCanvas()) {
        if (rt) {
            rt->m_canvasDriven = false;
            rt->ForceUpdate();
        }
        return;
    }
    Engine& e = Engine::Current();
    Vector2 screen(static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight()));
    m_scaleFactor = ScaleFactorFor(screen, referenceResolution);
    m_fittedScreen = screen;
    // Written only when they change: a write dirties every world matrix below.
    Transform& t = transform();
    Vector3 scale(m_scaleFactor, m_scaleFactor, 1.0f), centre(screen.x * 0.5f, screen.y * 0.5f, 0.0f);
    if (t.localScale() != scale) t.SetLocalScale(scale);
    if (t.rotation() != Quaternion(1, 0, 0, 0)) t.SetRotation(Quaternion(1, 0, 0, 0));
    // Compared with a tolerance because the world position is computed and may differ by rounding.
    if (glm::length(t.position() - centre) > 1e-4f) t.SetPosition(centre);
    if (rt) {
        Vector2 size = screen / m_scaleFactor;
        // Compared before the assignments below, which would make the old and new values equal.
        // The pivot of 0.5 puts the rectangle around the screen centre set above.
        bool changed = !rt->m_canvasDriven || rt->m_canvasSize != size || rt->m_pivot != Vector2(0.5f);
        rt->m_canvasDriven = true;
        rt->m_canvasSize = size;
        rt->m_pivot = Vector2(0.5f);
        if (changed) rt->ApplyChildren();
    }
}

void Canvas::Awake() {
    static int s_created = 0;
    // Counts up from 1 in the order in which Awake runs.
    m_creationIndex = ++s_created;
}

void Canvas::OnEnable() {
    UiSystem::Get().RegisterCanvas(this);
    Fit();
}

void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Find()) ui->UnregisterCanvas(this);
}

// ---- Graphics ----

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Color Graphic::DrawColor() const {
    // The tint is kept apart from the color, so a Selectable can change the look without losing
    // the color that was set. Groups fade the alpha only.
    Color c = Multiply(color, m_tint);
    c.a *= CanvasGroup::AlphaAt(gameObject());
    return c;
}

bool Graphic::HitTest(Vector2 screen) const {
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screen);
}

// NaN and infinity count as empty; clamp would let NaN through.
float Image::fill() const { return std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f; }

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite) return;
    rt->SetSize({static_cast<float>(sprite->width), static_cast<float>(sprite->height)});
}

Rect Image::FilledUvRect() const {
    // The part of the picture that is shown, in 0 to 1 coordinates. A horizontal fill of 0.3 from
    // origin 1 starts at 0.7 with width 0.3. A radial fill returns the whole square, and
    // FillCovers tests its angle.
    if (type != ImageType::Filled) return {0, 0, 1, 1};
    float f = fill();
    if (fillMethod == FillMethod::Horizontal) return fillOrigin == 1 ? Rect{1 - f, 0, f, 1} : Rect{0, 0, f, 1};
    if (fillMethod == FillMethod::Vertical) return fillOrigin == 1 ? Rect{0, 1 - f, 1, f} : Rect{0, 0, 1, f};
    return {0, 0, 1, 1};
}

bool Image::FillCovers(Vector2 uv) const {
    if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) return false;
    if (type != ImageType::Filled) return true;
    float f = fill();
    if (f >= 1.0f) return true;
    // Needed because the tests below include their edges: an empty fill would still cover points
    // on its starting edge.
    if (f <= 0.0f) return false;
    if (fillMethod != FillMethod::Radial360) {
        Rect r = FilledUvRect();
        return uv.x >= r.x && uv.x <= r.x + r.width && uv.y >= r.y && uv.y <= r.y + r.height;
    }
    // Angle swept from the origin side, measured about the centre in the fill's direction.
    Vector2 d = uv - Vector2(0.5f);
    // The centre has no direction to measure, so it counts as filled whenever anything is.
    if (d.x == 0.0f && d.y == 0.0f) return true;
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
    float start = kStart[std::clamp(fillOrigin, 0, 3)];
    float angle = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
    // From the top (90 degrees) clockwise, a point to the right at 0 is swept at 90, so it is
    // covered from a fill of 0.25. A point to the left at 180 gives -90, which Repeat turns into
    // 270.
    float swept = fillClockwise ? start - angle : angle - start;
    swept = Mathf::Repeat(swept, 360.0f);
    return swept <= f * 360.0f;
}

// ---- Selectables ----

Graphic* Selectable::ResolvedTarget() const {
    // An assigned graphic wins over one found on the same object.
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(gameObject()); }

void Selectable::RefreshLook() {
    Graphic* g = ResolvedTarget();
    if (!g) return;
    Color c = colors.normalColor;
    // Disabled is tested first, so it hides a press that is still held. The multiplied channels
    // are capped at 1.
    if (!IsInteractable()) c = colors.disabledColor;
    else if (IsPressed()) c = colors.pressedColor;
    float m = colors.colorMultiplier;
    g->SetTint({std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m)});
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (!IsInteractable()) return;
    // Only the state is recorded; the colour follows at the next RefreshLook.
    m_pressed = true;
    m_pointerInside = true;
}

// Does not ask whether it is interactable, so a press is released even if the control was disabled
// meanwhile.
void Selectable::OnPointerUp(const PointerEventData&) { m_pressed = false; }
void Selectable::OnPointerEnter(const PointerEventData&) { m_pointerInside = true; }
void Selectable::OnPointerExit(const PointerEventData&) { m_pointerInside = false; }

void Selectable::OnDisable() {
    // Cleared before RefreshLook, so the pressed colour does not linger on a disabled control.
    m_pressed = false;
    m_pointerInside = false;
    RefreshLook();
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

bool Button::Press() {
    // Clicks and direct calls share this check. The result says whether the handlers were run.
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace engine
