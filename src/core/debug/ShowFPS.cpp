/*
 * Measures the frame rate over short windows of real time and draws it on an overlay that is built
 * once per engine and then reused. Show creates or reactivates the object, and Hide only
 * deactivates it. Start lays out the backing and labels, after which Update counts frames,
 * recomputes both figures when a window closes and writes the texts. FPSText is independent of
 * this and samples single frames from its own coroutine.
 */
#include "core/debug/ShowFPS.h"

#include <cstdio>

#include "core/EngineLocal.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {
struct OverlayState {
    // Reads null once the component is freed, and Show then builds a new overlay.
    engine::Ref<ShowFPS> _this;
};
// Headless frames are 1/60 s apart, so three of them make 0.05 s only within rounding.
constexpr float kWindowSlack = 1e-5f;
// Wide enough for "FPS: 999" and "99.9 ms" at the labels' size (reference-screen units).
constexpr float kBackingWidth = 250.0f;
constexpr float kLabelInset = 14.0f;  // text off the backing's left edge
}  // namespace

void ShowFPS::Show() {
    OverlayState* state = engine::EngineLocal<OverlayState>();
    if (!state->_this) {
        engine::GameObject* go = engine::CreateUIObject("FPS", nullptr);
        engine::DontDestroyOnLoad(go);
        go->AddComponent<engine::Canvas>()->sortingOrder = kSortingOrder;
        state->_this = go->AddComponent<ShowFPS>();
    }
    state->_this->gameObject().SetActive(true);
}

void ShowFPS::Hide() {
    if (ShowFPS* overlay = Instance()) overlay->gameObject().SetActive(false);
}

ShowFPS* ShowFPS::Instance() {
    OverlayState* state = engine::EngineLocal<OverlayState>();
    return state ? state->_this.get() : nullptr;
}

void ShowFPS::Start() {
    // Opens the first window now; from zero, it would include all the time before the overlay
    // existed.
    m_lastUpdateShowTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    m_fps = engine::Rect{0, 0, 100, 100};
    // Starts at y 100, where the rate's rectangle ends, so the two labels stack without
    // overlapping.
    m_dtime = engine::Rect{0, 100, 100, 100};
    m_style.fontSize = 50;
    m_style.color = engine::Color(1, 0, 0, 1);
    // A dark backing under both labels keeps red text readable over a bright sky.
    engine::RectTransform* backing = engine::CreateUIRect("Backing", &transform());
    backing->SetAnchors(engine::Vector2(0.0f, 1.0f), engine::Vector2(0.0f, 1.0f));
    backing->SetPivot(engine::Vector2(0.0f, 1.0f));
    // The rectangles measure y downwards while the anchored position grows upwards, hence the
    // minus sign. The height below spans both rectangles: 100 + 100 - 0 = 200.
    backing->SetAnchoredPosition(engine::Vector2(m_fps.x, -m_fps.y));
    backing->SetSizeDelta(engine::Vector2(kBackingWidth, m_dtime.y + m_dtime.height - m_fps.y));
    auto* shade = backing->gameObject().AddComponent<engine::Image>();
    shade->color = engine::Color(0.0f, 0.0f, 0.0f, 0.45f);
    shade->raycastTarget = false;
    m_fpsText = MakeLabel("FPSLabel", m_fps);
    m_dtimeText = MakeLabel("FrameTimeLabel", m_dtime);
}

// Reads m_style, so Start must fill that in first. For the rectangle at x 0, y 100 the label's top
// left corner lands at (14, -100).
engine::Text* ShowFPS::MakeLabel(const char* name, const engine::Rect& at) {
    engine::RectTransform* rt = engine::CreateUIRect(name, &transform());
    rt->SetAnchors(engine::Vector2(0.0f, 1.0f), engine::Vector2(0.0f, 1.0f));
    rt->SetPivot(engine::Vector2(0.0f, 1.0f));
    rt->SetAnchoredPosition(engine::Vector2(at.x + kLabelInset, -at.y));
    rt->SetSizeDelta(engine::Vector2(at.width, at.height));
    auto* text = rt->gameObject().AddComponent<engine::Text>();
    text->fontSize = m_style.fontSize;
    text->color = m_style.color;
    text->fontStyle = engine::FontStyle::Bold;
    text->alignment = engine::TextAnchor::MiddleLeft;
    // The labels are wider than their boxes; they run on to the right rather than wrap.
    text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    text->raycastTarget = false;  // touches go through to the game
    return text;
}

void ShowFPS::Update() {
    ++m_frames;
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    const float elapsed = now - m_lastUpdateShowTime;
    // Three frames in 0.05 s give 3 / 0.05 = 60 FPS and about 0.0167 s per frame. One slow frame
    // of 0.2 s closes the window alone and gives 5 FPS. Both divisions have non-zero divisors: the
    // frame was counted above, and elapsed is at least about 0.05.
    if (elapsed + kWindowSlack >= m_updateTime) {
        m_FPS = static_cast<float>(m_frames) / elapsed;
        m_frameDeltaTime = elapsed / static_cast<float>(m_frames);
        m_frames = 0;
        m_lastUpdateShowTime = now;
    }
    // Written every frame from the last closed window, so until the first one closes the labels
    // read "FPS: 0" and "0.0 ms".
    if (m_fpsText) m_fpsText->text = Label();
    if (m_dtimeText) m_dtimeText->text = FrameTimeLabel();
}

std::string ShowFPS::Label() const { return "FPS: " + std::to_string(static_cast<int>(m_FPS)); }

std::string ShowFPS::FrameTimeLabel() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(m_frameDeltaTime) * 1000.0);
    return text;
}

// ---------------------------------------------------------------- FPSText

void FPSText::Start() { StartCoroutine(Refresh()); }

engine::Routine FPSText::Refresh() {
    while (true) {
        const float frame = engine::Time::unscaledDeltaTime();
        // A frame of zero length gives a rate of 0 instead of a division by zero.
        fps = frame > 0.0f ? 1.0f / frame : 0.0f;
        if (fpsText) fpsText->text = std::to_string(static_cast<int>(fps));
        co_await engine::WaitForSecondsRealtime(1.0f);
    }
}
