/*
 * Walks the object trees under the registered canvases to lay them out, hit-test them and collect
 * what to draw, and turns the one pointer's state into handler calls. Everything starts from
 * Canvases(), which prunes and sorts the list: hit tests take it backwards and drawing takes it
 * forwards, so the canvas drawn last is hit first. The input phase lays out before ProcessPointer
 * raycasts, and the late phase lays out again after updates. Press, click, drag and hover targets
 * live from frame to frame as Refs, because handlers may destroy objects in between.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDraw.h"

namespace engine {

namespace {

bool Usable(const Component& c) { return c.enabled() && !c.IsDestroyRequested(); }

// UI objects carry a rectangle that knows their UI components; anything else in a UI tree has none.
const UiComponents& ComponentsOf(const GameObject& go, RectTransform*& rt) {
    // Shared and static, so the reference returned for an object without a rectangle stays valid.
    static const UiComponents kNone;
    rt = go.GetComponent<RectTransform>();
    return rt ? rt->uiComponents() : kNone;
}

// Pointer input through the groups on one object, given what came from above.
bool BlocksThrough(const UiComponents& ui, bool fromAbove) {
    // Groups fold in list order. With false from above, a group that ignores its parents and
    // blocks gives true; a second one with blocksRaycasts off then gives false again.
    bool blocks = fromAbove;
    for (const CanvasGroup* g : ui.groups) {
        if (!Usable(*g)) continue;
        blocks = (g->ignoreParentGroups ? true : blocks) && g->blocksRaycasts;
    }
    return blocks;
}

const Mask* MaskOf(const UiComponents& ui) { return ui.mask && Usable(*ui.mask) ? ui.mask : nullptr; }

// Front to back: later children draw over earlier ones and every child over its parent, so the walk takes
// children last to first before the object's own graphics. Returns false to stop once `all` is null and a
// hit was found.
bool HitWalk(const Transform& t, Vector2 p, bool blocks, std::vector<Graphic*>* all, Graphic*& first) {
    const GameObject& go = t.gameObject();
    // True means "keep walking", so a skipped subtree does not end the search in its siblings.
    if (!go.activeSelf() || go.IsDestroyRequested()) return true;
    RectTransform* rt = nullptr;
    const UiComponents& ui = ComponentsOf(go, rt);
    blocks = BlocksThrough(ui, blocks);
    // A point outside the mask rules out the whole subtree, children included.
    if (MaskOf(ui) && rt && !rt->ContainsScreenPoint(p)) return true;
    const auto& children = t.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!HitWalk(**it, p, blocks, all, first)) return false;
    // Tested only after the children, since a group further down with ignoreParentGroups can turn
    // input back on for its own subtree.
    if (!blocks) return true;
    for (Graphic* g : ui.graphics) {
        if (!Usable(*g) || !g->raycastTarget) continue;
        if (!g->HitTest(p)) continue;
        if (!first) first = g;
        if (!all) return false;
        all->push_back(g);
    }
    return true;
}

// `parentRect` is the parent's rectangle; a node without a rectangle passes a zero one down, as its
// children would see it.
void LayoutWalk(const Transform& t, const Rect& parentRect) {
    GameObject& go = t.gameObject();
    // Only destroyed objects stop the walk. Inactive ones still get their rectangles; they just
    // skip the refresh of their looks.
    if (go.IsDestroyRequested()) return;
    Rect own{};
    RectTransform* rt = nullptr;
    const UiComponents& ui = ComponentsOf(go, rt);
    if (rt) {
        rt->ApplyWithParent(parentRect);
        own = rt->RectWithParent(parentRect);
    }
    if (go.activeSelf()) {
        for (Selectable* s : ui.selectables)
            if (Usable(*s)) s->RefreshLook();
    }
    for (Transform* c : t.children()) LayoutWalk(*c, own);
}

void DrawWalk(const Transform& t, bool clipped, Rect clip, float animatedScale, const std::vector<const Transform*>& scaling,
              std::vector<UiDrawItem>& out) {
    const GameObject& go = t.gameObject();
    if (!go.activeSelf() || go.IsDestroyRequested()) return;
    // Only scales being tweened count, and they multiply down the tree: 0.5 on a parent and 0.8 on
    // a child give 0.4. The absolute value keeps a flipped object's size positive.
    if (std::find(scaling.begin(), scaling.end(), &t) != scaling.end()) animatedScale *= std::fabs(t.localScale().y);
    RectTransform* rt = nullptr;
    const UiComponents& ui = ComponentsOf(go, rt);
    const Mask* mask = MaskOf(ui);
    Rect own = clip;
    bool ownClipped = clipped;
    if (mask) {
        Rect m = mask->ScreenClip();
        // Nested masks narrow each other. With no mask above, `clip` is just an empty rectangle,
        // and intersecting with it would hide everything.
        own = clipped ? IntersectRects(clip, m) : m;
        ownClipped = true;
    }
    for (const Graphic* g : ui.graphics) {
        if (!Usable(*g)) continue;
        // Hides the graphics of the mask's own object only; the children are still drawn, clipped
        // by it.
        if (mask && !mask->showMaskGraphic) continue;
        UiDrawItem item;
        item.graphic = g;
        item.localToWorld = t.localToWorldMatrix();
        // `rt` cannot be null here: an object without a rectangle has an empty graphics list.
        item.rect = rt->rect();
        item.color = g->DrawColor();
        item.clipped = ownClipped;
        item.clip = own;
        item.animatedScale = animatedScale;
        if (item.color.a <= 0.0f) continue;
        if (ownClipped && (own.width <= 0.0f || own.height <= 0.0f)) continue;
        out.push_back(item);
    }
    for (Transform* c : t.children()) DrawWalk(*c, ownClipped, own, animatedScale, scaling, out);
}

// The nearest object from `from` upwards with an enabled component implementing I.
template <class I>
GameObject* HandlerObject(GameObject* from) {
    // The search includes `from` itself; a null `from` gives null.
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject().components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled() && !c->IsDestroyRequested()) return &t->gameObject();
    }
    return nullptr;
}

template <class I, class F>
void Send(GameObject* go, F&& call) {
    if (!go || go->IsDestroyRequested()) return;
    // The targets are gathered as Refs before the first call, because a handler may add, remove or
    // destroy components. Each is checked again just before its own call.
    std::vector<Ref<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets) {
        Component* c = r.get();
        if (c && c->isActiveAndEnabled() && !c->IsDestroyRequested()) call(*dynamic_cast<I*>(c));
    }
}

}  // namespace

UiSystem& UiSystem::Get() {
    Engine& e = Engine::Current();
    if (UiSystem* s = e.GetService<UiSystem>()) return *s;
    // The constructor hooks into the engine's phases, so the first call here is what sets the UI
    // running.
    return *e.SetService(std::make_shared<UiSystem>(e));
}

// Never creates the UI: null without a current engine as well as when the engine has none yet.
UiSystem* UiSystem::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetService<UiSystem>() : nullptr;
}

UiSystem::UiSystem(Engine& engine) : m_engine(engine) {
    m_inputSystem = engine.AddSystem(FramePhase::Input, [this] {
        LayoutAll();
        ProcessPointer(m_engine.input());
    });
    m_lateSystem = engine.AddSystem(FramePhase::LateUpdate, [this] { LayoutAll(); });
    engine.input().pointerOverUiQuery = [this] { return IsPointerOverUi(); };
    // Whichever renderer runs draws the UI over the scene from now on.
    UiDrawing::Install(engine);
}

// The callbacks hold a bare `this`, so each has to be taken back here, while the engine reference
// is still valid.
UiSystem::~UiSystem() {
    m_engine.RemoveSystem(m_inputSystem);
    m_engine.RemoveSystem(m_lateSystem);
    m_engine.input().pointerOverUiQuery = nullptr;
}

void UiSystem::RegisterCanvas(Canvas* canvas) {
    // Registering twice has no effect; a double entry would lay out and draw the tree twice.
    for (auto& c : m_canvases)
        if (c.get() == canvas) return;
    m_canvases.emplace_back(canvas);
}

void UiSystem::UnregisterCanvas(Canvas* canvas) {
    m_canvases.erase(std::remove_if(m_canvases.begin(), m_canvases.end(),
                                    [canvas](const Ref<Canvas>& c) { return !c || c.get() == canvas; }),
                     m_canvases.end());
}

void UiSystem::Sort() const {
    // Sorting order can change at any time; the list is short.
    m_canvases.erase(std::remove_if(m_canvases.begin(), m_canvases.end(), [](const Ref<Canvas>& c) { return !c; }),
                     m_canvases.end());
    std::stable_sort(m_canvases.begin(), m_canvases.end(), [](const Ref<Canvas>& a, const Ref<Canvas>& b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->creationIndex() < b->creationIndex();
    });
}

std::vector<Canvas*> UiSystem::Canvases() const {
    Sort();
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& r : m_canvases)
        if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && !c->IsDestroyRequested() && c->isRootCanvas()) out.push_back(c);
    return out;
}

void UiSystem::LayoutAll() {
    for (Canvas* c : Canvases()) {
        c->Fit();
        LayoutWalk(c->transform(), Rect{});
    }
}

Graphic* UiSystem::Raycast(Vector2 screen) const {
    auto canvases = Canvases();
    Graphic* first = nullptr;
    // Highest sorting order first, ending at the first canvas with a hit.
    for (auto it = canvases.rbegin(); it != canvases.rend() && !first; ++it)
        HitWalk((*it)->transform(), screen, true, nullptr, first);
    return first;
}

void UiSystem::RaycastAll(Vector2 screen, std::vector<Graphic*>& out) const {
    out.clear();
    auto canvases = Canvases();
    Graphic* first = nullptr;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) HitWalk((*it)->transform(), screen, true, &out, first);
}

bool UiSystem::CurrentOverUi() const { return Raycast(m_engine.input().pointerPosition()) != nullptr; }

bool UiSystem::IsPointerOverUi() const {
    // The answer the event system acted on this frame; code that asks before any frame ran gets a fresh one.
    if (m_overUiFrame == m_engine.time().frameCount) return m_overUi;
    return CurrentOverUi();
}

void UiSystem::ProcessPointer(const InputState& input) {
    Vector2 pos = input.pointerPosition();
    // One raycast serves the whole call, so changes that handlers make to the UI count from the
    // next one.
    Graphic* hitGraphic = Raycast(pos);
    m_overUi = hitGraphic != nullptr;
    m_overUiFrame = m_engine.time().frameCount;
    GameObject* hit = hitGraphic ? &hitGraphic->gameObject() : nullptr;

    PointerEventData e;
    e.position = pos;
    e.pressPosition = m_pressPosition;
    e.delta = pos - m_lastPosition;
    e.hitObject = hit;

    auto setHover = [&](GameObject* target) {
        if (m_hover.get() == target) return;
        GameObject* old = m_hover.get();
        // Set before the events go out; a hovered object that has since gone reads as null and
        // gets no exit.
        m_hover = target;
        Send<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
        Send<IPointerEnterHandler>(target, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    };

    if (input.pointerDown()) {
        m_pressPosition = pos;
        e.pressPosition = pos;
        // The pointer may have jumped here since the last position, which is not movement of this
        // press.
        e.delta = Vector2(0.0f);
        setHover(HandlerObject<IPointerEnterHandler>(hit));
        GameObject* down = HandlerObject<IPointerDownHandler>(hit);
        GameObject* click = HandlerObject<IPointerClickHandler>(hit);
        Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        // An object that only handles clicks still counts as pressed, since the click on release
        // needs a non-null press.
        m_press = down ? down : click;
        m_clickable = click;
        m_drag = HandlerObject<IDragHandler>(hit);
        m_dragging = false;
        m_eligibleForClick = true;
    } else if (input.pointerHeld()) {
        if (pos != m_lastPosition) setHover(HandlerObject<IPointerEnterHandler>(hit));
        if (GameObject* drag = m_drag.get()) {
            // Measured from the press, so slow movement adds up: from (100, 100) to (106, 108) is
            // 10 pixels and starts a drag at the default threshold.
            if (!m_dragging && glm::length(pos - m_pressPosition) >= dragThreshold) {
                m_dragging = true;
                e.dragging = true;
                Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnBeginDrag(e); });
                // A drag takes the press away from a button under it: no click on release.
                if (m_press.get() != drag) {
                    Send<IPointerUpHandler>(m_press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                    m_press.reset();
                    m_eligibleForClick = false;
                }
            }
            if (m_dragging && pos != m_lastPosition) {
                e.dragging = true;
                Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
            }
        }
    }

    // Not an else branch: a press and release in the same frame still make a full click.
    if (input.pointerUp()) {
        e.dragging = m_dragging;
        GameObject* press = m_press.get();
        Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        GameObject* clickHere = HandlerObject<IPointerClickHandler>(hit);
        // Handler objects are compared, not graphics, so pressing one child of a button and
        // releasing on another still clicks it.
        if (m_eligibleForClick && clickHere && clickHere == m_clickable.get() && press)
            Send<IPointerClickHandler>(clickHere, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        if (m_dragging) Send<IDragHandler>(m_drag.get(), [&](IDragHandler& h) { h.OnEndDrag(e); });
        // Cleared after the calls, so pressedObject() still answers inside the release handlers.
        m_press.reset();
        m_clickable.reset();
        m_drag.reset();
        m_dragging = false;
        m_eligibleForClick = false;
        setHover(nullptr);  // a finger that lifts is over nothing
    }
    // Comes last, as the delta and the movement tests above compare with the previous position.
    m_lastPosition = pos;
}

void UiSystem::CollectDrawList(std::vector<UiDrawItem>& out) const {
    out.clear();
    // Cleared even when there is no tween system, so no transform from an earlier frame is
    // matched.
    m_scaling.clear();
    if (const TweenSystem* tweens = m_engine.GetService<TweenSystem>()) tweens->ScalingTransforms(m_scaling);
    for (Canvas* c : Canvases()) DrawWalk(c->transform(), false, Rect{}, 1.0f, m_scaling, out);
}

// ---- Masks ----

Rect IntersectRects(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // {0, 0, 100, 50} and {80, 20, 100, 100} give {80, 20, 20, 30}. Rectangles that do not meet
    // would get a negative size; clamped to zero, they are dropped by DrawWalk.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool RectContains(const Rect& r, Vector2 p) {
    // All four edges count as inside.
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Rect Mask::ScreenClip() const {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return {};
    // The clip is the upright box around the corners, so a rotated mask clips to more than its own
    // shape: corners (10, 0), (20, 10), (10, 20), (0, 10) give {0, 0, 20, 20}.
    auto corners = rt->GetWorldCorners();
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vector3& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine
