// What a player sees of a race: four racers on their lanes at the start line, and the player mid-stride
// in a bend.
#include <gtest/gtest.h>

#include <cmath>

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
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"

namespace {

// Renders a laid-out stage with racers on it and judges the picture by sampling pixels. Each test
// lays a stage, spawns racers, places a camera relative to one of them, steps a frame and captures
// it. World points are then projected through that same camera to find the pixels to compare, so
// the camera and the racers must stay put between the capture and the sampling.
class RaceRenderTest : public rendertest::RaceFixture {};

TEST_F(RaceRenderTest, FourRacersOnTheirLanesAtTheStart) {
    StageItemControl* s = Lay(9);  // from stage 8 on: four racers on lanes 1.2, -3.6, -1.2 and 3.6
    ASSERT_TRUE(s);
    const std::pair<const char*, float> roster[] = {
        {"avatar_old/player", 1.2f}, {"avatar_old/bot", -3.6f}, {"avatar_old/bot", -1.2f}, {"avatar_old/bot", 3.6f}};
    // Kept in roster order, which is not lane order: index 0 is the player on lane 1.2, and the
    // checks below rely on these positions.
    std::vector<AvatarScript*> racers;
    for (auto [path, lane] : roster) racers.push_back(Spawn(path, lane));
    engine::Transform& player = racers[0]->transform();
    // The player stands 1.2 to the right of the middle, so stepping back by 1.2 centres the camera
    // on the track, 13 behind and 5.5 up.
    engine::Vector3 eye = player.position() - player.forward() * 13.0f - player.right() * 1.2f + engine::Vector3(0, 5.5f, 0);
    engine::Camera* cam = MakeCamera(eye, player.position() - player.right() * 1.2f + player.forward() * 10.0f, 65.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    Step(2);
    engine::RgbaImage image = Capture("race_start_four_racers.png");
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    // Each racer stands where its lane puts it: left to right on screen as their lanes go.
    std::vector<float> screenX;
    for (AvatarScript* a : racers) screenX.push_back(cam->WorldToScreenPoint(a->transform().position() + engine::Vector3(0, 1, 0)).x);
    // Sorted by lane, -3.6, -1.2, 1.2 and 3.6 belong to indices 1, 2, 0 and 3.
    EXPECT_LT(screenX[1], screenX[2]);
    EXPECT_LT(screenX[2], screenX[0]);
    EXPECT_LT(screenX[0], screenX[3]);
    // Something other than the track is drawn where each racer stands.
    engine::Color track = rendertest::PixelAt(image, *cam, s->stagePoint->startLine->transform().position() +
                                                                s->stagePoint->startLine->transform().right() * 5.5f);
    for (AvatarScript* a : racers) {
        engine::Vector3 at = a->transform().position() + engine::Vector3(0, 1.2f, 0);
        engine::Vector3 onScreen = cam->WorldToScreenPoint(at);
        // Checked before sampling, because a racer outside the picture has no pixel to compare.
        ASSERT_GT(onScreen.x, 0.0f);
        ASSERT_LT(onScreen.x, static_cast<float>(kWidth)) << "every racer is in the picture";
        engine::Color body = rendertest::PixelAt(image, *cam, at);
        // The track colour was taken 5.5 to the right of the start line's centre, beyond the
        // outermost lane at 3.6, so no racer should cover it.
        EXPECT_GT(rendertest::ColorDistance(body, track), 0.05f) << "racer at lane " << a->MoveControl()->offset_X;
    }
}

TEST_F(RaceRenderTest, APlayerMidStrideInABend) {
    StageItemControl* s = Lay(16);  // the S-bend family
    ASSERT_TRUE(s);
    AvatarScript* a = Spawn("avatar_old/player", 0.0f);
    RaceState::Get().isStart = true;
    a->PlayStart();
    // Put the racer at full gallop into the first bend after the start.
    AvatarMoveBase& m = *a->MoveControl();
    engine::Spline& spline = *s->trackSpline;
    // Negative means no bend found yet; the loop below also stops on it, so the first bend wins.
    float bend = -1.0f;
    for (float d = 20.0f; d < spline.Length() && bend < 0.0f; d += 2.0f) {
        engine::Vector3 t0 = spline.GetTangent(s->DistanceToTF(s->startDistance() + d));
        engine::Vector3 t1 = spline.GetTangent(s->DistanceToTF(s->startDistance() + d + 10.0f));
        // The dot product of two unit tangents is the cosine of the angle between them. Falling
        // below cos 10°, about 0.985, means the track turns more than 10° within 10 units.
        if (glm::dot(t0, t1) < std::cos(engine::Mathf::Deg2Rad * 10.0f)) bend = d;
    }
    ASSERT_GT(bend, 0.0f) << "the loop has a bend";
    // The bend was measured from the start line, whereas the racer's own distance also includes
    // readyDistance, so that is added.
    m.m_MoveDistance = bend + m.readyDistance;
    // Starts at the upper speed limit instead of waiting for the racer to accelerate.
    m._speed_f = m.moveSpeedLimit.y;
    // Gives the movement code time to carry the racer to its new distance. The camera is placed
    // only afterwards, from the transform this leaves behind.
    Simulate(0.5);
    ASSERT_GT(m._speed_f, 0.0f) << "the racer gallops";
    engine::Transform& t = a->transform();
    engine::Vector3 eye = t.position() - t.forward() * 7.0f + t.right() * 2.0f + engine::Vector3(0, 3.5f, 0);
    engine::Camera* cam = MakeCamera(eye, t.position() + t.forward() * 6.0f, 60.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    Step();
    engine::RgbaImage image = Capture("race_player_mid_stride.png");
    EXPECT_GT(rendertest::DistinctColors(image), 200);
    engine::Color body = rendertest::PixelAt(image, *cam, t.position() + engine::Vector3(0, 1.0f, 0));
    // Five units to the side at the racer's own height, far enough out to show ground and not the
    // body.
    engine::Color ground = rendertest::PixelAt(image, *cam, t.position() + t.right() * 5.0f);
    EXPECT_GT(rendertest::ColorDistance(body, ground), 0.05f) << "the racer stands out from the track";
}

}  // namespace
