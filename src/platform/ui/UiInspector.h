// Headless inspection of the UI: objects by their path of names, their screen rectangles, a JSON dump of the
// tree, and the scripted input verb that presses a UI object.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"
#include "platform/math/Math.h"

namespace engine {

class GameObject;

// The object at a path of names ("UI_ResultPage/btn_collect"). The first name may be any object in the
// scenes (active ones first, front canvases first); the rest are children below it, one name per level.
GameObject* FindUiObject(std::string_view path);
// The full path of names from the object's root ("Canvas/UI_ResultPage/btn_collect").
std::string UiPathOf(const GameObject& object);
// Screen-aligned bounds of a UI object's rectangle in pixels, origin bottom left.
Rect ScreenRectOf(const GameObject& object);
// Where a press on the object lands: the centre of its rectangle, in screen pixels. False with a reason when
// the object is missing, inactive or not a UI object.
bool UiClickPoint(std::string_view path, Vector2& screen, std::string& error);
// Every root canvas and its objects: name, path, active, screen rectangle, and text / button state.
nlohmann::json UiTreeJson();

// Adds `<seconds> click <path>` to scripted input: a press and a release on the centre of that UI object.
// The app calls this once at start-up.
void RegisterUiScriptVerbs();

}  // namespace engine
