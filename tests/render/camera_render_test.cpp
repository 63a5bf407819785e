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

// Stage 9 laid out with its four racers on their start lanes, the player first.
class CameraRenderTest : public rendertest::RaceFixture {
protected:
    // Returns an empty list when the stage can't be laid, so callers assert the size before
    // touching racers[0]. That entry must stay the player, because the camera rig is built on it.
    std::vector<AvatarScript*> LineUpStage9() {
        std::vector<AvatarScript*> racers;
        if (!Lay(9)) return racers;
        // The second value is the sideways lane offset. Sorted, the lanes are -3.6, -1.2, 1.2 and
        // 3.6: 2.4 apart and symmetric about zero, so the two at 3.6 either way are the outer
        // rivals.
        const std::pair<const char*, float> roster[] = {
            {"avatar_old/player", 1.2f}, {"avatar_old/bot", -3.6f}, {"avatar_old/bot", -1.2f}, {"avatar_old/bot", 3.6f}};
        for (auto [path, lane] : roster) racers.push_back(Spawn(path, lane));
        return racers;
    }
};

TEST_F(CameraRenderTest, TheStartThroughTheRaceCamera) {
    std::vector<AvatarScript*> racers = LineUpStage9();
    ASSERT_EQ(racers.size(), 4u);
    GameCameraFollow* rig = Rig(racers[0]);
    engine::Camera& cam = *rig->m_Camera;
    Step(2);
    // Exact on purpose: the race has not been started here, so any widening of the view, such as
    // the one a gallop brings, would show up as a failure.
    EXPECT_EQ(cam.fieldOfView, 72.0f);
    engine::RgbaImage image = Capture("camera_start.png");
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    engine::Transform& t = racers[0]->transform();
    // Viewport coordinates run from 0 to 1 with y growing upwards; the point is raised 1.2 to hit
    // the horse's body rather than the ground under it.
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
    // m_MoveDistance includes readyDistance, so it is added back to land 45 short of the brake
    // line. With a brake line at 200 and a readyDistance of 5, the value is 160.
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
        // The z test comes first in importance: a point behind the camera can still project to x
        // and y between 0 and 1. Only the slot's origin is tested, not whether something hides it.
        if (v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f) ++onScreen;
    }
    EXPECT_GE(onScreen, 2) << "the first park slots are in the picture ahead of the horse";
}

// A tall phone (9:19.5): the race camera keeps the 9:16 screen's width of the track, so the outer rivals
// at the start are in the picture instead of cut off at the sides.
class TallScreenCameraTest : public CameraRenderTest {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the size is already in place
    // when the fixture sets itself up.
    TallScreenCameraTest() {
        windowWidth = 540;
        windowHeight = 1170;
    }
};

TEST_F(TallScreenCameraTest, TheOuterRivalsAtTheStartAreInThePicture) {
    std::vector<AvatarScript*> racers = LineUpStage9();
    ASSERT_EQ(racers.size(), 4u);
    GameCameraFollow* rig = Rig(racers[0]);
    engine::Camera& cam = *rig->m_Camera;
    Step(2);
    ASSERT_NEAR(cam.aspect(), 540.0f / 1170.0f, 1e-4f);
    EXPECT_NEAR(cam.fieldOfView, GameCameraFollow::FieldOfViewForAspect(72.0f, cam.aspect()), 0.01f);
    // Holding the 9:16 width gives tan(36°) × 0.5625 / 0.4615, about 0.885, which is a vertical
    // angle near 83 degrees; 80 leaves a little margin below that.
    EXPECT_GT(cam.fieldOfView, 80.0f) << "taller than the tuned view";
    engine::RgbaImage image = Capture("camera_start_tall.png");
    ASSERT_EQ(image.height, 1170);
    EXPECT_GT(rendertest::DistinctColors(image), 200);

    // The outer rival's flank and hindquarters, the part nearest the picture's side.
    auto sides = [](AvatarScript* r) {
        engine::Transform& t = r->transform();
        // Both points lie 0.9 behind the racer's origin, towards the camera, where perspective
        // pushes them further from the picture's centre than the rest of the body.
        return std::pair{t.position() + t.up() * 1.2f - t.right() * 0.45f - t.forward() * 0.9f,
                         t.position() + t.up() * 1.2f + t.right() * 0.45f - t.forward() * 0.9f};
    };
    const float tunedFov = cam.fieldOfView;
    for (AvatarScript* r : racers) {
        SCOPED_TRACE(r->MoveControl()->offset_X);
        for (const engine::Vector3& p : {sides(r).first, sides(r).second}) {
            engine::Vector3 v = cam.WorldToViewportPoint(p);
            EXPECT_GT(v.z, 0.0f);
            EXPECT_GT(v.x, 0.0f);
            EXPECT_LT(v.x, 1.0f);
        }
    }
    // The same start with the view the camera kept before: the outer rivals' flanks leave the picture.
    cam.fieldOfView = GameCameraFollow::kBaseFieldOfView;
    // No frame may run until the angle is restored, since the rig could write its own value again.
    // The projection alone is enough here, so no new picture is needed.
    int cut = 0;
    for (AvatarScript* r : racers)
        for (const engine::Vector3& p : {sides(r).first, sides(r).second}) {
            engine::Vector3 v = cam.WorldToViewportPoint(p);
            // Depth needs no second check: changing the angle moves no point in front of or behind
            // the camera. Each racer can add up to two, one per flank.
            if (v.x < 0.0f || v.x > 1.0f) ++cut;
        }
    EXPECT_GE(cut, 1) << "the scene is one where the old view did cut a rival";
    cam.fieldOfView = tunedFov;
}

}  // namespace
