// The UI of one engine: its canvases, the layout pass, hit tests front to back and the event system that
// routes the one pointer to UI components. Created on first use and kept as an engine service; it runs in
// the input phase (layout, then pointer events) and again after LateUpdate (layout and looks for drawing).
#pragma once

#include <memory>
#include <vector>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/scene/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerEvents.h"

namespace engine {

class Canvas;
class Engine;
class GameObject;
class Graphic;
class InputState;
class Transform;

// One graphic to draw, in drawing order (back to front).
struct UiDrawItem {
    const Graphic* graphic = nullptr;
    Matrix4 localToWorld{1.0f};  // world space is screen pixels
    Rect rect;                   // the graphic's rectangle in its local space
    Color color;                 // colour x tint x group opacity
    bool clipped = false;
    Rect clip;                   // screen pixels, when clipped
    // The part of its scale that scale tweens on it and its parents put there right now (1: none): a text
    // whose size animates is drawn from a few rasterised sizes instead of one per frame.
    float animatedScale = 1.0f;
};

class UiSystem {
public:
    // Pointer movement (screen pixels) after which a press on a scroll list becomes a drag.
    float dragThreshold = 10.0f;

    // The current engine's UI, created on first use.
    static UiSystem& Get();
    // The current engine's UI if it has one.
    static UiSystem* Find();

    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    void RegisterCanvas(Canvas* canvas);
    void UnregisterCanvas(Canvas* canvas);
    // Enabled root canvases in drawing order (lowest sorting order first).
    std::vector<Canvas*> Canvases() const;

    // Fits every canvas to the screen, lays out every rectangle and puts the looks on selectables.
    void LayoutAll();

    // The frontmost graphic under a screen point that takes pointer input (through masks and canvas groups).
    Graphic* Raycast(Vector2 screen) const;
    // Every such graphic, front to back.
    void RaycastAll(Vector2 screen, std::vector<Graphic*>& out) const;

    // Whether this frame's pointer is over a UI graphic that takes pointer input.
    bool IsPointerOverUi() const;

    // Runs the event system on the frame's pointer state.
    void ProcessPointer(const InputState& input);
    // The object a press went to and has not been released yet, or null.
    GameObject* pressedObject() const { return m_press.get(); }

    void CollectDrawList(std::vector<UiDrawItem>& out) const;

private:
    void Sort() const;
    bool CurrentOverUi() const;

    Engine& m_engine;
    mutable std::vector<Ref<Canvas>> m_canvases;
    int m_inputSystem = 0;
    int m_lateSystem = 0;

    // Event system state for the one pointer.
    Ref<GameObject> m_press;      // receives the release
    Ref<GameObject> m_clickable;  // the click handler the press landed on
    Ref<GameObject> m_drag;       // the drag handler the press landed on
    Ref<GameObject> m_hover;      // enter/exit handler under the pointer
    bool m_dragging = false;
    bool m_eligibleForClick = false;
    Vector2 m_pressPosition{0.0f};
    Vector2 m_lastPosition{0.0f};
    long long m_overUiFrame = -1;
    bool m_overUi = false;
    // Scratch for drawing: the transforms scale tweens play on this frame.
    mutable std::vector<const Transform*> m_scaling;
};

}  // namespace engine
