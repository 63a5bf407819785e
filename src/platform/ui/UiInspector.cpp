/*
 * Looks up scene objects by slash-separated names and turns them into screen rectangles, press
 * points and a JSON tree. A scripted click runs from the registered verb through UiClickPoint,
 * which lays out the UI, resolves the path with FindUiObject and takes the centre of the rectangle
 * found. The JSON dump lays out once as well, then recurses down from each canvas. Layout has to
 * come before any rectangle is read, and ScreenRectOf leaves that to its caller.
 */
#include "platform/ui/UiInspector.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace engine {

namespace {

// Pre-order walk, so a parent lands in the list before its descendants. An object awaiting
// destruction hides its whole subtree; inactive ones are still collected.
void Collect(GameObject& go, std::string_view name, std::vector<GameObject*>& out) {
    if (go.IsDestroyRequested()) return;
    if (go.name() == name) out.push_back(&go);
    for (Transform* c : go.transform().children()) Collect(c->gameObject(), name, out);
}

std::string Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    // Blank input must leave here, since substr with npos as its start would throw.
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

}  // namespace

GameObject* FindUiObject(std::string_view rawPath) {
    Engine* e = Engine::CurrentOrNull();
    std::string path = Trim(rawPath);
    if (!e || path.empty()) return nullptr;
    // "UI_ResultPage/btn_collect" splits into "UI_ResultPage" and "btn_collect". Without a slash,
    // substr(0, npos) takes the whole path and rest stays empty.
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);

    // Front canvases first (what the player sees on top), then every other root in the scenes.
    std::vector<GameObject*> roots;
    if (UiSystem* ui = UiSystem::Find()) {
        auto canvases = ui->Canvases();
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) roots.push_back(&(*it)->gameObject());
    }
    for (GameObject* r : e->world().RootObjects())
        if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);

    std::vector<GameObject*> candidates;
    for (GameObject* r : roots) Collect(*r, first, candidates);
    // The partition must be stable: within the active and the inactive group, front canvases keep
    // their lead.
    std::stable_partition(candidates.begin(), candidates.end(), [](GameObject* g) { return g->activeInHierarchy(); });
    // An active candidate can still lead to an inactive child, so the search goes on and keeps the
    // first such match as a fallback. That lets UiClickPoint report "not active" instead of "no UI
    // object".
    GameObject* inactiveMatch = nullptr;
    for (GameObject* c : candidates) {
        GameObject* found = c;
        if (!rest.empty()) {
            Transform* t = c->transform().Find(rest);
            found = t ? &t->gameObject() : nullptr;
        }
        if (!found) continue;
        if (found->activeInHierarchy()) return found;
        if (!inactiveMatch) inactiveMatch = found;
    }
    return inactiveMatch;
}

// Collects names from the object up to its root, then joins them in reverse. Same-named siblings
// share one path, so looking it up again may find another object.
std::string UiPathOf(const GameObject& object) {
    std::vector<const std::string*> names;
    for (const Transform* t = &object.transform(); t; t = t->parent()) names.push_back(&t->gameObject().name());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return path;
}

namespace {
std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}
}  // namespace

Rect ScreenRectOf(const GameObject& object) {
    RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) {
        Vector3 p = object.transform().position();
        return {p.x, p.y, 0, 0};
    }
    auto corners = rt->GetWorldCorners();
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    // Taking the extremes of all corners also covers turned rectangles: a square of side 10 turned
    // 45 degrees gives a box about 14.1 wide.
    for (auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// On success only the point is written, on failure only the error.
bool UiClickPoint(std::string_view path, Vector2& screen, std::string& error) {
    if (UiSystem* ui = UiSystem::Find()) ui->LayoutAll();
    GameObject* go = FindUiObject(path);
    if (!go) {
        error = "no UI object at " + Quoted(Trim(path));
        return false;
    }
    if (!go->activeInHierarchy()) {
        error = "UI object " + Quoted(UiPathOf(*go)) + " is not active";
        return false;
    }
    RectTransform* rt = go->GetComponent<RectTransform>();
    // FindUiObject also searches roots that are not canvases, so the match may have no rectangle.
    if (!rt) {
        error = Quoted(UiPathOf(*go)) + " is not a UI object";
        return false;
    }
    Vector3 c = rt->WorldCenter();
    screen = {c.x, c.y};
    return true;
}

namespace {
nlohmann::json NodeJson(GameObject& go) {
    nlohmann::json n;
    n["name"] = go.name();
    n["path"] = UiPathOf(go);
    n["active"] = go.activeInHierarchy();
    if (go.GetComponent<RectTransform>()) {
        Rect r = ScreenRectOf(go);
        n["rect"] = {r.x, r.y, r.width, r.height};
    }
    if (Text* t = go.GetComponent<Text>()) n["text"] = t->text;
    if (Image* i = go.GetComponent<Image>()) {
        // An empty name means an Image without a sprite; a missing key means no Image at all.
        n["sprite"] = i->sprite ? i->sprite->name : "";
        if (i->type == ImageType::Filled) n["fill"] = i->fill();
    }
    if (Button* b = go.GetComponent<Button>()) n["interactable"] = b->IsInteractable();
    nlohmann::json children = nlohmann::json::array();
    for (Transform* c : go.transform().children()) children.push_back(NodeJson(c->gameObject()));
    if (!children.empty()) n["children"] = std::move(children);
    return n;
}
}  // namespace

nlohmann::json UiTreeJson() {
    nlohmann::json out = nlohmann::json::array();
    UiSystem* ui = UiSystem::Find();
    if (!ui) return out;
    ui->LayoutAll();
    for (Canvas* c : ui->Canvases()) out.push_back(NodeJson(c->gameObject()));
    return out;
}

void RegisterUiScriptVerbs() {
    ScriptedInput::AddVerb("click", [](const std::string& args, std::vector<InputEvent>& out, std::string& error) {
        Vector2 at;
        if (Trim(args).empty()) {
            error = "'click' needs a path of UI object names";
            return false;
        }
        if (!UiClickPoint(args, at, error)) return false;
        // Both events share one point, and the press must precede the release.
        out.push_back({InputEvent::Type::PointerDown, at, KeyCode::None});
        out.push_back({InputEvent::Type::PointerUp, at, KeyCode::None});
        return true;
    });
}

}  // namespace engine
