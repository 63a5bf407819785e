// Start-up through the scenes: the start scene initialises the game and brings in the race scene behind
// its bar; "loading" brings a fresh race scene back. Timelines at 60 frames a second.
#include <gtest/gtest.h>

#include <vector>

#include "game/GameMainControl.h"
#include "game/GameScenes.h"
#include "game/InitSceneManager.h"
#include "game/LoadingScene.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Image.h"
#include "testkit/EngineFixture.h"

namespace {

class BootTest : public testkit::EngineFixture {
protected:
    BootTest() { RegisterGameScenes(engine.scenes()); }

    std::string ActiveScene() {
        engine::Scene* s = engine.scenes().activeScene();
        return s ? s->name : "";
    }
    engine::Image* Bar() {
        engine::GameObject* go = engine::GameObject::Find("LoadingBar");
        return go ? go->GetComponent<engine::Image>() : nullptr;
    }

    // Steps until the race scene is active; records the bar's fill as drawn in every frame before that.
    int StepUntilRace(std::vector<float>& fills, int maxFrames = 600) {
        int recorder = engine.AddSystem(engine::FramePhase::Render, [&] {
            if (engine::Image* bar = Bar()) fills.push_back(bar->fillAmount);
        });
        int found = -1;
        for (int frame = 1; frame <= maxFrames && found < 0; ++frame) {
            Step();
            if (ActiveScene() == kRaceSceneName) found = frame;
        }
        engine.RemoveSystem(recorder);
        return found;
    }
};

TEST_F(BootTest, SceneListOrder) {
    EXPECT_EQ(engine.scenes().BuildIndexOf(kStartSceneName), kStartSceneIndex);
    EXPECT_EQ(engine.scenes().BuildIndexOf(kRaceSceneName), 1);
    EXPECT_EQ(engine.scenes().BuildIndexOf("loading"), 2);
}

TEST_F(BootTest, TheStartSceneInitialisesTheGameAndBringsTheRaceSceneWithinASecond) {
    engine.scenes().LoadSceneNow(kStartSceneIndex);
    EXPECT_FALSE(GameMainControl::Instance().hasInited()) << "initialised before the first frame, not at creation";
    std::vector<float> fills;
    const int frames = StepUntilRace(fills);
    ASSERT_GT(frames, 0);
    EXPECT_TRUE(GameMainControl::Instance().hasInited());
    EXPECT_TRUE(GameMainControl::Instance().LoadError().empty());
    EXPECT_LT(frames, 60) << "under a second at 60 frames a second";
    // 0.2 s wait, then never faster than the bar's top speed, and full before the switch.
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills.front(), 0.0f);
    for (size_t i = 1; i < fills.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_GE(fills[i], fills[i - 1]);
        EXPECT_LE(fills[i] - fills[i - 1], kStartBarSpeed / 60.0f + 1e-5f);
    }
    EXPECT_NEAR(fills.back(), 1.0f, 1e-5f) << "full within float tolerance";
    EXPECT_NE(engine::GameObject::Find("RaceScene"), nullptr);
}

TEST_F(BootTest, ASlowBarHoldsTheRaceSceneBackUntilItIsFull) {
    engine.scenes().LoadSceneNow(kStartSceneIndex);
    engine::GameObject::Find("InitScene")->GetComponent<InitSceneManager>()->progressAnimationMultiplier = 0.5f;
    std::vector<float> fills;
    const int frames = StepUntilRace(fills);
    // The load is ready within a few frames; the bar still takes 0.2 s + 1 / 0.5 s.
    EXPECT_GE(frames, static_cast<int>((0.2 + 2.0) * 60) - 1);
    EXPECT_LE(frames, static_cast<int>((0.2 + 2.0) * 60) + 3);
    EXPECT_NEAR(fills.back(), 1.0f, 1e-5f) << "full within float tolerance";
}

TEST_F(BootTest, LoadingBringsAFreshRaceSceneAndTheGameStateStays) {
    engine.scenes().LoadSceneNow(kStartSceneIndex);
    std::vector<float> fills;
    ASSERT_GT(StepUntilRace(fills), 0);
    const int firstRace = engine::GameObject::Find("RaceScene")->GetInstanceID();
    GameMainControl::Instance().SceneData.stageIndex = 5;
    UserProfileData* profile = GameMainControl::Instance().ProfileData();

    engine::SceneManager::LoadScene(kLoadingSceneName);
    Step();
    ASSERT_EQ(ActiveScene(), kLoadingSceneName);
    fills.clear();
    const int frames = StepUntilRace(fills);
    ASSERT_GT(frames, 0);
    EXPECT_LE(frames, static_cast<int>(60 / kLoadingBarSpeed) + 3) << "no initial wait in the loading scene";
    EXPECT_NEAR(fills.back(), 1.0f, 1e-5f) << "full within float tolerance";
    engine::GameObject* secondRace = engine::GameObject::Find("RaceScene");
    ASSERT_NE(secondRace, nullptr);
    EXPECT_NE(secondRace->GetInstanceID(), firstRace);
    EXPECT_EQ(GameMainControl::Instance().SceneData.stageIndex, 5);
    EXPECT_EQ(GameMainControl::Instance().ProfileData(), profile);
}

}  // namespace

#include "data/UserProfileData.h"
#include "game/GameManager.h"
#include "game/GameSetup.h"
#include "racer/AvatarScript.h"
#include "stage/StageItemControl.h"
#include "stage/camera/GameCameraFollow.h"

namespace {

// The race scene opens on the stage the game opens on, with its racers on their lanes.
struct PreviewCase {
    int maxLevel;
    size_t racers;
};

class RacePreviewTest : public BootTest, public ::testing::WithParamInterface<PreviewCase> {
protected:
    RacePreviewTest() { GameSetup::Install(engine); }
};

TEST_P(RacePreviewTest, TheOpeningStageWithItsRacersThroughTheRaceCamera) {
    const PreviewCase c = GetParam();
    UserProfileData saved;
    saved.maxLevel = c.maxLevel;
    saved.Save();  // read back by the start-up, which opens on the furthest stage reached
    engine.scenes().LoadSceneNow(kStartSceneIndex);
    auto laidOut = [] { return GameManager::instance() && GameManager::instance()->CurrentStage(); };
    for (int i = 0; i < 120 && !laidOut(); ++i) Step();
    engine::GameObject* race = engine::GameObject::Find("RaceScene");
    ASSERT_NE(race, nullptr);
    ASSERT_NE(GameManager::instance(), nullptr);
    StageItemControl* stage = GameManager::instance()->CurrentStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->StageIndex(), c.maxLevel);
    size_t running = 0;
    // Counted on the roster: a stage map forced open at this start hides the racers' holder meanwhile.
    for (const auto& a : GameManager::instance()->avatars) running += a && a->gameObject().activeSelf();
    EXPECT_EQ(running, c.racers);
    EXPECT_NE(race->GetComponentInChildren<GameCameraFollow>(), nullptr);
}

// The tutorial has the player alone; before stage 8 two rivals join, from stage 8 on three.
INSTANTIATE_TEST_SUITE_P(OpeningStages, RacePreviewTest,
                         ::testing::Values(PreviewCase{1, 1}, PreviewCase{5, 3}, PreviewCase{9, 4}),
                         [](const ::testing::TestParamInfo<PreviewCase>& info) {
                             return "Stage" + std::to_string(info.param.maxLevel);
                         });

}  // namespace
