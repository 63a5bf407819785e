/*
 * Runs one race scene from set-up to reload. Awake resets the shared race state, connects the UI
 * and gives other layers callbacks into the race; Start then lays out the stage held in
 * GameMainControl, whose data survives scene reloads. A tap moves the phase from Ready to
 * CountingDown, the countdown calls StartAction to set the racers off, and OnReset leaves for the
 * loading scene, directly or after an ad. Callbacks that need the race hold a Ref and check it
 * before use. Time scale is shared by slow motion, pausing and the jump to the next scene.
 */
#include "game/GameManager.h"

#include <algorithm>

#include "ads/GameAds.h"
#include "ads/GameEventLog.h"
#include "ads/GameSettingUI.h"
#include "core/EngineLocal.h"
#include "core/debug/GameSettingDebugData.h"
#include "core/debug/GameTestLayer.h"
#include "core/ui/UIFollowTarget.h"
#include "game/GameMainControl.h"
#include "game/GameUIControl.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/time/Time.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceCamera.h"
#include "racer/RaceState.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/camera/GameCameraFollow.h"
#include "ui/GameGuideUI.h"
#include "ui/play/GamePlayPage.h"
#include "ui/start/GameStartPage.h"

namespace {

// Kept per engine rather than in a plain global. Each scene's Awake overwrites `live`, and
// instance() reads it.
struct ControllerSlot {
    engine::Ref<GameManager> live;
};

}  // namespace

const char* RacePhaseName(RacePhase phase) {
    switch (phase) {
        case RacePhase::Ready: return "ready";
        case RacePhase::CountingDown: return "counting_down";
        case RacePhase::Racing: return "racing";
        case RacePhase::Finishing: return "finishing";
        case RacePhase::Result: return "result";
        case RacePhase::Leaving: return "leaving";
    }
    // Reached for a value outside the enumerators. With no default label above, a compiler can
    // warn when a new phase has no name.
    return "?";
}

// Gives null when there is no engine slot or no live race, so callers must check the result, as
// GameAutopilot does every frame.
GameManager* GameManager::instance() {
    ControllerSlot* slot = engine::EngineLocal<ControllerSlot>();
    return slot ? slot->live.get() : nullptr;
}

PlayModeType GameManager::PlayMode() { return RaceState::Get().PlayMode(); }

// isStart and canVib live in the shared RaceState, not in this object, which is why Awake has to
// reset them for each race.
bool GameManager::isStart() const { return RaceState::Get().isStart; }
bool GameManager::canVib() const { return RaceState::Get().canVib; }
void GameManager::SetCanVib(bool value) { RaceState::Get().canVib = value; }
StageItemControl* GameManager::CurrentStage() const { return m_CurrentStage.get(); }
int GameManager::SelectIndex() const { return SceneData().stageIndex; }

GameMainControl& GameManager::Game() const { return GameMainControl::Instance(); }
GameSceneData& GameManager::SceneData() const { return Game().SceneData; }
UserProfileData& GameManager::ProfileData() const { return *Game().ProfileData(); }
// The catalogue and tuning pointers are null when their file was refused, and these accessors
// don't check. Call them only after an Init without a load error; Awake and Start return early
// otherwise.
const StageConfigFile& GameManager::StageConfig() const { return *Game().StageConfig(); }
const GameConfigData& GameManager::ConfigData() const { return *Game().ConfigData(); }
// Null until a stage has been laid out.
const StageItemConfigData* GameManager::StageRecord() const {
    StageItemControl* stage = CurrentStage();
    return stage ? stage->configData() : nullptr;
}
AvatarScript* GameManager::Player() const { return player.get(); }

// Doesn't check whether the change of phase is allowed; callers such as OnTapToPlay test the
// current phase first.
void GameManager::SetPhase(RacePhase phase) {
    m_Phase = phase;
    engine::Log::Event(engine::LogLevel::Info, "race_phase", std::string("race phase: ") + RacePhaseName(phase),
                       {{"phase", RacePhaseName(phase)}});
}

// ---- Creation ---------------------------------------------------------------------------------------------

GameManager::GameManager() = default;
// Defaulted here, where GameEventLog is a complete type, because deleting it through a unique_ptr
// needs the full definition.
GameManager::~GameManager() = default;

void GameManager::Awake() {
    if (ControllerSlot* slot = engine::EngineLocal<ControllerSlot>()) slot->live = this;
    GameMainControl& game = GameMainControl::Instance();
    // Does its work for the first race scene of the process and returns at once in later ones.
    game.Init();
    if (!game.LoadError().empty()) return;  // the game is quitting: a data file was refused
    // Every race starts from a clean context: nothing of the last scene's race is left in it.
    RaceState& race = RaceState::Get();
    race.isStart = false;
    race.canVib = true;
    race.config = game.ConfigData();
    StageRaceContext& context = StageRaceContext::Get();
    context.currentStage = nullptr;
    context.catalogue = game.StageConfig();
    context.obstacleOffset = game.ConfigData()->ObstacleOffset;

    if (GameUIControl* ui = UIControl.get()) {
        // The UI is given its race before Init, so it can already reach it while it sets itself
        // up.
        ui->SetRace(this);
        ui->Init();
    }
    InitPlayer();
    if (GameUIControl* ui = UIControl.get()) {
        engine::Ref<GameManager> self(this);
        ui->OnStageSelectAction = [self](const StageItemConfigData* record, int index) {
            if (GameManager* m = self.get()) m->OnStageSelect(record, index);
        };
    }
    // Must exist before Start calls OnStageSelect, which loads the newly laid stage into it.
    m_EventLog = std::make_unique<GameEventLog>();
    s_TestMode = GameSettingDebugData::TestMode();
    if (s_TestMode) engine::Log::Event(engine::LogLevel::Info, "test_mode", "test mode: test buttons and the debug menu show");

    // Layers below the controller ask about the race through these.
    engine::Ref<GameManager> self(this);
    // OnDestroy doesn't reset this query or the camera source below. Once the Ref yields no race,
    // they answer false and null.
    GameAds::SetMoveGuideQuery([self] {
        GameManager* m = self.get();
        return m && m->InMoveGuide();
    });
    UIFollowTarget::SetRaceCameraSource([self]() -> engine::Camera* {
        GameManager* m = self.get();
        return m ? m->gameCam.get() : nullptr;
    });
    GameTestLayer::Hooks& hooks = GameTestLayer::hooks();
    hooks.CurrentStageIndexFunc = [self] {
        GameManager* m = self.get();
        return m ? m->SelectIndex() : 0;
    };
    hooks.SelectStageAction = [self](int index) {
        if (GameManager* m = self.get()) m->SelectStage(index);
    };
    hooks.ResetRaceAction = [self] {
        if (GameManager* m = self.get()) m->OnReset();
    };
    hooks.OpenStageMapAction = [self] {
        if (GameManager* m = self.get()) m->ShowStageMap();
    };
    // Captures no race: the table belongs to GameMainControl. Without a table the list is empty.
    hooks.AiSpeedRowsFunc = [] {
        std::vector<GameTestLayer::AiSpeedRow> rows;
        if (const GameGLDRemoteData* table = GameMainControl::Instance().GLDRemoteData()) {
            for (const GameGLDRemoteData_Item& item : table->datas)
                rows.push_back({item.Level, item.RivalSpeedMin, item.RivalSpeedMax});
        }
        return rows;
    };
}

void GameManager::Start() {
    BackKeyListenerBase::Start();
    GameMainControl& game = GameMainControl::Instance();
    game.Init();
    // Awake returned early in this case and connected nothing, so the stage must not be laid out
    // either.
    if (!game.LoadError().empty()) return;
    engine::PublisherSdk::Get().ShowBanners();
    StartCoroutine(VibGate());
    if (GameUIControl* ui = UIControl.get()) ui->OpenStartMenu();

    // The index outlives the scene, so a stage set by AdvanceStage or the stage map before a
    // reload is the one laid out here.
    const int index = SceneData().stageIndex;
    if (::StageMapData* map = game.StageMapData()) {
        // The map has to be told the stage before it can say whether it must be shown.
        map->InitForceShowData(index);
        if (map->needForceShowMap()) {
            if (GameUIControl* ui = UIControl.get()) ui->ShowStageSelectPopup();
        }
    }
    m_SelectStageData = StageConfig().GetStageItemData(index);
    OnStageSelect(m_SelectStageData, index);
    GameSettingUI::CheckAutoShowRateUsPop(index);
}

void GameManager::OnDestroy() {
    BackKeyListenerBase::OnDestroy();
    // The tween writes the global time scale and physics step; left running, it could slow the
    // scene that follows.
    if (_slowmoTween.IsActive()) _slowmoTween.Kill();
    // The hooks outlive this race, so they are emptied rather than left pointing at a race that is
    // gone.
    GameTestLayer::Hooks& hooks = GameTestLayer::hooks();
    hooks.CurrentStageIndexFunc = nullptr;
    hooks.SelectStageAction = nullptr;
    hooks.ResetRaceAction = nullptr;
    hooks.OpenStageMapAction = nullptr;
    hooks.AiSpeedRowsFunc = nullptr;
}

// ---- Stage choice -----------------------------------------------------------------------------------------

void GameManager::OnStageSelect(const StageItemConfigData* stageItemData, int index) {
    if (!stageItemData) return;
    // With stage 4 laid out, choosing 4 again changes nothing, while choosing 5 goes on to replace
    // it.
    if (StageItemControl* laid = CurrentStage(); laid && laid->StageIndex() == index) return;
    GameSceneData& scene = SceneData();
    // Stored in the shared scene data, so a reload comes back to the chosen stage.
    if (index != scene.stageIndex) scene.stageIndex = index;
    // With maxLevel 7, stage 7 and above count as new and stage 6 is a replay.
    m_IsNewStage = index >= ProfileData().maxLevel;
    m_InMoveGuide = index == 1;

    // The old stage is destroyed before m_CurrentStage is overwritten, since that reference is how
    // it is reached here.
    if (StageItemControl* old = CurrentStage()) engine::Destroy(&old->gameObject());
    m_CurrentStage = StageItemControl::Create(stageItemData, index, nullptr);
    // Updated before the log, UI and camera steps below, so whatever they read through the context
    // is the new stage.
    StageRaceContext::Get().currentStage = m_CurrentStage;
    engine::Log::Event(engine::LogLevel::Info, "stage_laid_out", "stage " + std::to_string(index) + " laid out",
                       {{"index", index}, {"playMode", static_cast<int>(stageItemData->playMode)}});
    if (StageItemControl* stage = CurrentStage(); stage && m_EventLog) m_EventLog->Load(*stage);
    if (GameUIControl* ui = UIControl.get()) ui->ShowNewStage();
    // The jump guide is offered on Jump_Player stages until its key is stored in the preferences.
    if (player && stageItemData->playMode == PlayModeType::Jump_Player &&
        !engine::PlayerPrefs::HasKey(GameGuideUI::kJumpGuideKey)) {
        player->SetJumpGuideEnable(true);
    }
    // The player's offset is updated before the camera, so the camera works from the new stage's
    // values.
    UpdatePlayerOffset();
    if (GameCameraFollow* cam = m_CameraFollow.get()) cam->UpdatePosition();
    if (GameUIControl* ui = UIControl.get()) {
        ui->SetStageLevel(index);
        if (GameStartPage* page = ui->StartPage()) page->PlayLevelupGuide();
    }
    if (player) player->SetNeighEnable(true);
}

void GameManager::SelectStage(int index) {
    // An index of 0 or -3 becomes 1. There is no upper limit here; the catalogue decides which
    // record a high index gets.
    index = std::max(1, index);
    OnStageSelect(StageConfig().GetStageItemData(index), index);
}

// ---- The race ---------------------------------------------------------------------------------------------

void GameManager::OnTapToPlay() {
    // Once the first tap has moved the phase on, further taps during the countdown or the race do
    // nothing.
    if (m_Phase != RacePhase::Ready || !CurrentStage()) return;
    // The racers read the play mode from the laid-out stage's record, which no longer changes from here on.
    if (m_EventLog) m_EventLog->SendMissionStarted();
    InitPlayerProfile();
    if (player) player->StopNeigh();
    // Set before the coroutine starts, so a tap that comes while the countdown runs already fails
    // the Ready check.
    SetPhase(RacePhase::CountingDown);
    StartCoroutine(StartSequence());
}

engine::Routine GameManager::StartSequence() {
    if (GameUIControl* ui = UIControl.get()) ui->PlayGameStart();
    GameUIControl* ui = UIControl.get();
    GamePlayPage* page = ui ? ui->PlayPage() : nullptr;
    engine::Ref<GameManager> self(this);
    auto start = [self] {
        if (GameManager* m = self.get()) m->StartAction();
    };
    // The page calls `start` as part of its countdown. Without a page the race starts at once, so
    // it can't get stuck in CountingDown.
    if (page) {
        co_await page->PlayCountDown(start);
    } else {
        start();
    }
}

void GameManager::StartAction() {
    // Raised before the racers are started, so code run by PlayStart already sees a started race.
    RaceState::Get().isStart = true;
    int running = 0;
    for (const auto& racer : avatars) {
        AvatarScript* a = racer.get();
        // Empty and inactive entries are skipped and not counted: of six entries with two
        // inactive, four start and the log says 4.
        if (!a || !a->gameObject().activeSelf()) continue;
        a->PlayStart();
        ++running;
    }
    SetPhase(RacePhase::Racing);
    engine::Log::Event(engine::LogLevel::Info, "race_started", "race started",
                       {{"index", SelectIndex()}, {"racers", running}});
}

void GameManager::OnReset() {
    // The latch stays up while an ad is on screen, so a second press can't start another ad or
    // another jump.
    if (m_InReset) return;
    m_InReset = true;
    SetPhase(RacePhase::Leaving);
    engine::Ref<GameManager> self(this);
    auto jump = [self] {
        if (GameManager* m = self.get()) m->JumpScene();
    };
    GameUIControl* ui = UIControl.get();
    // Tested first, so a race with the multiplier reward skips the interstitial even after a win.
    if (ui && ui->MultiplierReward) {
        JumpScene();
    } else if (player && player->WinRecord.win) {
        // The scene change is left to the ad's callback, which checks that the race still exists.
        GameAds::ShowInterstitials("LevelEndInter", jump);
    } else if (SelectIndex() < kFirstRetryInterStage) {
        // Losses on early stages retry without an ad. If kFirstRetryInterStage were 5, a loss on
        // stage 4 would jump directly and one on stage 5 would ask for the ad.
        JumpScene();
    } else {
        GameAds::ShowInterstitials("RetryInter", jump);
    }
}

void GameManager::JumpScene() {
    engine::Log::Warning(kLogLoadWarning);
    if (m_InLoadScene) engine::Log::Error(kLogLoadError);
    if (player) player->SetMoveGuideEnable(false);
    // Time scale is global, so slow motion or a freeze left on here would carry over into the next
    // scene.
    engine::Time::SetTimeScale(1.0f);
    ShowGoldBar(false);
    // A repeated call still does the resets above but doesn't load the scene twice.
    if (m_InLoadScene) return;
    m_InLoadScene = true;
    // GameAutopilot counts finished races by this event's name, so it must be logged once per
    // race, after the guard above.
    engine::Log::Event(engine::LogLevel::Info, "scene_reload", "reloading the race through loading",
                       {{"index", SelectIndex()}});
    engine::SceneManager::LoadScene("loading");
}

// Despite its name, slowMoTime is the time scale to reach; the change itself takes kSlowMoSeconds.
engine::Tween GameManager::SlowMo(float slowMoTime) {
    // Two running tweens would both write the time scale, so the earlier one is stopped. The new
    // one starts from the scale reached so far.
    if (_slowmoTween.IsActive()) _slowmoTween.Kill();
    _slowmoTween = engine::Tweens::Value(engine::Time::timeScale(), slowMoTime, kSlowMoSeconds,
                                         [](float v) {
                                             engine::Time::SetTimeScale(v);
                                             // The physics step shrinks with the time scale,
                                             // keeping the number of steps per real second steady.
                                             // If kPhysicsStep were 0.02, a scale of 0.5 would
                                             // give steps of 0.01 game seconds, still 0.02 real
                                             // seconds apart.
                                             engine::Time::SetFixedDeltaTime(kPhysicsStep * v);
                                         })
                       .OnComplete([slowMoTime] {
                           // Sets both values exactly at the end, whatever the last tween update
                           // wrote.
                           engine::Time::SetTimeScale(slowMoTime);
                           engine::Time::SetFixedDeltaTime(kPhysicsStep * slowMoTime);
                       })
                       .SetTarget(&gameObject());
    return _slowmoTween;
}

// Reopens canVib after a pause: when something clears the flag, it stays down for kVibGateSeconds
// and is then raised again. The loop ends when the object is inactive.
engine::Routine GameManager::VibGate() {
    while (true) {
        if (!gameObject().activeInHierarchy()) co_return;
        if (canVib()) {
            // Without this wait the loop would spin within a single frame for as long as the flag
            // is up.
            co_await engine::NextFrame();
        } else {
            co_await engine::WaitForSeconds(kVibGateSeconds);
            SetCanVib(true);
            co_await engine::NextFrame();
        }
    }
}

bool GameManager::HandleBackButtonPress() {
    engine::Log::Event(engine::LogLevel::Info, "app_quit", "back key: quitting");
    engine::Application::Quit();
    return true;
}

// The game stands still while the app is in the background or the window has lost focus: game time stops
// (the tutorial may already have frozen it; that freeze is kept), and a press held across it is let go when
// the game comes back, because the finger that held it is gone.
void GameManager::OnApplicationPause(bool paused) {
    if (paused) {
        // Going to the background and losing focus can both report a pause. A second one would
        // save the scale of 0 set by the first, and the game would stay frozen on return.
        if (m_TimeScaleBeforePause) return;
        m_TimeScaleBeforePause = engine::Time::timeScale();
        engine::Time::SetTimeScale(0.0f);
        engine::Log::Event(engine::LogLevel::Info, "game_paused", "game paused", {{"timeScale", *m_TimeScaleBeforePause}});
    } else {
        // A resume with no saved pause leaves the time scale alone.
        if (!m_TimeScaleBeforePause) return;
        // Copied out before the reset empties the optional. A scale of 1 comes back as 1, and a
        // tutorial freeze at 0 stays 0.
        const float resumed = *m_TimeScaleBeforePause;
        m_TimeScaleBeforePause.reset();
        engine::Time::SetTimeScale(resumed);
        engine::Engine& e = engine::Engine::Current();
        if (e.input().pointerHeld()) {
            engine::InputEvent up;
            up.type = engine::InputEvent::Type::PointerUp;
            up.position = e.input().pointerPosition();
            // Queued as an ordinary input event, so the release reaches whatever was being pressed
            // in the usual way.
            e.QueueInput(up);
        }
        engine::Log::Event(engine::LogLevel::Info, "game_resumed", "game resumed", {{"timeScale", resumed}});
    }
}

// ---- Screens ----------------------------------------------------------------------------------------------

void GameManager::FinishPlayerNow(bool win) {
    AvatarScript* p = player.get();
    if (!p || p->IsFinish() || m_IsFinished) return;
    // The record is what the tester asked for: coming to rest is not judged again (the horse has not
    // run, so it would always be a loss), and the racer counts as finished, so it never reports twice.
    p->m_IsFinish = true;
    p->WinRecord.win = win;
    // A win records the distance moved so far, or 0 without a move control; a loss records -1. The
    // record must be complete before OnAvatarFinish receives it.
    p->WinRecord.distance = win ? (p->MoveControl() ? p->MoveControl()->MoveDistance() : 0.0f) : -1.0f;
    OnAvatarFinish(p);
}

void GameManager::ShowStageMap() {
    if (GameUIControl* ui = UIControl.get()) ui->ShowStageSelectPopup();
}
void GameManager::ShowStageMapTest() {
    if (GameUIControl* ui = UIControl.get()) ui->ShowStageSelectPopup_Test();
}
void GameManager::ShowProfilePopup() {
    if (GameUIControl* ui = UIControl.get()) ui->ShowProfilePopup();
}
StageMapData* GameManager::MapData() { return Game().StageMapData(); }

void GameManager::ShowSettingsPopup() {
    if (GameUIControl* ui = UIControl.get()) ui->ShowSettingsPopup();
}
void GameManager::ShowGoldBar(bool show) {
    if (GameUIControl* ui = UIControl.get()) ui->ShowGoldBar(show);
}
void GameManager::SetGoldBarSiblingIndex(int index) {
    if (GameUIControl* ui = UIControl.get()) ui->SetGoldBarSiblingIndex(index);
}
engine::Transform* GameManager::PopupRoot() {
    GameUIControl* ui = UIControl.get();
    // Null without a UI, so callers need to check; the other screen calls here simply do nothing
    // in that case.
    return ui ? ui->PopupRoot() : nullptr;
}
void GameManager::SetMultiplierReward() {
    // OnReset reads this flag, so it has to be set before the race is left.
    if (GameUIControl* ui = UIControl.get()) ui->MultiplierReward = true;
}
// Changes only the stored index. The stage on screen stays until the next scene's Start lays out
// the new one.
void GameManager::AdvanceStage() { SceneData().AddStageIndex(); }
