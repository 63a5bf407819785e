/*
 * Asks for touch 0 only when the touch count is above zero, and for UI contact only once a press
 * has begun.
 */
#include "core/util/InputExtension.h"

#include "platform/input/Input.h"

bool InputExtension::IsTouchUI() {
    const bool pressBegan = engine::Input::GetMouseButtonDown(0) ||
                            (engine::Input::touchCount() > 0 &&
                             engine::Input::GetTouch(0).phase == engine::TouchPhase::Began);
    return pressBegan && engine::Input::IsPointerOverUi();
}
