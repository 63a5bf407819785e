// How window events become the engine's input: coordinates (origin flip, letterbox, high-DPI), the three
// sources of the one pointer, the back key, focus and window requests.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/window/SdlInput.h"

namespace {

using engine::InputEvent;
using engine::SdlInputMapper;
using Request = SdlInputMapper::WindowRequest;

// A 1080x960 window on a 2x display: 2160x1920 pixels, a 1080x1920 portrait screen with bars either side.
engine::WindowGeometry WideHighDpi() {
    engine::WindowGeometry g;
    g.windowWidth = 1080;
    g.windowHeight = 960;
    g.drawableWidth = 2160;
    g.drawableHeight = 1920;
    // The viewport is in drawable pixels, not window points: 1920 high at 9:16 is 1080 wide, which
    // leaves (2160 - 1080) / 2 = 540 pixels of bar on each side.
    g.viewport = engine::LetterboxViewport(g.drawableWidth, g.drawableHeight, 9.0f / 16.0f);
    return g;
}

// SDL_Event is a union, so only the button member is filled and the rest stays zero. This suits
// button presses and releases; a motion event would need e.motion instead. The position is in
// window points.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

// Only the keycode is set and the scancode stays zero, so these tests hold only while the mapper
// goes by keysym.sym.
SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// SDL gives touch positions as fractions of the window from 0 to 1, not in points as for the
// mouse, so 0.5, 0.5 is the middle.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Joins the event types in the order they were emitted. Positions are left out, so a test that
// cares about them checks them itself, and every key but Escape reads as a plain key.
std::string Describe(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) {
        switch (e.type) {
            case InputEvent::Type::PointerDown: s += "down "; break;
            case InputEvent::Type::PointerUp: s += "up "; break;
            case InputEvent::Type::PointerMove: s += "move "; break;
            case InputEvent::Type::KeyDown: s += e.key == engine::KeyCode::Escape ? "esc-down " : "key-down "; break;
            case InputEvent::Type::KeyUp: s += e.key == engine::KeyCode::Escape ? "esc-up " : "key-up "; break;
        }
    }
    // Each word brings a trailing space; the last is dropped. The check is needed because pop_back
    // on an empty string is undefined, and no events must give "".
    if (!s.empty()) s.pop_back();
    return s;
}

TEST(Letterbox, KeepsNineBySixteenCentred) {
    struct Case {
        int w, h;
        engine::Rect expected;
    };
    // For 1920x1080 the width is 1080 * 9 / 16 = 607.5, expected as 608, with (1920 - 608) / 2 =
    // 656 to its left. For 540x1200 the height is 540 * 16 / 9 = 960, with 120 above and below. A
    // window without size must give an empty rectangle.
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},        // exact
        {1920, 1080, {656, 0, 608, 1080}},   // landscape: bars left and right
        {540, 1200, {0, 120, 540, 960}},     // taller: bars above and below
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(engine::LetterboxViewport(c.w, c.h, 9.0f / 16.0f), c.expected);
    }
}

TEST(WindowInput, MapsWindowPointsToScreenPixelsFromTheBottomLeft) {
    SdlInputMapper m;
    m.SetGeometry(WideHighDpi());
    const engine::Rect vp = m.geometry().viewport;
    ASSERT_EQ(vp, (engine::Rect{540, 0, 1080, 1920}));
    // The window's top-left corner of the game screen (270 points in) is the screen's top-left pixel.
    engine::Vector2 topLeft = m.WindowToScreen(270.0f, 0.0f);
    // 270 points are 540 pixels at 2x, less the 540 of the left bar; y counts up from the bottom,
    // so the top edge is 1920.
    EXPECT_FLOAT_EQ(topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1920.0f);
    engine::Vector2 centre = m.WindowToScreen(540.0f, 480.0f);
    EXPECT_FLOAT_EQ(centre.x, 540.0f);
    EXPECT_FLOAT_EQ(centre.y, 960.0f);

    std::vector<InputEvent> out;
    m.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 540, 900), out);
    // Fatal on a mismatch, since out[0] is read next.
    ASSERT_EQ(Describe(out), "down");
    EXPECT_FLOAT_EQ(out[0].position.x, 540.0f);
    // 900 points down is 1800 pixels, and 1920 - 1800 = 120 from the bottom.
    EXPECT_FLOAT_EQ(out[0].position.y, 120.0f);
}

TEST(WindowInput, MouseSpaceAndFingerShareOnePointer) {
    struct Step {
        SDL_Event event;
        const char* expected;
    };
    // One mapper goes through all the steps, so each expectation depends on what the earlier ones
    // left held; adding or moving a step can change those after it.
    const Step steps[] = {
        {Mouse(SDL_MOUSEBUTTONDOWN, 300, 300), "down"},
        {Key(SDL_KEYDOWN, SDLK_SPACE), "key-down move"},  // already held: Space adds no second press
        {Mouse(SDL_MOUSEBUTTONUP, 300, 300), ""},         // Space still holds it
        {Key(SDL_KEYDOWN, SDLK_SPACE, true), ""},         // key repeat is not a press
        {Key(SDL_KEYUP, SDLK_SPACE), "key-up up"},
        {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), ""},  // only the left button is the finger
        {Finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f), "down"},
        {Finger(SDL_FINGERDOWN, 9, 0.2f, 0.2f), ""},  // a second finger is ignored
        {Mouse(SDL_MOUSEBUTTONDOWN, 540, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), ""},  // the touch's mouse echo
        {Finger(SDL_FINGERMOTION, 9, 0.3f, 0.3f), ""},
        {Finger(SDL_FINGERMOTION, 4, 0.6f, 0.5f), "move"},
        {Finger(SDL_FINGERUP, 9, 0.3f, 0.3f), ""},
        {Finger(SDL_FINGERUP, 4, 0.6f, 0.5f), "up"},
    };
    SdlInputMapper m;
    m.SetGeometry(WideHighDpi());
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        // A fresh list for each step, so that only this event's output is compared.
        std::vector<InputEvent> out;
        EXPECT_EQ(m.Translate(s.event, out), Request::None);
        EXPECT_EQ(Describe(out), s.expected);
    }
    EXPECT_FALSE(m.pointerHeld());
}

TEST(WindowInput, SpaceBeforeAnyMousePressesMidScreen) {
    SdlInputMapper m;
    m.SetGeometry(WideHighDpi());
    std::vector<InputEvent> out;
    m.Translate(Key(SDL_KEYDOWN, SDLK_SPACE), out);
    // The key event comes first and the press it causes second, hence out[1] below.
    ASSERT_EQ(Describe(out), "key-down down");
    // With no earlier pointer position the press lands at half of the 1080x1920 screen.
    EXPECT_FLOAT_EQ(out[1].position.x, 540.0f);
    EXPECT_FLOAT_EQ(out[1].position.y, 960.0f);
}

TEST(WindowInput, EscapeAndAndroidBackAreTheBackKey) {
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        // No geometry is set, as keys carry no position; a new mapper for each key keeps state
        // from passing between them.
        SdlInputMapper m;
        std::vector<InputEvent> out;
        m.Translate(Key(SDL_KEYDOWN, key), out);
        m.Translate(Key(SDL_KEYUP, key), out);
        EXPECT_EQ(Describe(out), "esc-down esc-up");
    }
}

TEST(WindowInput, WindowRequests) {
    SdlInputMapper m;
    // Shared by all the calls and never cleared, so the last check covers every one: a request
    // leaves no input event behind.
    std::vector<InputEvent> out;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(m.Translate(quit, out), Request::Quit);
    EXPECT_EQ(m.Translate(Key(SDL_KEYDOWN, SDLK_F11), out), Request::ToggleFullscreen);
    // Only the press asks for the toggle; if the release did too, one tap would switch twice.
    EXPECT_EQ(m.Translate(Key(SDL_KEYUP, SDLK_F11), out), Request::None);
    EXPECT_EQ(m.Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), out), Request::Resized);
    EXPECT_EQ(m.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), out), Request::FocusGained);
    EXPECT_TRUE(out.empty());
}

TEST(WindowInput, LosingFocusLetsGoOfTheFinger) {
    SdlInputMapper m;
    m.SetGeometry(WideHighDpi());
    std::vector<InputEvent> out;
    m.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 500, 500), out);
    // Drops the press, so the next check sees only what losing focus emits.
    out.clear();
    EXPECT_EQ(m.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), out), Request::FocusLost);
    EXPECT_EQ(Describe(out), "up");
    // The release that the other window got never comes here; nothing is left held.
    EXPECT_FALSE(m.pointerHeld());
    out.clear();
    // A release that arrives after all must not produce a second "up".
    m.Translate(Mouse(SDL_MOUSEBUTTONUP, 500, 500), out);
    EXPECT_EQ(Describe(out), "");
}

}  // namespace
