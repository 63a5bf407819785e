// One pointer (finger or mouse) and the back key, fed each frame from an input source.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

enum class KeyCode { None, Escape, Space, Back };
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
    enum class Type { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
    Type type = Type::PointerMove;
    Vector2 position{0.0f};  // screen pixels, origin bottom left
    KeyCode key = KeyCode::None;
};

// Where a frame's events come from: the window, a script, a recording.
class IInputSource {
public:
    virtual ~IInputSource() = default;
    // Appends the events due by `time` (seconds since start, real time).
    virtual void Poll(double time, std::vector<InputEvent>& out) = 0;
};

// The pointer and keys as game code sees them during one frame.
class InputState {
public:
    // Starts a frame: clears this-frame flags and applies the events. A release that arrives in the same
    // frame as its press is held over to the next frame, so every press is seen as held at least once.
    void BeginFrame(const std::vector<InputEvent>& events);

    bool pointerDown() const { return m_down; }
    bool pointerHeld() const { return m_held; }
    bool pointerUp() const { return m_up; }
    Vector2 pointerPosition() const { return m_position; }
    bool GetKeyDown(KeyCode key) const;
    bool GetKey(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;

    // Touches; desktop pointers count as the mouse, so this is empty there.
    std::vector<Touch> touches;
    bool multiTouchEnabled = true;
    // Asked by Input::IsPointerOverUi; the UI system sets it. Kept per engine so a query bound to one
    // engine's UI never outlives it.
    std::function<bool()> pointerOverUiQuery;

private:
    bool m_down = false, m_held = false, m_up = false;
    bool m_pendingUp = false;
    Vector2 m_pendingUpPosition{0.0f};
    Vector2 m_position{0.0f};
    std::map<KeyCode, int> m_keys;  // bit 1 down this frame, bit 2 held, bit 4 up this frame
};

// Static view of the current engine's input, in the words game code uses.
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static int touchCount();
    static Touch GetTouch(int index);
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    // Whether the pointer is over a UI element, as the UI system answers it; false while none is set.
    static void SetPointerOverUiQuery(std::function<bool()> query);
    static bool IsPointerOverUi();
};

// Plays a script of timed actions, one per line ('#' starts a comment):
//   <seconds> down <x> <y>     press at screen pixel (x, y), origin bottom left
//   <seconds> move <x> <y>
//   <seconds> up
//   <seconds> back             the back key
//   <seconds> <verb> <args>    a verb registered with AddVerb (the UI adds "click <path>")
class ScriptedInput : public IInputSource {
public:
    // Turns a custom verb's argument text into events, or returns false with a message.
    using VerbHandler = std::function<bool(const std::string& args, std::vector<InputEvent>& out, std::string& error)>;

    // Latest time a script may name, in seconds (ten hours), and the largest pointer coordinate, in pixels:
    // beyond them a line is a typing slip, and NaN or infinity would stall every later line.
    static constexpr double kMaxScriptSeconds = 36000.0;
    static constexpr float kMaxScriptCoordinate = 100000.0f;

    // Parses the script; on a bad line returns null and sets `error` ("script.txt:3: ...").
    static std::unique_ptr<ScriptedInput> Parse(const std::string& text, const std::string& sourceName, std::string& error);
    static std::unique_ptr<ScriptedInput> LoadFile(const std::string& path, std::string& error);

    static void AddVerb(const std::string& verb, VerbHandler handler);
    static bool HasVerb(const std::string& verb);

    void Poll(double time, std::vector<InputEvent>& out) override;
    bool Finished() const { return m_next >= m_actions.size(); }
    double LastActionTime() const { return m_actions.empty() ? 0.0 : m_actions.back().time; }

private:
    struct Action {
        double time = 0.0;
        std::string verb;
        std::string args;
        Vector2 position{0.0f};
        int line = 0;
    };
    std::string m_source;
    std::vector<Action> m_actions;
    size_t m_next = 0;
};

}  // namespace engine
