// Stage layout on the track, the park area's slots and rates, and obstacles.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "data/StageConfigFile.h"
#include "platform/json/JsonRecord.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderSettings.h"
#include "platform/spline/SplineComponent.h"
#include "stage/ColliderExtention.h"
#include "stage/Obstacle.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"
#include "testkit/EngineFixture.h"
#include "testkit/TestTracks.h"

namespace {

using engine::GameObject;
using engine::Vector3;

using testkit::Circle;

// The long straight loop under the name these tests give it.
inline std::vector<engine::SplineControlPoint> Stadium() { return testkit::StraightLoop(); }

// Common ground for the stage tests. The constructor registers the prefabs and track curves and
// publishes the catalogue. A test then describes a stage with Record, changes the fields it cares
// about, and builds the stage with Make. The stage reads shared state from the StageRaceContext
// singleton as well as from its record, so a test that changes the context must do so before the
// step that depends on it.
class StageTest : public testkit::EngineFixture {
protected:
    // The base fixture has already created the engine and loaded a scene when this body runs, so
    // resources can be registered here. The three curves are a plain circle, a long loop with edge
    // walls and the same loop without them. The last two differ only in the walls, so a test can
    // isolate what the walls change.
    StageTest() {
        StageTemplates::RegisterStagePrefabs(engine.resources());
        RegisterCurve("Test/Circle400", Circle(400.0f), false);
        RegisterCurve("Test/Stadium", Stadium(), true);
        RegisterCurve("Test/StadiumBare", Stadium(), false);
        auto text = engine.resources().LoadText(StageConfigFile::kResourcePath);
        EXPECT_TRUE(text);
        EXPECT_TRUE(engine::FromJson(*text, catalogue));
        // The context gets the bare address of a fixture member, so it is good only as long as
        // this fixture lives.
        StageRaceContext::Get().catalogue = &catalogue;
    }

    // A spline template of our own, with or without edge colliders at the track's half width.
    void RegisterCurve(const std::string& path, std::vector<engine::SplineControlPoint> pts, bool edges) {
        // The points and the flag are captured by value because the factory runs later, when a
        // stage asks for its spline, and by then the arguments of RegisterCurve are gone.
        engine.resources().RegisterPrefab(path, [pts, edges](engine::Transform* parent) {
            GameObject* go = GameObject::Create("track", parent);
            auto* s = go->AddComponent<engine::Spline>();
            s->SetControlPoints(pts, true);
            if (edges) AddEdges(*s, StageTemplates::kTrackHalfWidth, StageTemplates::kTrackHalfWidth);
            return go;
        });
    }

    // Edge walls at the given distances left and right of the centre line, every 4 units.
    static void AddEdges(engine::Spline& s, float left, float right) {
        // Each wall is 4.5 long but they stand 4 apart, so neighbours overlap by about half a unit
        // and a straight has no gaps between them.
        for (float d = 0; d < s.Length(); d += 4.0f) {
            // The curve parameter need not advance evenly with distance, so each step is converted
            // to keep the spacing at 4 units.
            float tf = s.DistanceToTF(d);
            Vector3 p = s.InterpolateLocal(tf), t = s.GetTangentLocal(tf);
            // Up cross tangent points to the right of travel: a track running along +z gives
            // (0,1,0) x (0,0,1) = (1,0,0).
            Vector3 r = glm::normalize(glm::cross(Vector3(0, 1, 0), t));
            // The left distance is negated, so distances of 4 and 6 put walls at -4 and +6 along
            // the right vector.
            for (float side : {-left, right}) {
                GameObject* e = GameObject::Create("edge", &s.transform());
                // The lift of 0.6 is half the wall's height of 1.2, which puts its foot level with
                // the track. Positions are local to the spline because the wall is its child.
                e->transform().SetLocalPosition(p + r * side + Vector3(0, 0.6f, 0));
                e->transform().SetLocalRotation(engine::LookRotation(t));
                e->SetLayer(StageItemControl::kTrackEdgeLayer);
                e->AddComponent<engine::BoxCollider>()->SetSize({0.4f, 1.2f, 4.5f});
            }
        }
    }

    // Fills only what a stage needs to be built and leaves the other fields at their defaults.
    // finishTF may exceed 1: its whole part counts full laps.
    StageItemConfigData Record(const std::string& spline, float startTF, float finishTF) {
        StageItemConfigData r;
        r.name = "TestStage";
        r.environment = "Environment/Env_Meadow";
        r.spline = spline;
        r.stagePoint = "StagePoint/StagePoint_A";
        r.startTF = startTF;
        r.finishTF = finishTF;
        return r;
    }

    // currentStage is assigned only after Create has returned, so anything that needs it through
    // the context has to run in a later call or frame.
    StageItemControl* Make(const StageItemConfigData& r, int index) {
        StageItemControl* s = StageItemControl::Create(&r, index);
        StageRaceContext::Get().currentStage = s;
        return s;
    }

    StageConfigFile catalogue;
};

TEST_F(StageTest, MissingRecordBuildsNothing) { EXPECT_EQ(StageItemControl::Create(nullptr, 3), nullptr); }

// With a finish at 1.3 the race is one whole lap plus 0.3 of the next. On the 400-unit circle that
// is about 400 + 120 = 520 units from the spline's origin, and the start at 0.05 lies about 20
// units in.
TEST_F(StageTest, TrackDistanceCountsWholeLaps) {
    StageItemConfigData r = Record("Test/Circle400", 0.05f, 1.3f);
    StageItemControl* s = Make(r, 5);
    ASSERT_TRUE(s->trackSpline);
    float len = s->trackSpline->Length();
    EXPECT_NEAR(len, 400.0f, 0.5f);
    float d03 = s->trackSpline->TFToDistance(0.3f);
    EXPECT_NEAR(s->TFToDistance(1.3f), len + d03, 1e-3f);
    EXPECT_NEAR(s->startDistance(), s->trackSpline->TFToDistance(0.05f), 1e-3f);
    // The finish line is measured from the start line, not from the spline's origin: about 520 -
    // 20 = 500.
    EXPECT_NEAR(s->FinishLineDistance(), len + d03 - s->startDistance(), 1e-3f);
    // The inverse conversion has to keep the lap count too, so about 520 units gives back 1.3 and
    // not 0.3.
    EXPECT_NEAR(s->DistanceToTF(len + d03), 1.3f, 1e-4f);
    float area = s->stagePoint->parkArea->areaSize;
    EXPECT_GT(area, 0.0f);
    EXPECT_NEAR(s->BreakLineDistance(), s->FinishLineDistance() - area, 1e-4f);
    // The sweep range is counted from the start line like the other two lines. It begins one
    // finish-area size plus 5 units past the brake line and ends one finish-area size short of the
    // finish line.
    EXPECT_NEAR(s->m_FinishAreaStartDistance, s->BreakLineDistance() + s->FinishAreaSize() + 5.0f, 1e-4f);
    EXPECT_NEAR(s->m_FinishAreaEndDistance, s->FinishLineDistance() - s->FinishAreaSize(), 1e-4f);
}

// The same record without either flag gives a sweeping area at this stage index, so the flags
// alone are what hold it still here. Position 1 is the wall end and 0 the finish line end.
TEST_F(StageTest, FixedFinishAreaPlacements) {
    struct Case {
        const char* name;
        bool closeToWall, closeToFinishLine;
        float expectedPos;
    };
    const Case cases[] = {{"wall", true, false, 1.0f}, {"finish line", false, true, 0.0f}, {"both: finish line wins", true, true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
        r.closeToWall = c.closeToWall;
        r.closeToFinishLine = c.closeToFinishLine;
        StageItemControl* s = Make(r, 9);
        EXPECT_FLOAT_EQ(s->m_FinishAreaMovePos, c.expectedPos);
        EXPECT_FALSE(s->m_FinishAreaMoveEnable);
        float before = s->finishAreaDistance();
        Simulate(1.0);
        EXPECT_FLOAT_EQ(s->finishAreaDistance(), before);
        // The frame after Destroy lets the old stage go before the next case builds its own.
        engine::Destroy(&s->gameObject());
        Step();
    }
}

TEST_F(StageTest, TutorialStageHasAStillGuideArea) {
    StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
    // The record is the one the sweep test uses with index 9, so it is index 1 that stops the area
    // and sets its size to 7.5.
    StageItemControl* s = Make(r, 1);
    EXPECT_FLOAT_EQ(s->FinishAreaSize(), 7.5f);
    EXPECT_FALSE(s->m_FinishAreaMoveEnable);
    // The guide point lies half a unit past the brake line, in the direction of travel.
    EXPECT_FLOAT_EQ(s->GuideDistance(), s->BreakLineDistance() + 0.5f);
}

TEST_F(StageTest, PlayerJumpStageHidesTheParkAreaAndShowsItsOwnBrakeLine) {
    StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
    r.playMode = PlayModeType::Jump_Player;
    StageItemControl* s = Make(r, 12);
    StagePointControl& p = *s->stagePoint;
    EXPECT_FALSE(p.parkArea->gameObject().activeSelf());
    EXPECT_FALSE(p.parkArea->m_BrakeLine->activeSelf());
    EXPECT_FALSE(p.finishArea->gameObject().activeSelf());
    EXPECT_TRUE(p.breakLine->activeSelf());
    EXPECT_FALSE(s->m_FinishAreaMoveEnable);
    // The brake line stands 30.5 track units before the finish line (here on a straight).
    float along = glm::dot(p.finishLine->transform().position() - p.breakLine->transform().position(),
                           s->trackSpline->GetTangent(s->DistanceToTF(s->TFToDistance(0.3f))));
    EXPECT_NEAR(along, 30.5f, 0.05f);
}

// Stage index 9 with no placement flag leaves the finish area free to sweep between 0 and 1.
TEST_F(StageTest, FinishAreaSweepsAndTurnsExactlyAtTheEnds) {
    StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
    StageItemControl* s = Make(r, 9);
    ASSERT_TRUE(s->m_FinishAreaMoveEnable);
    EXPECT_FALSE(s->m_MoveDirection) << "it starts towards position 0";
    bool sawZero = false, sawOne = false;
    // 400 frames are about 6.7 seconds, long enough for the area to visit both ends.
    for (int i = 0; i < 400; ++i) {
        Step();
        float p = s->m_FinishAreaMovePos;
        ASSERT_GE(p, 0.0f);
        ASSERT_LE(p, 1.0f);
        // The comparison is exact on purpose: the position must land on 0 and 1 themselves, so an
        // overshoot has to be clamped before the direction turns.
        sawZero |= p == 0.0f;
        sawOne |= p == 1.0f;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawOne);
    s->StopFinishAreaMove();
    float held = s->m_FinishAreaMovePos;
    Step(10);
    // Stopping freezes the area where it is and does not send it to either end.
    EXPECT_EQ(s->m_FinishAreaMovePos, held);
}

TEST_F(StageTest, MiddlePlacementUsesTheTrackEdgesWhenTheyAreThere) {
    // Edges 4 to the left and 6 to the right: the middle is 1 right of the spline.
    engine.resources().RegisterPrefab("Test/Offset", [](engine::Transform* parent) {
        GameObject* go = GameObject::Create("track", parent);
        auto* s = go->AddComponent<engine::Spline>();
        s->SetControlPoints(Stadium(), true);
        AddEdges(*s, 4.0f, 6.0f);
        return go;
    });
    struct Case {
        const char* spline;
        float expectedRightOffset;
    };
    // With walls at -4 and +6 the middle is (-4 + 6) / 2 = 1 to the right. The bare curve has no
    // walls to measure, so the middle falls back to the spline itself.
    for (Case c : {Case{"Test/Offset", 1.0f}, Case{"Test/StadiumBare", 0.0f}}) {
        SCOPED_TRACE(c.spline);
        StageItemConfigData r = Record(c.spline, 0.1f, 0.45f);
        StageItemControl* s = Make(r, 9);
        auto [point, dir] = s->GetMiddlePosition(0.1f);
        Vector3 p = s->trackSpline->Interpolate(0.1f);
        // This is the same right vector AddEdges uses, so the offset below carries the sign of the
        // wall distances.
        Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), s->trackSpline->GetTangent(0.1f)));
        EXPECT_NEAR(glm::dot(point - p, right), c.expectedRightOffset, 0.05f);
        // Only the sideways place moves. The height stays that of the spline, although the wall
        // centres sit 0.6 above it.
        EXPECT_NEAR(point.y, p.y, 1e-4f);
        // The record starts at 0.1, the point queried above, so the start line must show the same
        // sideways shift.
        Vector3 start = s->stagePoint->startLine->transform().position();
        EXPECT_NEAR(glm::dot(start - p, right), c.expectedRightOffset, 0.05f);
        engine::Destroy(&s->gameObject());
        Step();
    }
}

TEST_F(StageTest, FogAndGroundFollowTheRecord) {
    StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
    for (bool grass : {false, true}) {
        r.useGrass = grass;
        StageItemControl* s = Make(r, 9);
        ASSERT_TRUE(s->environment);
        StageEnvironment& env = *s->environment;
        // The flag swaps two materials between two slots. With useGrass false slot 0 holds
        // m_GroundGrass and slot 1 m_GroundSoil; with it true they change places.
        EXPECT_EQ(env.m_GroundRenderer->GetSharedMaterial(0), grass ? env.m_GroundSoil : env.m_GroundGrass);
        EXPECT_EQ(env.m_GroundRenderer->GetSharedMaterial(1), grass ? env.m_GroundGrass : env.m_GroundSoil);
        EXPECT_TRUE(engine::RenderSettings::Get().fog);
        EXPECT_FLOAT_EQ(engine::RenderSettings::Get().fogEndDistance, env.fogEnd);
        engine::Transform* scenery = env.transform().Find("Scenery");
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(scenery->gameObject().layer(), engine::LayerMask::NameToLayer("ENV"));
        EXPECT_GT(scenery->childCount(), 2);
        engine::Destroy(&s->gameObject());
        Step();
    }
    // Missing environment and obstacle resources are left out.
    r.environment = "Environment/Nowhere";
    r.obstacle = "Obstacle/Nowhere";
    // A path that resolves to nothing costs the stage only that part: Create still returns a stage
    // with its track.
    StageItemControl* s = Make(r, 9);
    EXPECT_FALSE(s->environment);
    EXPECT_FALSE(s->obstacle);
    EXPECT_TRUE(s->trackSpline);
}

TEST(ParkConfigTest, SlotLabels) {
    struct Case {
        float rate;
        const char* label;
    };
    // Labels are rounded to one decimal and a trailing zero is dropped, so 0.96 becomes 1.0 and
    // then "X 1". The rate 1.25 is exact in binary, so it tells rounding halves up (1.3) from
    // rounding them to even (1.2).
    for (Case c : {Case{2.0f, "X 2"}, Case{1.5f, "X 1.5"}, Case{1.25f, "X 1.3"}, Case{10.0f, "X 10"}, Case{0.96f, "X 1"}}) {
        EXPECT_EQ(StageParkItem::FormatRateLabel(c.rate), c.label) << c.rate;
    }
}

class ParkAreaTest : public StageTest {
protected:
    StageParkArea& Park(StageItemControl* s) { return *s->stagePoint->parkArea; }
};

TEST_F(ParkAreaTest, SlotsRunBackFromTheFinishLineWithTheirColoursAndBox) {
    StageItemControl* s = Make(Record("Test/Stadium", 0.02f, 0.3f), 9);
    StageParkArea& park = Park(s);
    ASSERT_FALSE(park.m_ParkItems.empty());
    float sum = 0.0f;
    std::set<int> layouts;
    for (auto& item : park.m_ParkItems) {
        float z = item->transform().localPosition().z;
        // Slots lie end to end along negative z from the finish line, and a slot's origin is its
        // centre. Lengths of 3 and 4, for example, would give centres at -1.5 and -5.
        EXPECT_NEAR(z, -(sum + item->Length() / 2), 1e-4f);
        sum += item->Length();
    }
    EXPECT_NEAR(park.areaSize, sum, 1e-4f);
    // One box covers all slots: its length is their sum and its centre lies half that far back, so
    // it reaches from the finish line to the brake line.
    EXPECT_EQ(park.boxCollider->size(), Vector3(11.0f, 0.2f, sum));
    EXPECT_NEAR(park.boxCollider->center().z, -sum / 2, 1e-4f);
    EXPECT_NEAR(park.m_BrakeLine->transform().localPosition().z, -sum, 1e-4f);
    Step();
    EXPECT_EQ(park.m_ParkItems.front()->m_Text->text, StageParkItem::FormatRateLabel(park.m_ParkItems.front()->rate));
}

TEST_F(ParkAreaTest, TheSlotUnderAPointAndTheLaterSlotAtAJoint) {
    StageItemControl* s = Make(Record("Test/Stadium", 0.02f, 0.3f), 9);
    StageParkArea& park = Park(s);
    // The test uses slots 1 and 2 by index, so it must stop here if the layout has fewer than
    // three.
    ASSERT_GE(park.m_ParkItems.size(), 3u);
    EXPECT_FLOAT_EQ(park.GoldRate(), 1.0f) << "no slot selected yet";
    // A point far off the area selects nothing and keeps the rate at 1.
    park.SetParkItem(park.transform().position() + Vector3(0, 0, 500));
    EXPECT_FALSE(park.SelectItem);
    EXPECT_FLOAT_EQ(park.GoldRate(), 1.0f);
    // The middle of slot 1.
    auto& second = park.m_ParkItems[1];
    park.SetParkItem(second->transform().position());
    EXPECT_EQ(park.SelectItem.get(), second.get());
    EXPECT_FLOAT_EQ(park.GoldRate(), second->rate);
    // The joint between slots 1 and 2: the later one in layout order wins.
    engine::Transform& root = park.m_ItemRoot->transform();
    // The far edge of slot 1 is its centre minus half its length, which is also the near edge of
    // slot 2. A centre at -5 and a length of 4 would put the joint at -7.
    float joint = second->transform().localPosition().z - second->Length() / 2;
    // SetParkItem takes world positions, so the joint is converted from the item root's space
    // first.
    park.SetParkItem(root.TransformPoint({0, 0, joint}));
    EXPECT_EQ(park.SelectItem.get(), park.m_ParkItems[2].get());
}

TEST_F(ParkAreaTest, ALoopIndexWithoutATableRowUsesLayoutOne) {
    // A stage number far beyond the catalogue must get the same layout as the index the catalogue
    // loops it to.
    EXPECT_EQ(StageParkArea::LayoutForStage(100000), StageParkArea::LayoutForStage(catalogue.GetLoopIndex(100000)));
    // Without a catalogue there is no table to look in, so the layout falls back to 1 for whatever
    // stage number is asked.
    StageRaceContext::Get().catalogue = nullptr;
    EXPECT_EQ(StageParkArea::LayoutForStage(987654), 1);
}

TEST_F(ParkAreaTest, CelebrationPlaysOnTheSelectedSlot) {
    StageItemControl* s = Make(Record("Test/Stadium", 0.02f, 0.3f), 9);
    StageParkArea& park = Park(s);
    s->PlayFinishEffect(1.2f);
    EXPECT_FALSE(park.m_EffectRoot->activeSelf()) << "nothing to celebrate without a selected slot";
    auto& slot = park.m_ParkItems[0];
    park.SetParkItem(slot->transform().position());
    // The colour is kept from before the effect because the flash must end on it again.
    engine::Color before = slot->SurfaceColor();
    s->PlayFinishEffect(1.2f);
    EXPECT_TRUE(park.m_EffectRoot->activeSelf());
    for (auto& fx : park.m_Effects) EXPECT_TRUE(fx->isPlaying());
    Simulate(0.5);
    EXPECT_FALSE(slot->SurfaceColor() == before) << "the slot flashes towards its light tint";
    // Together with the half second above this makes 1.1 seconds, by when the flash has run out
    // and the slot is back at its own colour.
    Simulate(0.6);
    engine::Color after = slot->SurfaceColor();
    EXPECT_NEAR(after.r, before.r, 1e-3f);
    EXPECT_NEAR(after.g, before.g, 1e-3f);
}

TEST(ColliderExtentionTest, FootprintTestIgnoresHeightAndIncludesTheEdges) {
    // This test has no fixture, so it starts an engine and loads a scene itself before creating
    // objects.
    engine::Engine e;
    e.scenes().SetBuildList({engine::SceneDefinition{"t", {}, {}}});
    e.scenes().LoadSceneNow(0);
    // Square to the world, so the edges are exact.
    GameObject* flat = GameObject::Create("flat");
    flat->transform().SetPosition({10, 0, 0});
    auto* box = flat->AddComponent<engine::BoxCollider>();
    box->SetSize({2, 0.2f, 4});
    // The collider's centre is an offset from the object at x = 10, so the footprint spans x 9 to
    // 11 and z -3 to 1.
    box->SetCenter({0, 0, -1});
    struct Case {
        Vector3 p;
        bool inside;
    };
    // Points exactly on the edges or corners count as inside, and 0.01 beyond them is outside. The
    // heights of 50 and -20 lie far off the thin box and must make no difference.
    for (Case c : {Case{{10, 50, -1}, true}, Case{{11, 0, 1}, true}, Case{{9, 0, -3}, true}, Case{{11.01f, 0, 0}, false},
                   Case{{10, 0, 1.01f}, false}, Case{{10, -20, -3.01f}, false}}) {
        EXPECT_EQ(ColliderExtention::CheckInBox(*box, c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // Turned a quarter: its 4-long side runs along world x.
    flat->transform().SetRotation(engine::QuaternionEuler({0, 90, 0}));
    box->SetCenter({0, 0, 0});
    // After the quarter turn, and with the offset cleared, the footprint spans x 8 to 12 and z -1
    // to 1. The test must therefore work in the box's own axes.
    EXPECT_TRUE(ColliderExtention::CheckInBox(*box, {11.9f, 3, 0.9f}));
    EXPECT_FALSE(ColliderExtention::CheckInBox(*box, {10, 0, 1.1f}));
    engine::Ray r({0, 0, 0}, {1, 0, 0});
    // The reversed ray starts 15 units along the original one and looks back towards its origin.
    engine::Ray back = ColliderExtention::Reverse(r, 15.0f);
    EXPECT_EQ(back.origin, Vector3(15, 0, 0));
    EXPECT_EQ(back.direction, Vector3(-1, 0, 0));
}

// A racer stand-in that counts how often it stumbled.
struct Hitter : engine::Component, IObstacleHitTarget {
    int hits = 0;
    void PlayObstacleTrigger() override { ++hits; }
};

class ObstacleTest : public StageTest {};

TEST_F(ObstacleTest, GroupSnapsOntoTheTrackAndBendsItsVolumesAlongIt) {
    StageItemConfigData r = Record("Test/Circle400", 0.02f, 0.45f);
    StageItemControl* s = Make(r, 9);
    GameObject* group = GameObject::Create("group", &s->transform());
    group->AddComponent<ObstacleGroup>();
    // Off the track by 3 units sideways.
    engine::Spline& spline = *s->trackSpline;
    Vector3 onTrack = spline.Interpolate(0.25f);
    // The circle is centred on the origin, so scaling a point by 1.05 moves it straight outwards:
    // 5 percent of a radius of about 63.7 is some 3.2 units.
    group->transform().SetPosition(onTrack * 1.05f);
    GameObject* lane = GameObject::Create("lane", &group->transform());
    lane->transform().SetLocalPosition({2.0f, 0, 0});
    GameObject* ahead = GameObject::Create("marker", &lane->transform());
    ahead->transform().SetLocalPosition({0, 0, 12.0f});
    auto* item = lane->AddComponent<ObstacleItem>();
    item->m_JumpColliders.emplace_back(ahead);
    item->Awake();  // read the volume's distance (Awake ran before we wired it)
    Step();
    float tf = spline.GetNearestPointTF(group->transform().position());
    EXPECT_LT(glm::length(group->transform().position() - spline.Interpolate(tf)), 0.01f);
    EXPECT_NEAR(tf, 0.25f, 0.002f);
    // The 12 units are added as track distance and then converted back, because the marker should
    // travel along the curve and not along the group's forward axis.
    float t12 = s->DistanceToTF(s->TFToDistance(tf) + 12.0f);
    Vector3 expected = spline.Interpolate(t12);
    Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), spline.GetTangent(t12)));
    EXPECT_LT(glm::length(ahead->transform().position() - (expected + right * 2.0f)), 0.05f)
        << "12 track units along the bend, in the item's lane";
    Vector3 straightLine = group->transform().TransformPoint({2.0f, 0, 12.0f});
    // Over 12 units this circle bends about 1.1 units away from its tangent, so the 0.3 threshold
    // clearly separates a bent placement from a straight one.
    EXPECT_GT(glm::length(straightLine - ahead->transform().position()), 0.3f) << "not on the straight line";
}

TEST_F(ObstacleTest, JumpHintOnlyWithTheTutorial) {
    for (bool guide : {false, true}) {
        SCOPED_TRACE(guide);
        // Both context values are set before Make so that they are in place when the obstacle is
        // built and in its first frame.
        StageRaceContext::Get().guideEnableJump = guide;
        StageRaceContext::Get().obstacleOffset = 8.0f;
        StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
        r.obstacle = "Obstacle/Obstacle_A_01";
        StageItemControl* s = Make(r, 6);
        ASSERT_TRUE(s->obstacle);
        Step();
        auto* group = s->obstacle->GetComponent<ObstacleGroup>();
        EXPECT_EQ(static_cast<bool>(group->tip), guide);
        if (guide) {
            float dGroup = s->trackSpline->TFToDistance(s->trackSpline->GetNearestPointTF(group->transform().position()));
            float dTip = s->trackSpline->TFToDistance(s->trackSpline->GetNearestPointTF(group->tip->transform().position()));
            // The difference is positive, so the hint stands 8 track units before the obstacle and
            // a racer reaches it first.
            EXPECT_NEAR(dGroup - dTip, 8.0f, 0.1f);
        }
        engine::Destroy(&s->gameObject());
        Step();
    }
}

TEST_F(ObstacleTest, ABoxIsHitOnceFliesAndHidesAfterThreeSeconds) {
    StageItemConfigData r = Record("Test/Stadium", 0.02f, 0.3f);
    r.obstacle = "Obstacle/Obstacle_A_01";
    StageItemControl* s = Make(r, 9);
    Step();
    auto boxes = s->obstacle->GetComponentsInChildren<ObstacleBox>();
    ASSERT_FALSE(boxes.empty());
    ObstacleBox* box = boxes[2];
    // A racer with a trigger collider runs into it.
    GameObject* racer = GameObject::Create("racer");
    auto* hitter = racer->AddComponent<Hitter>();
    auto* col = racer->AddComponent<engine::CapsuleCollider>();
    col->SetIsTrigger(true);
    col->SetRadius(0.4f);
    col->SetHeight(1.6f);
    col->SetCenter({0, 0.8f, 0});
    // This trigger sits right on the box but has no IObstacleHitTarget, so its contact must not
    // count as a hit.
    GameObject* bystander = GameObject::Create("not a racer");
    auto* other = bystander->AddComponent<engine::SphereCollider>();
    other->SetIsTrigger(true);
    bystander->transform().SetPosition(box->transform().position());
    racer->transform().SetPosition(box->transform().position() - box->transform().forward() * 3.0f);
    StageRaceContext::Get().player = racer;
    Vector3 startPos = box->transform().position();
    // Twelve steps of 0.5 carry the racer 6 units, from 3 before the box to 3 past it. A step is
    // shorter than the capsule's 0.8 width, so the racer cannot skip over the box between frames.
    for (int i = 0; i < 12; ++i) {
        racer->transform().SetPosition(racer->transform().position() + box->transform().forward() * 0.5f);
        Step();
    }
    // The racer overlaps the box for several frames, yet only the first contact may count.
    EXPECT_EQ(hitter->hits, 1);
    EXPECT_TRUE(box->m_Played);
    EXPECT_EQ(box->gameObject().layer(), ObstacleBox::kHitLayer);
    auto* body = box->gameObject().GetComponent<engine::Rigidbody>();
    // The box stands kinematic until it is hit; turning that off and gravity on is what lets
    // physics throw it.
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(body->useGravity());
    // A second racer through the same box changes nothing.
    racer->transform().SetPosition(startPos - box->transform().forward() * 3.0f);
    for (int i = 0; i < 12; ++i) {
        racer->transform().SetPosition(racer->transform().position() + box->transform().forward() * 0.5f);
        Step();
    }
    EXPECT_EQ(hitter->hits, 1);
    Simulate(0.5);
    EXPECT_GT(glm::length(box->transform().position() - startPos), 0.5f) << "the box flies off";
    // At most 12 + 12 + 30 = 54 frames, or 0.9 seconds, have passed since the hit, so the
    // three-second delay is still running.
    EXPECT_TRUE(box->gameObject().activeSelf());
    // Another 180 frames bring the time since the hit to between 3.7 and 3.9 seconds, past the
    // delay whichever frame the contact fell in.
    Simulate(3.0);
    EXPECT_FALSE(box->gameObject().activeSelf());
}

}  // namespace
