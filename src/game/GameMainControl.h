// The process-wide game state: the saved profile, the stage catalogue, the tuning asset with its remote
// table, the stage-map model and the stage to play, initialised once and kept across race-scene reloads.
#pragma once

#include <memory>
#include <string>

#include "data/GameConfigData.h"
#include "data/GameGLDTables.h"
#include "data/StageConfigFile.h"
#include "data/StageMapData.h"
#include "data/UserProfileData.h"
#include "game/GameSceneData.h"

class GameMainControl {
public:
    // The single instance of the running game, made on first access.
    static GameMainControl& Instance();

    // Initialises the process; every call after the first returns at once.
    void Init();

    UserProfileData* ProfileData() const { return m_ProfileData.get(); }
    StageConfigFile* StageConfig() const { return m_StageConfig.get(); }
    GameConfigData* ConfigData() const { return m_ConfigData.get(); }
    ::StageMapData* StageMapData() const { return m_StageMapData.get(); }
    GameGLDRemoteData* GLDRemoteData() const { return m_GLDRemoteData.get(); }

    GameSceneData SceneData;

    // Opens the game on stage `index` (from 1; past the catalogue's end the stages fold as always) instead
    // of the furthest one reached, without touching the saved progress; 0 keeps the saved stage. Set before
    // Init (the command line's --stage).
    void SetOpeningStage(int index) { m_OpeningStage = index > 0 ? index : 0; }

    // True once the publisher SDK has been asked to set itself up.
    static bool PlimInitialized();
    bool hasInited() const { return m_HasInited; }

    // Why a data asset was refused at Init (its file, field and value), or empty. The game cannot be played
    // with a refused asset: Init then asks the application to quit.
    const std::string& LoadError() const { return m_LoadError; }

private:
    void Refused(const std::string& what);

    bool m_HasInited = false;
    bool m_PlimInitialized = false;
    int m_OpeningStage = 0;
    std::string m_LoadError;
    std::shared_ptr<UserProfileData> m_ProfileData;
    std::shared_ptr<StageConfigFile> m_StageConfig;
    std::shared_ptr<GameConfigData> m_ConfigData;
    std::shared_ptr< ::StageMapData> m_StageMapData;
    std::shared_ptr<GameGLDRemoteData> m_GLDRemoteData;
};
