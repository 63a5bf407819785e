// The FPS overlay: a scene object "FPS", kept across scene loads, that measures frames per second over
// short real-time windows and draws the rate and the frame time in the top left corner, over every screen.
// Made once and then only shown or hidden. FPSText is the small counter a screen can put on one of its
// texts: the rate of the last frame, refreshed once a second.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Text.h"

class ShowFPS : public engine::Component {
public:
    // Above the game's screens, the debug menu and the ads' overlays.
    static constexpr int kSortingOrder = 32000;

    struct TextStyle {
        int fontSize = 0;
        engine::Color color;
    };

    // Makes the overlay on first use, then activates it.
    static void Show();
    static void Hide();
    static ShowFPS* Instance();

    void Start() override;
    void Update() override;

    float FPS() const { return m_FPS; }
    float FrameDeltaTime() const { return m_frameDeltaTime; }
    // The overlay's texts: "FPS: " and the rate truncated to an integer; the frame time in milliseconds.
    std::string Label() const;
    std::string FrameTimeLabel() const;
    const engine::Text* fpsText() const { return m_fpsText.get(); }
    const engine::Text* dtimeText() const { return m_dtimeText.get(); }
    const engine::Rect& fpsRect() const { return m_fps; }
    const engine::Rect& dtimeRect() const { return m_dtime; }
    const TextStyle& style() const { return m_style; }

private:
    float m_lastUpdateShowTime = 0.0f;  // real seconds
    float m_updateTime = 0.05f;         // real seconds between measurements
    int32_t m_frames = 0;
    float m_frameDeltaTime = 0.0f;
    float m_FPS = 0.0f;
    // Label rectangles: x, y from the top left corner, in units of the 1080x1920 reference screen.
    engine::Rect m_fps;
    engine::Rect m_dtime;
    TextStyle m_style;
    engine::Ref<engine::Text> m_fpsText;
    engine::Ref<engine::Text> m_dtimeText;

    engine::Text* MakeLabel(const char* name, const engine::Rect& at);
};

class FPSText : public engine::Component {
public:
    float fps = 0.0f;  // frames per second of the last frame
    engine::Ref<engine::Text> fpsText;

    void Start() override;

private:
    engine::Routine Refresh();
};
