// The FPS overlay: a scene object "FPS", kept across scene loads, that measures frames per second over
// short real-time windows. Made once and then only shown or hidden.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

class ShowFPS : public engine::Component {
public:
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
    // The overlay's text: "FPS: " and the rate truncated to an integer.
    std::string Label() const;
    const engine::Rect& fpsRect() const { return m_fps; }
    const engine::Rect& dtimeRect() const { return m_dtime; }
    const TextStyle& style() const { return m_style; }

private:
    float m_lastUpdateShowTime = 0.0f;  // real seconds
    float m_updateTime = 0.05f;         // real seconds between measurements
    int32_t m_frames = 0;
    float m_frameDeltaTime = 0.0f;
    float m_FPS = 0.0f;
    engine::Rect m_fps;
    engine::Rect m_dtime;
    TextStyle m_style;
};
