// What a UI component implements to hear the pointer. The event system sends each event to the nearest
// object, from the one hit upwards, that has a component implementing the handler.
#pragma once

#include "platform/math/Math.h"

namespace engine {

class GameObject;

struct PointerEventData {
    Vector2 position{0.0f};       // screen pixels, origin bottom left
    Vector2 pressPosition{0.0f};
    Vector2 delta{0.0f};          // movement since the last event
    GameObject* hitObject = nullptr;  // the graphic under the pointer, if any
    bool dragging = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};
// Drags start once the pointer has moved past the drag threshold while held.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
    virtual void OnDrag(const PointerEventData& e) = 0;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

}  // namespace engine
