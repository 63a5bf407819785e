// The race as the race camera shows it: the start with four racers, and the run-in to the park slots.
#include <gtest/gtest.h>

#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/json/JsonRecord.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "racer/RacerTemplates.h"
#include "render/RaceTestKit.h"
#include "stage/StageItemControl.h"
#include "stage/StageParkArea.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"
#include "stage/camera/GameCameraFollow.h"

namespace {

class CameraRenderTest : public rendertest::RaceFixture {
protected:
};

TEST_F(CameraRenderTest, TheStartThroughTheRaceCamera) {
    StageItemControl* s = Lay(9);
    ASSERT_TRUE(s);
    const std::pair<const char*, float> roster[] = {
        {"avatar_old/player", 1.2f}, {"avatar_old/bot", -3.6f}, {"avatar_old/bot", -1.2f}, {"avatar_old/bot", 3.6f}};
    std::vector<AvatarScript*> racers;
    for (auto [path, lane] : roster) racers.push_back(Spawn(path, lane));
    GameCameraFollow* rig = Rig(racers[0]);
    engine::Camera& cam = *rig->m_Camera;
    Step(2);
    EXPECT_EQ(cam.fieldOfView, 72.0f);
    engine::RgbaImage image = Capture("camera_start.png");
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    engine::Transform& t = racers[0]->transform();
    engine::Vector3 horse = cam.WorldToViewportPoint(t.position() + engine::Vector3(0, 1.2f, 0));
    EXPECT_GT(horse.y, 0.05f);
    EXPECT_LT(horse.y, 0.5f) << "the player's horse in the lower half, the track ahead above it";
    engine::Color body = rendertest::PixelAt(image, cam, t.position() + engine::Vector3(0, 1.2f, 0));
    engine::Color track = rendertest::PixelAt(image, cam, t.position() + t.forward() * 12.0f - t.right() * 2.4f);
    EXPECT_GT(rendertest::ColorDistance(body, track), 0.05f) << "the player's horse stands out from the track";
}

TEST_F(CameraRenderTest, TheParkSlotsAheadAtSpeed) {
    StageItemControl* s = Lay(9);
    ASSERT_TRUE(s);
    AvatarScript* a = Spawn("avatar_old/player", 0.0f);
    GameCameraFollow* rig = Rig(a);
    RaceState::Get().isStart = true;
    a->PlayStart();
    AvatarMoveBase& m = *a->MoveControl();
    m.m_MoveDistance = s->BreakLineDistance() - 45.0f + m.readyDistance;
    m._speed_f = m.moveSpeedLimit.y;
    rig->UpdatePosition();
    Simulate(1.0);
    engine::Camera& cam = *rig->m_Camera;
    Step();
    engine::RgbaImage image = Capture("camera_park_ahead.png");
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    ASSERT_TRUE(s->stagePoint->parkArea);
    int onScreen = 0;
    for (const auto& item : s->stagePoint->parkArea->m_ParkItems) {
        if (!item) continue;
        engine::Vector3 v = cam.WorldToViewportPoint(item->transform().position());
        if (v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f) ++onScreen;
    }
    EXPECT_GE(onScreen, 2) << "the first park slots are in the picture ahead of the horse";
}

}  // namespace
