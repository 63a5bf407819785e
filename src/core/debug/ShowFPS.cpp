#include "core/debug/ShowFPS.h"

#include "core/EngineLocal.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace {
struct OverlayState {
    engine::Ref<ShowFPS> _this;
};
// Headless frames are 1/60 s apart, so three of them make 0.05 s only within rounding.
constexpr float kWindowSlack = 1e-5f;
}  // namespace

void ShowFPS::Show() {
    OverlayState* state = engine::EngineLocal<OverlayState>();
    if (!state->_this) {
        engine::GameObject* go = engine::GameObject::Create("FPS");
        engine::DontDestroyOnLoad(go);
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
    m_lastUpdateShowTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    m_fps = engine::Rect{0, 0, 100, 100};
    m_dtime = engine::Rect{0, 100, 100, 100};
    m_style.fontSize = 50;
    m_style.color = engine::Color(1, 0, 0, 1);
}

void ShowFPS::Update() {
    ++m_frames;
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    const float elapsed = now - m_lastUpdateShowTime;
    if (elapsed + kWindowSlack >= m_updateTime) {
        m_FPS = static_cast<float>(m_frames) / elapsed;
        m_frameDeltaTime = elapsed / static_cast<float>(m_frames);
        m_frames = 0;
        m_lastUpdateShowTime = now;
    }
}

std::string ShowFPS::Label() const { return "FPS: " + std::to_string(static_cast<int>(m_FPS)); }
