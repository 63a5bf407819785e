// The grandstand beside the finish straight as a player sees it: from the race camera on the track, and
// closer, where the people in the front rows have to move, each in their own time, and cheer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/spline/SplineComponent.h"
#include "render/RaceTestKit.h"
#include "stage/StageItemControl.h"
#include "stage/crowd/CrowdManager.h"
#include "stage/crowd/CrowdPeople.h"
#include "stage/crowd/CrowdPerson.h"
#include "stage/crowd/StageAudienceItem.h"

namespace {

using engine::Vector3;

struct ScreenBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // screen pixels, origin bottom left, inclusive
    int area() const { return std::max(0, x1 - x0 + 1) * std::max(0, y1 - y0 + 1); }
};

class CrowdRenderTest : public rendertest::RaceFixture {
protected:
    // Lays the stage and finds its first stand.
    void LayStand(int stageIndex) {
        stage = Lay(stageIndex);
        ASSERT_TRUE(stage && stage->environment && stage->trackSpline);
        std::vector<CrowdManager*> crowds = stage->environment->gameObject().GetComponentsInChildren<CrowdManager>();
        ASSERT_FALSE(crowds.empty()) << "the environment has a stand";
        crowd = crowds.front();
        ASSERT_FALSE(crowd->people.empty());
        engine::GameObject& standObject = crowd->gameObject();
        structure = standObject.transform().Find("Structure")->gameObject().GetComponent<engine::MeshRenderer>();
        ASSERT_TRUE(structure);
        stand = &standObject.transform();
    }

    // Where the stand's spectators look: from the stand towards the track.
    Vector3 Facing() const { return -stand->forward(); }

    // The screen box around a world box, clipped to the screen.
    ScreenBox Project(const engine::Camera& cam, const engine::Bounds& b) const {
        ScreenBox box{kWidth, kHeight, -1, -1};
        const Vector3 lo = b.min(), hi = b.max();
        for (int k = 0; k < 8; ++k) {
            Vector3 corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
            Vector3 s = cam.WorldToScreenPoint(corner);
            if (s.z <= 0.0f) continue;
            box.x0 = std::min(box.x0, static_cast<int>(s.x));
            box.y0 = std::min(box.y0, static_cast<int>(s.y));
            box.x1 = std::max(box.x1, static_cast<int>(s.x));
            box.y1 = std::max(box.y1, static_cast<int>(s.y));
        }
        box.x0 = std::max(box.x0, 0);
        box.y0 = std::max(box.y0, 0);
        box.x1 = std::min(box.x1, kWidth - 1);
        box.y1 = std::min(box.y1, kHeight - 1);
        return box;
    }

    // Everything the people of the stand cover.
    engine::Bounds PeopleBounds() const {
        engine::Bounds all;
        bool first = true;
        for (const auto& p : crowd->people) {
            engine::Bounds b = p->meshRendererBody->bounds();
            if (first) {
                all = b;
                first = false;
            } else {
                all.Encapsulate(b);
            }
        }
        return all;
    }

    static int DistinctIn(const engine::RgbaImage& image, const ScreenBox& box) {
        std::set<uint32_t> seen;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                engine::Color c = image.AtScreen(x, y);
                // Quantised, so shading steps of one colour do not pass for many colours.
                auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 15.0f + 0.5f); };
                seen.insert(q(c.r) << 8 | q(c.g) << 4 | q(c.b));
            }
        return static_cast<int>(seen.size());
    }

    static double ChangedShare(const engine::RgbaImage& a, const engine::RgbaImage& b, const ScreenBox& box) {
        int changed = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x)
                if (rendertest::ColorDistance(a.AtScreen(x, y), b.AtScreen(x, y)) > 0.08f) ++changed;
        return box.area() > 0 ? static_cast<double>(changed) / box.area() : 0.0;
    }

    StageItemControl* stage = nullptr;
    CrowdManager* crowd = nullptr;
    engine::MeshRenderer* structure = nullptr;
    engine::Transform* stand = nullptr;
};

TEST_F(CrowdRenderTest, TheStandFromTheRaceCamera) {
    LayStand(9);
    const engine::Spline& track = *stage->trackSpline;
    const Vector3 centre = structure->bounds().center;
    const float tf = track.GetNearestPointTF(centre);
    const Vector3 along = engine::Normalized(track.GetTangent(tf));
    // A horse 25 m short of the stand; the race camera 13 m behind it and 5.5 m up, looking down the track.
    const Vector3 horse = track.Interpolate(tf) - along * 25.0f;
    engine::Camera* cam = MakeCamera(horse - along * 13.0f + Vector3(0, 5.5f, 0), horse + along * 10.0f, 72.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    Step(3);
    engine::RgbaImage image = Capture("crowd_race_view.png");
    ScreenBox box = Project(*cam, structure->bounds());
    ASSERT_GT(box.area(), 2000) << "the stand is in the picture";
    ScreenBox people = Project(*cam, PeopleBounds());
    ASSERT_GT(people.area(), 600);
    // Shirts, hair and skin in many colours: a crowd, not a grey block.
    EXPECT_GT(DistinctIn(image, people), 40);
}

TEST_F(CrowdRenderTest, ThePeopleMoveOutOfStepAndCheer) {
    LayStand(9);
    const Vector3 centre = structure->bounds().center;
    // On the near side of the track, level with the stand's middle, at the race camera's height.
    const Vector3 eye = centre + Facing() * 16.0f + Vector3(0, 3.0f, 0);
    engine::Camera* cam = MakeCamera(eye, centre - Vector3(0, 0.6f, 0), 50.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    Step(3);
    engine::RgbaImage first = Capture("crowd_stand_close.png");
    ScreenBox people = Project(*cam, PeopleBounds());
    ASSERT_GT(people.area(), 20000);
    EXPECT_GT(DistinctIn(first, people), 60);

    // Idle people sway and turn their heads: a third of a second later the front rows look different.
    Simulate(0.35);
    engine::RgbaImage later = Capture("crowd_stand_close_later.png");
    const double idleChange = ChangedShare(first, later, people);
    EXPECT_GT(idleChange, 0.01) << "the people move";

    crowd->Crowd_Cheer();
    Simulate(0.9);
    engine::RgbaImage cheer = Capture("crowd_stand_cheer.png");
    const double cheerChange = ChangedShare(later, cheer, people);
    EXPECT_GT(cheerChange, idleChange) << "a cheer moves the crowd more than idling does";
    int cheering = 0;
    for (const auto& p : crowd->people)
        if (p->anim->GetCurrentAnimatorStateInfo(0).IsName(CrowdTemplates::kCheer)) ++cheering;
    EXPECT_EQ(cheering, static_cast<int>(crowd->people.size()));
}

}  // namespace
