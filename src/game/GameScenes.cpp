#include "game/GameScenes.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "core/sound/GameSoundManager.h"
#include "core/sound/GameSounds.h"
#include "game/GameMainControl.h"
#include "game/InitSceneManager.h"
#include "game/LoadingBar.h"
#include "game/LoadingScene.h"
#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/app/Log.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "game/GameManager.h"
#include "game/GameUIControl.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "racer/AvatarSceneConfig.h"
#include "racer/MouseScript.h"
#include "stage/camera/GameCameraFollow.h"
#include "ui/UiLook.h"
#include "ui/GameGuideUI.h"
#include "ui/common/UIGoldBar.h"

namespace {

// Canvas units between the top of the screen and the race's gold counter.
constexpr float kGoldBarTopMargin = 40.0f;

void BuildStartScene() {
    engine::GameObject* root = engine::GameObject::Create("InitScene");
    engine::Image* bar = loadingbar::BuildLoadingScreen(root, "加载中");
    auto* manager = root->AddComponent<InitSceneManager>();
    manager->img_loadingBar = bar;
    manager->progressAnimationMultiplier = kStartBarSpeed;
}

void BuildRaceScene() {
    engine::GameObject* root = engine::GameObject::Create("RaceScene");
    engine::Transform* parent = &root->transform();

    GameCameraFollow* rig = GameCameraFollow::Create(parent);
    engine::GameObject* touch = engine::GameObject::Create("MouseScript", parent);
    auto* mouse = touch->AddComponent<MouseScript>();
    mouse->cam = rig->m_Camera;
    engine::GameObject* players = engine::GameObject::Create("PlayerRoot", parent);
    AvatarSceneConfig* effects = AvatarSceneConfig::Create(parent);
    GameSoundManager::Create(parent);  // crowd, music and clicks for this race

    // Screens: pages at the back, the gold counter over them, popups and tips in front.
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto layer = [&](const char* name) {
        engine::RectTransform* rect = engine::CreateUIRect(name, &canvas->transform());
        rect->Stretch();
        return rect;
    };
    engine::RectTransform* pageRoot = layer("PageRoot");
    engine::RectTransform* goldRoot = layer("GoldBarRoot");
    uilook::FitToSafeArea(goldRoot);  // the counter sits below a notch
    engine::RectTransform* popupRoot = layer("PopupRoot");
    GameGuideUI::Create(&canvas->transform());

    engine::GameObject* control = engine::GameObject::Create("GameControl", parent);
    auto* ui = control->AddComponent<GameUIControl>();
    ui->m_PageRoot = pageRoot;
    ui->m_PopupRoot = popupRoot;
    ui->m_GoldBarRoot = goldRoot;
    auto* race = control->AddComponent<GameManager>();
    race->gameCam = rig->m_Camera;
    race->m_CameraFollow = rig;
    race->avatarConfig = effects;
    race->playerRoot = players;
    race->UIControl = ui;
    race->playerDriver = mouse;
    // The gold counter sits at the top centre, above the start page's stage number.
    if (UIGoldBar* bar = UIGoldBar::Create(&goldRoot->transform(), *race, true)) {
        if (auto* rect = bar->gameObject().GetComponent<engine::RectTransform>()) {
            rect->SetAnchors(engine::Vector2(0.5f, 1.0f), engine::Vector2(0.5f, 1.0f));
            rect->SetPivot(engine::Vector2(0.5f, 1.0f));
            rect->SetAnchoredPosition(engine::Vector2(0.0f, -kGoldBarTopMargin));
        }
        ui->m_GoldBar = bar;
    }
}

void BuildLoadingScene() {
    engine::GameObject* root = engine::GameObject::Create("LoadingScene");
    engine::Image* bar = loadingbar::BuildLoadingScreen(root, "加载中");
    auto* loading = root->AddComponent<LoadingScene>();
    loading->img_loadingBar = bar;
    loading->progressAnimationMultiplier = kLoadingBarSpeed;
}

// The race scene's sounds and the pictures its first screens show, made behind the start scene's bar (which
// waits longer than these steps take) instead of in the frame that builds the race: one step a frame. The
// sounds are synthesised beside the frames where threads exist (their recipes share nothing), so the loading
// screen's frames stay short; the last step waits for them.
std::vector<std::function<void()>> RaceScenePreparation() {
    std::vector<std::function<void()>> steps;
    const std::vector<GameSounds::ClipInfo>& clips = GameSounds::All();
#ifndef __EMSCRIPTEN__
    // Shared by the step that starts the synthesis and the one that waits for it; a load abandoned between
    // them still waits for the clips when its steps go. Two workers take the clips from the end of the list,
    // where the longest (the crowd and the music) are, so they finish together while the main thread waits.
    struct Synthesis {
        std::atomic<size_t> taken{0};  // clips handed to a worker so far, counted from the end of the list
        std::vector<std::future<void>> workers;
    };
    auto synthesis = std::make_shared<Synthesis>();
    steps.push_back([synthesis, &clips] {
        GameSounds::Register();
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
        for (unsigned w = 0; w < workers; ++w) {
            synthesis->workers.push_back(std::async(std::launch::async, [state = synthesis.get(), &clips] {
                for (size_t i; (i = state->taken.fetch_add(1)) < clips.size();) engine::AudioClips::Load(clips[clips.size() - 1 - i].path);
            }));
        }
    });
#endif
    steps.push_back([] {
        for (const char* name : {"white", "rounded", "shadow_soft", "coin", "btn_round", "icon_arrow_up", "tip_bg",
                                 "hand", "panel_dark", "panel", "circle", "icon_speed", "btn_green", "btn_grey",
                                 "icon_video", "btn_yellow", "icon_star", "btn_red", "icon_minus", "icon_brake",
                                 "icon_income", "icon_map", "icon_gear", "btn_blue"})
            engine::SpriteRegistry::Instance().TryGet(name);
    });
#ifdef __EMSCRIPTEN__
    constexpr size_t kClipsPerStep = 4;  // a few milliseconds of synthesis each
    for (size_t first = 0; first < clips.size(); first += kClipsPerStep) {
        steps.push_back([first, &clips] {
            GameSounds::Register();
            for (size_t i = first; i < clips.size() && i < first + kClipsPerStep; ++i)
                engine::AudioClips::Load(clips[i].path);
        });
    }
#else
    steps.push_back([synthesis] {
        for (std::future<void>& worker : synthesis->workers) worker.get();
        synthesis->workers.clear();
    });
#endif
    return steps;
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
    scenes.SetPreparation(kRaceSceneIndex, RaceScenePreparation());
    scenes.sceneLoaded.push_back([](const engine::Scene& scene) {
        engine::Log::Event(engine::LogLevel::Info, "scene_activated", "scene " + scene.name + " activated",
                           {{"scene", scene.name}});
    });
}

