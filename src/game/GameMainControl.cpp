#include "game/GameMainControl.h"

#include "ads/GameAds.h"
#include "ads/PrivacySettingsManager.h"
#include "core/EngineLocal.h"
#include "core/debug/GameTestLayer.h"
#include "core/sound/SoundManagerPlayer.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/input/Input.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/time/Time.h"
#include "ui/framework/GameBackService.h"
#include "ui/settings/GameSettingPopup.h"

GameMainControl& GameMainControl::Instance() {
    GameMainControl* control = engine::EngineLocal<GameMainControl>();
    if (!control) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *control;
}

bool GameMainControl::PlimInitialized() {
    GameMainControl* control = engine::EngineLocal<GameMainControl>();
    return control && control->m_PlimInitialized;
}

void GameMainControl::Refused(const std::string& what) {
    if (m_LoadError.empty()) m_LoadError = what;
}

void GameMainControl::Init() {
    if (m_HasInited) return;
    m_HasInited = true;

    engine::Time::SetTargetFrameRate(60);
    engine::Input::SetMultiTouchEnabled(false);

    m_StageConfig = StageConfigFile::Load();
    if (!m_StageConfig) Refused("the stage catalogue config/LevelConfigFile was refused");

    m_ConfigData = GameConfigData::Load();
    if (!m_ConfigData) Refused("the tuning asset config/GameConfigData was refused");
    if (m_ConfigData) {
        m_GLDRemoteData = LoadRemoteTable(*m_ConfigData);
        if (m_GLDRemoteData) {
            m_ConfigData->BindRemoteData(m_GLDRemoteData);
        } else {
            Refused("the remote table GLD/GoogleConfigs/GameGLDRemoteData was refused");
        }
    }
    // The profile is read once the tuning is known, so its upgrade levels are held to each upgrade's top level.
    m_ProfileData = m_ConfigData ? UserProfileData::Load(*m_ConfigData) : UserProfileData::Load();

    m_StageMapData = std::make_shared< ::StageMapData>();
    m_StageMapData->Init(m_StageConfig, m_ProfileData);

    // The sound layers first: the settings apply their volumes to its mixer.
    SoundManagerPlayer::Instance();
    GameSettingPopup::Init();
    GameTestLayer::Init();
    GameAds::Init();
    // The consent buttons wait for the SDK's set-up, which the game state reports below.
    PrivacySettingsManager::SetPlimInitializedQuery([] { return GameMainControl::PlimInitialized(); });
    // The back key is dropped while an ad is on screen.
    if (GameBackService* backService = GameBackService::Instance()) {
        backService->disableDelegate = [] { return GameAds::InShowAds(); };
    }

    SceneData.stageIndex = m_OpeningStage > 0 ? m_OpeningStage : m_ProfileData->maxLevel;

    engine::PublisherSdk::Get().SetUp();
    m_PlimInitialized = true;

    engine::Log::Event(engine::LogLevel::Info, "game_init", "GameMainControl initialised",
                       {{"stageIndex", SceneData.stageIndex},
                        {"stages", m_StageConfig ? m_StageConfig->Count() : 0},
                        {"gold", m_ProfileData->gold()},
                        {"loadError", m_LoadError}});
    if (!m_LoadError.empty()) {
        // Without its tuning, tables or catalogue no race can be laid out; stop rather than run a broken game.
        engine::Log::Error("GameMainControl: " + m_LoadError);
        engine::Application::Quit();
    }
}
