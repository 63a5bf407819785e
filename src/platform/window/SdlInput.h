// Turns SDL events into the engine's input: the mouse's button, a touch and the Space key all act as the one
// pointer (held while any of them is held), Escape and the Android back key as the back key. Positions are
// mapped from window points to the letterboxed screen in pixels, origin at the bottom left.
#pragma once

#include <vector>

#include <SDL.h>

#include "platform/app/Application.h"
#include "platform/input/Input.h"

namespace engine {

// Where the game's screen sits in the window.
struct WindowGeometry {
    int windowWidth = 0, windowHeight = 0;      // points, as mouse events count them
    int drawableWidth = 0, drawableHeight = 0;  // pixels (more than points on high-DPI displays)
    Rect viewport;                              // the screen inside the drawable, origin bottom left
};

// The largest rectangle of the given shape (width over height) centred in the drawable.
Rect LetterboxViewport(int drawableWidth, int drawableHeight, float aspect);

class SdlInputMapper {
public:
    enum class WindowRequest { None, Quit, ToggleFullscreen, FocusLost, FocusGained, Resized };

    void SetGeometry(const WindowGeometry& g) { m_geometry = g; }
    const WindowGeometry& geometry() const { return m_geometry; }

    // Appends the engine input of one event; returns what the window itself has to do about it.
    WindowRequest Translate(const SDL_Event& event, std::vector<InputEvent>& out);

    // A window point to a screen point.
    Vector2 WindowToScreen(float x, float y) const;
    bool pointerHeld() const { return m_mouse || m_space || m_finger; }

private:
    void Press(bool& source, Vector2 position, std::vector<InputEvent>& out);
    void Release(bool& source, std::vector<InputEvent>& out);

    WindowGeometry m_geometry;
    bool m_mouse = false, m_space = false, m_finger = false;
    SDL_FingerID m_fingerId = 0;
    bool m_positionKnown = false;
    Vector2 m_position{0.0f};
};

}  // namespace engine
