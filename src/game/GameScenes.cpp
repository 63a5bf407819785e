#include "game/GameScenes.h"

#include "game/GameMainControl.h"
#include "game/InitSceneManager.h"
#include "game/LoadingBar.h"
#include "game/LoadingScene.h"
#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarSceneConfig.h"
#include "racer/RaceCamera.h"
#include "racer/StartLanes.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/camera/GameCameraFollow.h"

namespace {

void BuildStartScene() {
    engine::GameObject* root = engine::GameObject::Create("InitScene");
    engine::Image* bar = loadingbar::BuildLoadingScreen(root, "加载中");
    auto* manager = root->AddComponent<InitSceneManager>();
    manager->img_loadingBar = bar;
    manager->progressAnimationMultiplier = kStartBarSpeed;
}

void BuildRaceScene() {
    engine::GameObject* root = engine::GameObject::Create("RaceScene");
    root->AddComponent<RaceSceneBootstrap>();
}

void BuildLoadingScene() {
    engine::GameObject* root = engine::GameObject::Create("LoadingScene");
    engine::Image* bar = loadingbar::BuildLoadingScreen(root, "加载中");
    auto* loading = root->AddComponent<LoadingScene>();
    loading->img_loadingBar = bar;
    loading->progressAnimationMultiplier = kLoadingBarSpeed;
}

}  // namespace

void RegisterGameScenes(engine::SceneSystem& scenes) {
    // The race reads these when it lays out a stage; reading them behind the bar keeps the first frame short.
    std::vector<std::string> racePreload{"GLD/GoogleConfigs/GameGLDStageData", "StagePoint/StageParkColorConfig"};
    scenes.SetBuildList({
        engine::SceneDefinition{kStartSceneName, BuildStartScene, {}},
        engine::SceneDefinition{kRaceSceneName, BuildRaceScene, racePreload},
        engine::SceneDefinition{kLoadingSceneName, BuildLoadingScene, {}},
    });
}

void RaceSceneBootstrap::Awake() { GameMainControl::Instance().Init(); }
void RaceSceneBootstrap::Start() {
    GameMainControl& game = GameMainControl::Instance();
    game.Init();
    ShowStagePreview(game);
}

// Until the race controller runs the race here, the scene shows the stage the game opens on, with the
// player and the rivals on their start lanes, through the race camera.
void RaceSceneBootstrap::ShowStagePreview(GameMainControl& game) {
    const StageConfigFile* catalogue = game.StageConfig();
    if (!catalogue || !game.ConfigData() || !game.ProfileData()) return;
    const int index = game.SceneData.stageIndex;
    const StageItemConfigData* record = catalogue->GetStageItemData(index);
    engine::ResourceStore& res = engine::Engine::Current().resources();
    if (!record || !res.HasPrefab(record->GetStagePointPath()) || !res.HasPrefab(kPreviewPlayer)) return;

    StageRaceContext& context = StageRaceContext::Get();
    context.catalogue = catalogue;
    context.obstacleOffset = game.ConfigData()->ObstacleOffset;
    RaceState::Get().config = game.ConfigData();
    StageItemControl* stage = StageItemControl::Create(record, index, &transform());
    if (!stage) return;
    context.currentStage = stage;

    const StartLanes lanes = StartLanes::For(*record, index);
    // Dust that suits the stage's ground, as the roster gives every racer at the tap to play.
    AvatarSceneConfig* effects = AvatarSceneConfig::Create(&transform());
    int theme = 0;  // the player's colours; each rival its own
    auto spawn = [&](const char* path, float lane, const UserProfileData& profile) -> AvatarScript* {
        engine::GameObject* go = res.Instantiate(path, &transform());
        auto* racer = go ? go->GetComponent<AvatarScript>() : nullptr;
        if (!racer) return nullptr;
        racer->SetJockeyTheme(theme);
        racer->SetHorseTheme(theme);
        ++theme;
        racer->SetProfileData(&profile);
        racer->SetSceneConfig(effects, stage);
        racer->SetOffsetX(lane);
        racer->InitPosition();
        return racer;
    };
    AvatarScript* player = spawn(kPreviewPlayer, lanes.player, *game.ProfileData());
    UserProfileData rivalProfile;
    rivalProfile.speedLevel = index;
    for (float lane : lanes.rivals) spawn(kPreviewRival, lane, rivalProfile);
    if (!player) return;

    RaceCamera::Follow(*GameCameraFollow::Create(&transform()), *player);
}
