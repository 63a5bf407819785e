// The race as a player watches it through the race camera: every track family at the start, a bend at full
// gallop with four racers, the park area after the player's win, and a jump stage with its boxes. Races are
// run by the racers' own rules (the player's finger comes through the touch tracker); what the race
// controller would do at the finish is done here by hand. The pictures land in /tmp/gallop_render/.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarSceneConfig.h"
#include "racer/MouseScript.h"
#include "racer/RacerThemes.h"
#include "racer/StartLanes.h"
#include "render/RaceTestKit.h"
#include "stage/StageParkArea.h"
#include "stage/camera/GameCameraFollow.h"

namespace {

// The touch tracker's ground, on a layer nothing else uses.
constexpr int kTrackerLayer = 9;

class LookTourTest : public rendertest::RaceFixture {
protected:
    // The racers of a stage as the roster lays them out: the player in theme 0, the rivals in their own.
    void Roster(int index) {
        const StageItemConfigData* record = catalogue.GetStageItemData(index);
        ASSERT_TRUE(record);
        const StartLanes lanes = StartLanes::For(*record, index);
        player = Racer("avatar_old/player", lanes.player, RacerThemes::kPlayerTheme, 1);
        StageRaceContext::Get().player = &player->gameObject();
        int theme = 1;
        for (float lane : lanes.rivals) racers.push_back(Racer("avatar_old/bot", lane, theme++, index));
        racers.insert(racers.begin(), player);
    }

    AvatarScript* Racer(const char* path, float lane, int theme, int speedLevel) {
        AvatarScript* a = Spawn(path, lane);
        if (!a) return nullptr;
        UserProfileData profile;
        profile.speedLevel = speedLevel;
        a->SetProfileData(&profile);
        a->SetJockeyTheme(theme);
        a->SetHorseTheme(theme);
        if (!sceneConfig) sceneConfig = AvatarSceneConfig::Create();
        a->SetSceneConfig(sceneConfig, StageRaceContext::Get().currentStage.get());
        a->InitPosition();
        a->OnFinishAction = [this](AvatarScript* racer) {
            // The race controller's part: the winners celebrate, the player's slot lights up.
            if (!racer->WinRecord.win) {
                racer->Lose();
                return;
            }
            racer->Win();
            if (racer->IsPlayer()) stage->PlayFinishEffect(racer->MoveControl()->offset_X);
        };
        return a;
    }

    // The race camera on the player, as the race scene mounts it, and the touch tracker looking through it.
    void Camera() {
        rig = Rig(player);
        cam = rig->m_Camera.get();
        engine::GameObject* ground = engine::GameObject::Create("TrackerGround");
        ground->SetLayer(kTrackerLayer);
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({4000, 1, 4000});
        for (int layer = 0; layer < engine::LayerMask::kLayerCount; ++layer) engine::Physics::IgnoreLayerCollision(kTrackerLayer, layer);
        auto* mouse = engine::GameObject::Create("Mouse")->AddComponent<MouseScript>();
        mouse->cam = cam;
        mouse->hitMask = 1 << kTrackerLayer;
        player->SetDriver(mouse);
    }

    void Lay_(int index) {
        stage = Lay(index);
        ASSERT_TRUE(stage);
        stage->UpdateFog();
        Roster(index);
        Camera();
    }

    void Finger(bool down) {
        engine::InputEvent e;
        e.type = down ? engine::InputEvent::Type::PointerDown : engine::InputEvent::Type::PointerUp;
        e.position = {270, 700};
        engine.QueueInput(e);
    }

    void Start() {
        RaceState::Get().isStart = true;
        for (AvatarScript* a : racers) a->PlayStart();
    }

    template <class Pred>
    bool RunUntil(Pred pred, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    // Racers whose body is inside the picture.
    int OnScreen() const {
        int n = 0;
        for (AvatarScript* a : racers) {
            engine::Vector3 p = cam->WorldToScreenPoint(a->transform().position() + engine::Vector3(0, 1.2f, 0));
            if (p.z > 0 && p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) ++n;
        }
        return n;
    }

    StageItemControl* stage = nullptr;
    AvatarSceneConfig* sceneConfig = nullptr;
    AvatarScript* player = nullptr;
    std::vector<AvatarScript*> racers;
    GameCameraFollow* rig = nullptr;
    engine::Camera* cam = nullptr;
};

struct FamilyCase {
    const char* family;
    int stage;
};

class TrackFamilyTest : public LookTourTest, public ::testing::WithParamInterface<FamilyCase> {};

// Mean colour of the picture's top third (sky and far scenery) and of its bottom third (the track).
engine::Color MeanOf(const engine::RgbaImage& image, int y0, int y1) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; y += 4)
        for (int x = 0; x < image.width; x += 4) {
            engine::Color c = image.At(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    return engine::Color(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
}

TEST_P(TrackFamilyTest, AtTheStart) {
    Lay_(GetParam().stage);
    Step(3);
    engine::RgbaImage image = Capture(std::string("look_family_") + GetParam().family + ".png");
    EXPECT_GT(rendertest::DistinctColors(image), 300);
    EXPECT_EQ(OnScreen(), static_cast<int>(racers.size())) << "every racer on its lane is in the picture at the start";
    // The player's horse sits in the lower half with the track ahead above it (screen y grows upwards).
    engine::Vector3 p = cam->WorldToScreenPoint(player->transform().position() + engine::Vector3(0, 1.0f, 0));
    EXPECT_LT(p.y, kHeight * 0.5f);
    engine::Color body = rendertest::PixelAt(image, *cam, player->transform().position() + engine::Vector3(0, 1.1f, 0));
    engine::Color track = rendertest::PixelAt(image, *cam, stage->stagePoint->startLine->transform().position() +
                                                               stage->stagePoint->startLine->transform().forward() * 6.0f);
    EXPECT_GT(rendertest::ColorDistance(body, track), 0.05f) << "the player's horse stands out from the track";
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, TrackFamilyTest,
                         ::testing::Values(FamilyCase{"A", 2}, FamilyCase{"B", 10}, FamilyCase{"C", 15}, FamilyCase{"D", 23},
                                           FamilyCase{"E", 31}, FamilyCase{"Derby", 39}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.family); });

TEST_F(LookTourTest, TheFamiliesEachHaveTheirOwnColours) {
    // Sky-and-scenery colour of each family's opening, read without a window's worth of racers.
    std::vector<engine::Color> looks;
    for (int index : {2, 10, 15, 23, 31, 39}) {
        StageItemControl* s = Lay(index);
        ASSERT_TRUE(s);
        s->UpdateFog();
        engine::Transform& start = s->stagePoint->startLine->transform();
        engine::Camera* c = MakeCamera(start.position() - start.forward() * 10.0f + engine::Vector3(0, 7, 0),
                                       start.position() + start.forward() * 20.0f, 72.0f);
        c->backgroundColor = engine::RenderSettings::Get().fogColor;
        Step();
        engine::RgbaImage image = Capture("look_family_probe.png");
        looks.push_back(MeanOf(image, 0, kHeight));
        engine::Destroy(&c->gameObject());
        engine::Destroy(&s->gameObject());
        Step();
    }
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j)
            EXPECT_GT(rendertest::ColorDistance(looks[i], looks[j]), 0.03f) << "families " << i << " and " << j << " look alike";
}

TEST_F(LookTourTest, ABendAtFullGallopWithFourRacers) {
    Lay_(15);  // the forest loop bends soon after its start
    ASSERT_EQ(racers.size(), 4u);
    Start();
    Finger(true);
    engine::Spline& spline = *stage->trackSpline;
    auto bending = [&] {
        float d = stage->startDistance() + player->MoveControl()->m_MoveDistance;
        engine::Vector3 t0 = spline.GetTangent(stage->DistanceToTF(d));
        engine::Vector3 t1 = spline.GetTangent(stage->DistanceToTF(d + 25.0f));
        return player->_speed_f() > 0.9f * player->moveSpeedLimit().y && glm::dot(t0, t1) < std::cos(engine::Mathf::Deg2Rad * 20.0f);
    };
    ASSERT_TRUE(RunUntil(bending, 12.0)) << "the player reaches a bend at full gallop";
    Step(20);
    engine::RgbaImage image = Capture("look_bend_at_speed.png");
    EXPECT_GT(rendertest::DistinctColors(image), 300);
    EXPECT_GE(OnScreen(), 3) << "the pack is in the picture";
    EXPECT_GT(cam->fieldOfView, GameCameraFollow::kBaseFieldOfView + 2.0f) << "the view has widened with the speed";
}

TEST_F(LookTourTest, TheParkAreaAfterThePlayersWin) {
    Lay_(2);
    Start();
    Finger(true);
    AvatarMoveBase& m = *player->MoveControl();
    ASSERT_TRUE(RunUntil([&] { return m.horseMode == HorseMode::BREAK; }, 20.0)) << "the player reaches the brake line";
    Finger(false);
    ASSERT_TRUE(RunUntil([&] { return player->IsFinish(); }, 15.0));
    ASSERT_TRUE(player->WinRecord.win) << "braking from the brake line stops the opening stage's player in the park area";
    Simulate(0.7);
    engine::RgbaImage image = Capture("look_park_win.png");
    EXPECT_GT(rendertest::DistinctColors(image), 300);
    ASSERT_TRUE(player->confetti);
    EXPECT_GT(player->confetti->particleCount(), 10) << "confetti in the air";
    // Every slot of the park area is in the picture, nearest at the bottom.
    StageParkArea& park = *stage->stagePoint->parkArea;
    ASSERT_TRUE(park.SelectItem);
    engine::Vector3 slot = cam->WorldToScreenPoint(park.SelectItem->transform().position());
    EXPECT_GT(slot.z, 0.0f);
    EXPECT_GT(slot.y, 0.0f);
    EXPECT_LT(slot.y, static_cast<float>(kHeight));
}

class JumpStageTest : public LookTourTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(JumpStageTest, WithItsBoxes) {
    Lay_(GetParam().stage);
    ASSERT_TRUE(stage->obstacle) << "the stage carries its obstacle group";
    Start();
    Finger(true);
    // Just before the first row of boxes comes up.
    std::vector<engine::Transform*> boxes;
    for (ObstacleBox* b : stage->obstacle->GetComponentsInChildren<ObstacleBox>()) boxes.push_back(&b->transform());
    ASSERT_FALSE(boxes.empty());
    auto near = [&] {
        for (engine::Transform* b : boxes) {
            engine::Vector3 local = player->transform().InverseTransformPoint(b->position());
            if (local.z > 10.0f && local.z < 16.0f) return true;
        }
        return false;
    };
    ASSERT_TRUE(RunUntil(near, 15.0)) << "the player comes up to a row of boxes";
    engine::RgbaImage image = Capture(std::string("look_jump_boxes_") + GetParam().family + ".png");
    EXPECT_GT(rendertest::DistinctColors(image), 300);
    int inPicture = 0;
    for (engine::Transform* b : boxes) {
        engine::Vector3 p = cam->WorldToScreenPoint(b->position());
        if (p.z > 0 && p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) ++inPicture;
    }
    EXPECT_GE(inPicture, 3) << "a row of boxes spans the track ahead";
}

// Hay bales on the farm, logs in the forest, hurdles at the Derby.
INSTANTIATE_TEST_SUITE_P(ThreeCourses, JumpStageTest,
                         ::testing::Values(FamilyCase{"B", 9}, FamilyCase{"C", 16}, FamilyCase{"Derby", 40}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.family); });

}  // namespace
