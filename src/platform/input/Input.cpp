/*
 * Turns each frame's events into pointer and key state, and plays timed scripts as a source of
 * such events. Engine::Frame polls the source first and then hands the list to BeginFrame, after
 * which the static Input functions report that state until the next frame. ScriptedInput::Parse
 * checks a whole script before any of it runs, and Poll later emits the actions whose time has
 * come. Verbs beyond the built-in ones come from a table shared by all scripts.
 */
#include "platform/input/Input.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace engine {

// Call once a frame, even with no events, because the down and up marks last a single frame. A
// key's value is made of bits: 1 for pressed this frame, 2 for held, 4 for released this frame.
void InputState::BeginFrame(const std::vector<InputEvent>& events) {
    m_down = false;
    m_up = false;
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        // Keeps just the held bit and erases keys left with nothing, so the map does not grow with
        // each key ever used.
        it->second &= 2;
        it = it->second == 0 ? m_keys.erase(it) : std::next(it);
    }
    // Delivers the release put off by the last frame, before new events, so a new press in this
    // frame is accepted.
    if (m_pendingUp) {
        m_pendingUp = false;
        m_held = false;
        m_up = true;
        m_position = m_pendingUpPosition;
    }
    for (const InputEvent& e : events) {
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                // A press while held is ignored, which includes one that follows a put-off release
                // in the same frame.
                if (m_held) break;
                m_down = true;
                m_held = true;
                m_position = e.position;
                break;
            case InputEvent::Type::PointerUp:
                if (!m_held) break;
                // A press and release in one frame are spread over two: this frame reads down and
                // held, the next reads up. Code that polls the held state thus sees even the
                // shortest tap.
                if (m_down) {
                    m_pendingUp = true;
                    m_pendingUpPosition = e.position;
                } else {
                    m_held = false;
                    m_up = true;
                    m_position = e.position;
                }
                break;
            case InputEvent::Type::PointerMove:
                // After a put-off release the pointer stays put for the rest of the frame; the
                // release position is applied with the release.
                if (!m_pendingUp) m_position = e.position;
                break;
            case InputEvent::Type::KeyDown:
                // Repeated key-down events for a held key do not count as new presses.
                if (!(m_keys[e.key] & 2)) m_keys[e.key] = 1 | 2;
                break;
            case InputEvent::Type::KeyUp:
                // A key pressed and released within one frame still reads as pressed this frame.
                if (m_keys[e.key] & 2) m_keys[e.key] = (m_keys[e.key] & 1) | 4;
                break;
        }
    }
}

bool InputState::GetKeyDown(KeyCode key) const {
    auto it = m_keys.find(key);
    return it != m_keys.end() && (it->second & 1);
}
bool InputState::GetKey(KeyCode key) const {
    auto it = m_keys.find(key);
    return it != m_keys.end() && (it->second & 2);
}
bool InputState::GetKeyUp(KeyCode key) const {
    auto it = m_keys.find(key);
    return it != m_keys.end() && (it->second & 4);
}

// There is one pointer, read as button 0; other buttons report false.
bool Input::GetMouseButtonDown(int button) { return button == 0 && Engine::Current().input().pointerDown(); }
bool Input::GetMouseButton(int button) { return button == 0 && Engine::Current().input().pointerHeld(); }
bool Input::GetMouseButtonUp(int button) { return button == 0 && Engine::Current().input().pointerUp(); }
Vector3 Input::mousePosition() {
    Vector2 p = Engine::Current().input().pointerPosition();
    return {p.x, p.y, 0.0f};
}
bool Input::GetKeyDown(KeyCode key) { return Engine::Current().input().GetKeyDown(key); }
bool Input::GetKey(KeyCode key) { return Engine::Current().input().GetKey(key); }
int Input::touchCount() { return static_cast<int>(Engine::Current().input().touches.size()); }
Touch Input::GetTouch(int index) {
    auto& t = Engine::Current().input().touches;
    // An index out of range gives a default Touch.
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : Touch{};
}
bool Input::multiTouchEnabled() { return Engine::Current().input().multiTouchEnabled; }
void Input::SetMultiTouchEnabled(bool enabled) { Engine::Current().input().multiTouchEnabled = enabled; }
void Input::SetPointerOverUiQuery(std::function<bool()> query) {
    Engine::Current().input().pointerOverUiQuery = std::move(query);
}
bool Input::IsPointerOverUi() {
    auto& query = Engine::Current().input().pointerOverUiQuery;
    // Until a query is set, the pointer counts as not over the UI.
    return query ? query() : false;
}

namespace {
std::map<std::string, ScriptedInput::VerbHandler>& Verbs() {
    // Built on first use, so verbs can be added during static initialization, whatever order the
    // source files are initialized in.
    static std::map<std::string, ScriptedInput::VerbHandler> verbs;
    return verbs;
}
}  // namespace

// Adding a verb again replaces its handler. Verbs must be added before Parse, which rejects
// unknown ones, and they cannot replace down, move, up or back, which are matched first.
void ScriptedInput::AddVerb(const std::string& verb, VerbHandler handler) { Verbs()[verb] = std::move(handler); }
bool ScriptedInput::HasVerb(const std::string& verb) { return Verbs().count(verb) > 0; }

// Each line holds a time, a verb and the verb's arguments. The first bad line rejects the whole
// script: the result is null and `error` gives the source name and line number.
std::unique_ptr<ScriptedInput> ScriptedInput::Parse(const std::string& text, const std::string& sourceName,
                                                    std::string& error) {
    auto script = std::unique_ptr<ScriptedInput>(new ScriptedInput());
    script->m_source = sourceName;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    double lastTime = 0.0;
    while (std::getline(lines, line)) {
        ++lineNo;
        // A # starts a comment anywhere on the line, even within a verb's arguments.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string timeText;
        if (!(in >> timeText)) continue;  // blank line
        auto fail = [&](const std::string& why) {
            error = sourceName + ":" + std::to_string(lineNo) + ": " + why;
            return nullptr;
        };
        Action a;
        a.line = lineNo;
        try {
            size_t used = 0;
            a.time = std::stod(timeText, &used);
            // stod stops at the first character it cannot use, so "1.5s" would pass as 1.5 without
            // this test.
            if (used != timeText.size()) return fail("time '" + timeText + "' is not a number");
        } catch (...) {
            return fail("time '" + timeText + "' is not a number");
        }
        // stod also accepts "nan" and "inf". NaN makes the comparisons below false, so it would
        // slip past them.
        if (!std::isfinite(a.time) || a.time > kMaxScriptSeconds) {
            return fail("time '" + timeText + "' is not a time from 0 to " + std::to_string(static_cast<int>(kMaxScriptSeconds)) + " seconds");
        }
        if (a.time < 0.0) return fail("time '" + timeText + "' is negative");
        // Poll stops at the first action that is not yet due, so times must not go down. Equal
        // times are allowed and keep their order.
        if (a.time < lastTime) return fail("time '" + timeText + "' is earlier than the line before");
        lastTime = a.time;
        if (!(in >> a.verb)) return fail("missing action after the time");
        std::getline(in, a.args);
        if (auto first = a.args.find_first_not_of(" \t"); first != std::string::npos) a.args.erase(0, first);
        else a.args.clear();
        if (a.verb == "down" || a.verb == "move") {
            std::istringstream args(a.args);
            float x = 0, y = 0;
            std::string rest;
            // Reading a further word catches extra arguments: "10 20 30" fails.
            if (!(args >> x >> y) || (args >> rest)) return fail("'" + a.verb + "' needs two numbers: <x> <y>, got '" + a.args + "'");
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxScriptCoordinate || std::fabs(y) > kMaxScriptCoordinate) {
                return fail("'" + a.verb + "' needs screen pixels within " + std::to_string(static_cast<int>(kMaxScriptCoordinate)) + ", got '" + a.args + "'");
            }
            a.position = {x, y};
        } else if (a.verb == "up" || a.verb == "back") {
            if (!a.args.empty()) return fail("'" + a.verb + "' takes no arguments, got '" + a.args + "'");
        } else if (!HasVerb(a.verb)) {
            return fail("unknown action '" + a.verb + "'");
        }
        script->m_actions.push_back(std::move(a));
    }
    return script;
}

// The path serves as the source name, so messages read as path and line.
std::unique_ptr<ScriptedInput> ScriptedInput::LoadFile(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot open input script";
        return nullptr;
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    return Parse(buffer.str(), path, error);
}

void ScriptedInput::Poll(double time, std::vector<InputEvent>& out) {
    // Frame times are sums of rounded fractions; the slack keeps an action from running a frame
    // late when the sum falls just short.
    constexpr double kEpsilon = 1e-6;
    while (m_next < m_actions.size() && m_actions[m_next].time <= time + kEpsilon) {
        // Advances before acting, so an action runs once even if it fails. One poll can run
        // several actions after a long frame.
        const Action& a = m_actions[m_next++];
        if (a.verb == "down") {
            out.push_back({InputEvent::Type::PointerDown, a.position, KeyCode::None});
        } else if (a.verb == "move") {
            out.push_back({InputEvent::Type::PointerMove, a.position, KeyCode::None});
        } else if (a.verb == "up") {
            // Release where the pointer is: its last position, or where this frame's events moved it.
            Vector2 at = Engine::Current().input().pointerPosition();
            // pointerPosition() is still last frame's value, because BeginFrame runs after Poll.
            // The last down or move in `out` wins, so "down 10 20" and "up" due together release
            // at 10, 20.
            for (const InputEvent& e : out)
                if (e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove) at = e.position;
            out.push_back({InputEvent::Type::PointerUp, at, KeyCode::None});
        } else if (a.verb == "back") {
            // Both events go out together; BeginFrame still reports the press for this frame.
            out.push_back({InputEvent::Type::KeyDown, {}, KeyCode::Escape});
            out.push_back({InputEvent::Type::KeyUp, {}, KeyCode::Escape});
        } else {
            std::string error;
            auto it = Verbs().find(a.verb);
            // The handler may append events to `out`. A failure is logged with the script line and
            // playback goes on.
            if (it == Verbs().end() || !it->second(a.args, out, error)) {
                Log::Error(m_source + ":" + std::to_string(a.line) + ": " + a.verb + " " + a.args + ": " +
                           (error.empty() ? "action failed" : error));
            }
        }
    }
}

}  // namespace engine
