#include "game/GameAutopilot.h"

#include "game/GameManager.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/time/Time.h"
#include "platform/ui/UiInspector.h"
#include "racer/AvatarScript.h"

namespace {

// The start page's area that starts the race when a finger goes down on it.
const char* const kStartArea = "UI_StartPage/StartArea";
const char* const kStartPageGuideMask = "UI_StartPage/GuideMask";
const char* const kStartPageMapButton = "UI_StartPage/MapButton";
const char* const kRvAvailable = "UI_ResultPage/WinPanel/RvButton/Available";
const char* const kCollect = "UI_ResultPage/WinPanel/CollectButton";

}  // namespace

GameAutopilot::GameAutopilot(engine::Engine& engine, AutopilotMode mode, uint64_t seed, Collect collect)
    : m_Engine(engine), m_Mode(mode), m_Random(seed), m_Collect(collect), m_PressOrder(PressOrder(collect)) {
    m_System = engine.AddSystem(engine::FramePhase::LateUpdate, [this] { Frame(); });
    m_LogSink = engine::Log::AddSink([this](const engine::LogRecord& r) {
        if (r.event == "scene_reload") ++m_RacesDone;
    });
}

GameAutopilot::~GameAutopilot() {
    m_Engine.RemoveSystem(m_System);
    engine::Log::RemoveSink(m_LogSink);
}

std::vector<std::string> GameAutopilot::PressOrder(Collect collect) {
    const std::string sdkClose = std::string(engine::LocalPublisherSdk::kRewardedName) + "/CloseButton";
    return {
        sdkClose,
        "UI_StageUnlockPopup/Panel/OkButton",
        "UI_StageSelectPopup/Panel/CloseButton",
        collect == Collect::Rewarded ? kRvAvailable : kCollect,
        "UI_ResultPage/LosePanel/RetryButton",
        kStartArea,
    };
}

bool GameAutopilot::Press(const std::string& path) {
    engine::Vector2 at;
    std::string why;
    if (!engine::UiClickPoint(path, at, why)) return false;
    m_Engine.QueueInput({engine::InputEvent::Type::PointerDown, at, engine::KeyCode::None});
    m_Engine.QueueInput({engine::InputEvent::Type::PointerUp, at, engine::KeyCode::None});
    engine::Log::Event(engine::LogLevel::Info, "autopilot_press", "autopilot pressed " + path, {{"path", path}});
    return true;
}

void GameAutopilot::Frame() {
    GameManager* race = GameManager::instance();
    if (!race) return;
    if (race != m_Race.get()) {
        m_ResultSince = -1.0;
        // A fresh race scene: this racer autopilot rides its player from now on, in place of the finger.
        m_Race = race;
        m_Racer = std::make_unique<RacerAutopilot>(m_Mode, &m_Random);
        m_Racer->SetBrakeOffset(m_BrakeOffset);
        race->playerDriver = m_Racer.get();
        if (AvatarScript* p = race->Player()) p->SetDriver(m_Racer.get());
    }
    if (race->inloadScene()) return;
    const double now = engine::Time::unscaledTime();
    if (now < m_NextPress) return;
    // Only the screens a person would press at this point of the race.
    const RacePhase phase = race->phase();
    if (phase == RacePhase::CountingDown || phase == RacePhase::Racing || phase == RacePhase::Finishing) {
        if (!Press(m_PressOrder.front())) return;  // an ad may still need closing
    } else {
        bool pressed = false;
        // The map-button guide covers the start page with its mask until the map button is pressed.
        engine::GameObject* mask = engine::FindUiObject(kStartPageGuideMask);
        if (phase == RacePhase::Ready && mask && mask->activeInHierarchy()) pressed = Press(kStartPageMapButton);
        for (const std::string& path : m_PressOrder) {
            if (pressed) break;
            if (path == kStartArea && phase != RacePhase::Ready) continue;
            if ((pressed = Press(path))) break;
        }
        // No rewarded ad to be had: after a while a person takes the plain button instead.
        if (!pressed && m_Collect == Collect::Rewarded && phase == RacePhase::Result) {
            if (m_ResultSince < 0.0) m_ResultSince = now;
            if (now - m_ResultSince > kRewardedPatienceSeconds) pressed = Press(kCollect);
        }
        if (!pressed) return;
    }
    m_NextPress = now + kPressIntervalSeconds;
}
