// Buttons: a click is a release inside after a press inside. Selectable carries the interactable switch and
// the looks (normal, pressed, disabled) it puts on its target graphic.
#pragma once

#include "platform/scene/Object.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace engine {

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    bool interactable = true;
    // The graphic that shows the pressed and disabled looks; the object's own graphic when left empty.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    // Its own switch, and no canvas group above it turns interaction off.
    bool IsInteractable() const;
    bool IsPressed() const { return m_pressed && m_pointerInside; }
    void SetInteractable(bool on) { interactable = on; }
    // Puts the look of the current state on the target graphic (the UI system calls this every frame).
    void RefreshLook();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;

    void Awake() override;
    void OnDisable() override;

protected:
    Graphic* ResolvedTarget() const;

private:
    bool m_pressed = false;
    bool m_pointerInside = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;

    void OnPointerClick(const PointerEventData& e) override;
    // A click from code or tools: runs the listeners if the button is active and interactable.
    bool Press();
};

}  // namespace engine
