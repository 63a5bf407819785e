#include "game/GameAutopilot.h"

#include "game/GameManager.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/time/Time.h"
#include "platform/ui/UiInspector.h"
#include "racer/AvatarScript.h"

namespace {

// The start page's area that starts the race when a finger goes down on it.
const char* const kStartArea = "UI_StartPage/StartArea";

}  // namespace

GameAutopilot::GameAutopilot(engine::Engine& engine, RacerAutopilot::Mode mode, uint64_t seed, Collect collect)
    : m_Engine(engine), m_Racer(mode, seed), m_Collect(collect) {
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
        collect == Collect::Rewarded ? "UI_ResultPage/WinPanel/RvButton/Available" : "UI_ResultPage/WinPanel/CollectButton",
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
    m_Presses.push_back(path);
    engine::Log::Event(engine::LogLevel::Info, "autopilot_press", "autopilot pressed " + path, {{"path", path}});
    return true;
}

void GameAutopilot::Frame() {
    GameManager* race = GameManager::instance();
    if (!race) return;
    if (race != m_Race.get()) {
        // A fresh race scene: this racer autopilot rides its player from now on, in place of the finger.
        m_Race = race;
        race->playerDriver = &m_Racer;
        if (AvatarScript* p = race->Player()) p->SetDriver(&m_Racer);
        m_Racer.Reset();
    }
    if (race->inloadScene()) return;
    const double now = engine::Time::unscaledTime();
    if (now < m_NextPress) return;
    // Only the screens a person would press at this point of the race.
    const RacePhase phase = race->phase();
    if (phase == RacePhase::CountingDown || phase == RacePhase::Racing || phase == RacePhase::Finishing) {
        if (!Press(PressOrder(m_Collect).front())) return;  // an ad may still need closing
    } else {
        bool pressed = false;
        for (const std::string& path : PressOrder(m_Collect)) {
            if (path == kStartArea && phase != RacePhase::Ready) continue;
            if ((pressed = Press(path))) break;
        }
        if (!pressed) return;
    }
    m_NextPress = now + kPressIntervalSeconds;
}
