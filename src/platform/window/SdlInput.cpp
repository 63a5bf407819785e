/*
 * Translates one SDL event at a time: engine input is appended to the caller's list, while quit,
 * focus, resize and fullscreen requests go back as the return value. Press and Release merge three
 * held flags, one per source, into a single pointer that goes down with the first source and up
 * with the last. WindowToScreen relies on the geometry set last, so SetGeometry has to follow a
 * size change before more positions are translated. The last position is remembered for Space
 * presses and focus loss, which carry none.
 */
#include "platform/window/SdlInput.h"

#include <cmath>

namespace engine {

// Fits the shape to the height when the drawable is wider than it, otherwise to the width. At
// 9:16, a 1920x1080 drawable gives round(607.5) = 608 wide with x = 656, and 540x1200 gives 960
// high with y = 120. Sizes are rounded and offsets floored, so the edges lie on whole pixels.
Rect LetterboxViewport(int w, int h, float aspect) {
    // Zero or negative sizes and an aspect of 0 end here, before the divisions below; negative
    // sizes become 0.
    if (w <= 0 || h <= 0 || aspect <= 0.0f) return {0, 0, static_cast<float>(std::max(0, w)), static_cast<float>(std::max(0, h))};
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (fw / fh > aspect) {
        // Too wide: bars left and right.
        float vw = std::round(fh * aspect);
        return {std::floor((fw - vw) * 0.5f), 0.0f, vw, fh};
    }
    float vh = std::round(fw / aspect);
    return {0.0f, std::floor((fh - vh) * 0.5f), fw, vh};
}

// Scales points to pixels, flips y, then takes off the viewport's corner. A point on the bars is
// not clamped: it comes out negative or beyond the viewport's size.
Vector2 SdlInputMapper::WindowToScreen(float x, float y) const {
    const WindowGeometry& g = m_geometry;
    float sx = g.windowWidth > 0 ? static_cast<float>(g.drawableWidth) / static_cast<float>(g.windowWidth) : 1.0f;
    float sy = g.windowHeight > 0 ? static_cast<float>(g.drawableHeight) / static_cast<float>(g.windowHeight) : 1.0f;
    float px = x * sx;
    // SDL counts rows from the top, the engine from the bottom.
    float py = static_cast<float>(g.drawableHeight) - y * sy;
    return {px - g.viewport.x, py - g.viewport.y};
}

void SdlInputMapper::Press(bool& source, Vector2 position, std::vector<InputEvent>& out) {
    // Read before the flag is set, since the flag is one of those pointerHeld looks at. A second
    // source joining, such as Space while the mouse button is down, only moves the pointer, so no
    // second PointerDown is sent.
    const bool wasHeld = pointerHeld();
    source = true;
    m_position = position;
    m_positionKnown = true;
    InputEvent e;
    e.position = position;
    e.type = wasHeld ? InputEvent::Type::PointerMove : InputEvent::Type::PointerDown;
    out.push_back(e);
}

void SdlInputMapper::Release(bool& source, std::vector<InputEvent>& out) {
    // A release without its press does nothing, as when focus loss has already cleared the flag
    // and sent the PointerUp.
    if (!source) return;
    source = false;
    if (pointerHeld()) return;  // another source still holds the pointer
    InputEvent e;
    e.type = InputEvent::Type::PointerUp;
    e.position = m_position;
    out.push_back(e);
}

SdlInputMapper::WindowRequest SdlInputMapper::Translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
    switch (ev.type) {
        case SDL_QUIT:
            return WindowRequest::Quit;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: {
                    // Whatever was held is let go: its release will be delivered to another window.
                    bool mouse = m_mouse, space = m_space, finger = m_finger;
                    m_mouse = m_space = m_finger = false;
                    if (mouse || space || finger) {
                        InputEvent e;
                        e.type = InputEvent::Type::PointerUp;
                        e.position = m_position;
                        out.push_back(e);
                    }
                    return WindowRequest::FocusLost;
                }
                case SDL_WINDOWEVENT_FOCUS_GAINED: return WindowRequest::FocusGained;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: return WindowRequest::Resized;
                default: return WindowRequest::None;
            }
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events below handle them.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return WindowRequest::None;
            Press(m_mouse, WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)), out);
            return WindowRequest::None;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return WindowRequest::None;
            // Stored before Release, which reports m_position as the place of the PointerUp.
            m_position = WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            Release(m_mouse, out);
            return WindowRequest::None;
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return WindowRequest::None;
            m_position = WindowToScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
            m_positionKnown = true;
            InputEvent e;
            e.type = InputEvent::Type::PointerMove;
            e.position = m_position;
            out.push_back(e);
            return WindowRequest::None;
        }
        case SDL_FINGERDOWN: {
            if (m_finger) return WindowRequest::None;  // one finger is the pointer; others are ignored
            // Later motion and up events are matched against this id, so a second finger neither
            // moves nor releases the pointer.
            m_fingerId = ev.tfinger.fingerId;
            const WindowGeometry& g = m_geometry;
            // SDL gives touches as fractions of the window: 0.5 of 540 points is 270, which
            // WindowToScreen then takes to pixels.
            Vector2 p = WindowToScreen(ev.tfinger.x * static_cast<float>(g.windowWidth), ev.tfinger.y * static_cast<float>(g.windowHeight));
            Press(m_finger, p, out);
            return WindowRequest::None;
        }
        case SDL_FINGERMOTION: {
            if (!m_finger || ev.tfinger.fingerId != m_fingerId) return WindowRequest::None;
            const WindowGeometry& g = m_geometry;
            m_position = WindowToScreen(ev.tfinger.x * static_cast<float>(g.windowWidth), ev.tfinger.y * static_cast<float>(g.windowHeight));
            InputEvent e;
            e.type = InputEvent::Type::PointerMove;
            e.position = m_position;
            out.push_back(e);
            return WindowRequest::None;
        }
        case SDL_FINGERUP: {
            if (!m_finger || ev.tfinger.fingerId != m_fingerId) return WindowRequest::None;
            const WindowGeometry& g = m_geometry;
            m_position = WindowToScreen(ev.tfinger.x * static_cast<float>(g.windowWidth), ev.tfinger.y * static_cast<float>(g.windowHeight));
            Release(m_finger, out);
            return WindowRequest::None;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            // Auto-repeat is dropped for every key, so holding F11 toggles once and holding Space
            // stays one press.
            if (ev.key.repeat) return WindowRequest::None;
            const SDL_Keycode key = ev.key.keysym.sym;
            if (key == SDLK_F11) return down ? WindowRequest::ToggleFullscreen : WindowRequest::None;
            if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
                InputEvent e;
                e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = KeyCode::Escape;
                out.push_back(e);
                return WindowRequest::None;
            }
            if (key == SDLK_SPACE) {
                InputEvent k;
                k.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                k.key = KeyCode::Space;
                out.push_back(k);
                if (down) {
                    // The finger goes down where the mouse is, or mid-screen before the mouse has moved.
                    Vector2 at = m_positionKnown ? m_position
                                                 : Vector2(m_geometry.viewport.width * 0.5f, m_geometry.viewport.height * 0.5f);
                    // Both choices are already screen positions, so they skip WindowToScreen; a
                    // 540x960 viewport gives (270, 480).
                    Press(m_space, at, out);
                } else {
                    Release(m_space, out);
                }
            }
            return WindowRequest::None;
        }
        default:
            return WindowRequest::None;
    }
}

}  // namespace engine
