// The racer entity: the brake line, the result in the park area, falls, the finish report, the progress
// pointer, the move guide and the racer templates.
#include <set>

#include "RacerTestKit.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/RectTransform.h"
#include "racer/AvatarAnimation.h"
#include "racer/ColliderScript.h"
#include "racer/RacerTemplates.h"
#include "stage/StageRaceContext.h"
#include "stage/StageParkArea.h"

namespace {

using namespace racertest;
using engine::Vector3;

// Adds to the race fixture a way to reach the park area, to stand a racer at its edge and to lay
// trigger zones on the track.
class EntityTest : public RaceFixture {
protected:
    // Looks the park area up through the current stage on each call, so it needs a stage and
    // follows a newly made one.
    StageParkArea& Park() { return *stage->stagePoint->parkArea; }
    // Puts the racer with its body centre `along` units past the park box's near edge, on its lane.
    void PlaceAtPark(AvatarScript& a, float along) {
        engine::BoxCollider& box = *Park().boxCollider;
        engine::Transform& bt = box.transform();
        // Half the depth back from the box's centre, in the box's own frame. With a centre at z 10
        // and a depth of 8 the edge is at z 6, and `along` of -0.6 puts the racer at 5.4, just
        // outside.
        Vector3 nearEdge = bt.TransformPoint(box.center() - Vector3(0, 0, box.size().z / 2));
        // Turned like the box, so the hooves ahead of the body also lie ahead along the direction
        // in which `along` is measured.
        a.transform().SetRotation(bt.rotation());
        a.transform().SetPosition(nearEdge + bt.forward() * along);
    }
    engine::GameObject* Zone(const char* tag, float distance, float depth = 2.0f) {
        engine::GameObject* go = OnTrack(tag, distance);
        // The tag decides how the racer reacts to the volume. The name is only a label.
        go->SetTag(tag);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({13, 3, depth});
        // Half the height of 3, so the volume stands on the track and doesn't reach below it.
        box->SetCenter({0, 1.5f, 0});
        return go;
    }
};

TEST_F(EntityTest, TheBrakeLineCountsOnceAndStampsTheRecord) {
    StraightStage();
    // A second "Finish" volume a little past the park area's own brake line.
    Zone(AvatarScript::kTagBrakeLine, stage->BreakLineDistance() + 4.0f, 0.5f);
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Press();
    ASSERT_TRUE(RunUntil([&] { return m.horseMode == HorseMode::BREAK; }, 15.0));
    // Kept to compare later: a second count at the other volume would write a newer time.
    int64_t stamped = a->WinRecord.time;
    EXPECT_GT(stamped, RaceState::kDefaultFileTimeEpoch);
    EXPECT_FALSE(stage->m_FinishAreaMoveEnable) << "the first crossing stops the finish area";
    // The second volume lies around 4 units past the line and is 0.5 deep, so 8 units is well
    // beyond it. The hold is still on, which carries the racer there.
    ASSERT_TRUE(RunUntil([&] { return m.m_MoveDistance > stage->BreakLineDistance() + 8.0f; }, 3.0));
    EXPECT_EQ(a->WinRecord.time, stamped);
    EXPECT_EQ(log.Events("racer_brake_line").size(), 1u);
}

TEST_F(EntityTest, FileTimesFollowTheEngineClockAndNeverRepeat) {
    RaceState& race = RaceState::Get();
    int64_t a = race.NowFileTime();
    // No frame passes between the two calls, so the engine clock reads the same. The larger value
    // must come from NowFileTime itself.
    int64_t b = race.NowFileTime();
    EXPECT_GT(b, a) << "two stamps in one frame still differ";
    Simulate(1.0);
    int64_t c = race.NowFileTime();
    // The tolerance of 0.02 seconds is slightly more than one frame at 60 per second.
    EXPECT_NEAR(static_cast<double>(c - a), 1.0 * RaceState::kFileTimeTicksPerSecond, 0.02 * RaceState::kFileTimeTicksPerSecond);
}

struct ParkCase {
    const char* name;
    bool oneSlot;
};

// Runs each test on a park area with a single slot and on the shipped layout, since the judging
// must not depend on the number of slots.
class ParkResult : public EntityTest, public ::testing::WithParamInterface<ParkCase> {
protected:
    void SetUp() override {
        StageItemConfigData r = Record(kStraight, 0.02f, 0.3f);
        if (GetParam().oneSlot) r.stagePoint = kOneSlotPoint;
        MakeStage(r, 5);
        // Makes sure the record really gave the layout that the case names. Otherwise both cases
        // could run on the same one.
        ASSERT_EQ(Park().m_ParkItems.size() == 1, GetParam().oneSlot);
    }
};

TEST_P(ParkResult, OneLegPointInsideTheBoxCountsAsStoppedInside) {
    AvatarScript* a = Spawn("avatar_old/player");
    // Front hooves stand 0.7 ahead of the body centre: only they are past the edge.
    PlaceAtPark(*a, -0.6f);
    // Written by hand because the racer never ran. The record has to take over this very number.
    a->MoveControl()->m_MoveDistance = 123.0f;
    a->MoveControl()->SetFinish();
    EXPECT_TRUE(a->WinRecord.win);
    EXPECT_FLOAT_EQ(a->WinRecord.distance, 123.0f);
    EXPECT_FLOAT_EQ(a->WinRecord.goldRate, 1.0f) << "the body stands before the first slot: no slot marked";

    AvatarScript* b = Spawn("avatar_old/bot", 2.5f);
    // Here even the front hooves are short of the edge: 0.7 ahead of a centre at -0.8 is still 0.1
    // outside. The racer above stood at -0.6, which put them 0.1 inside.
    PlaceAtPark(*b, -0.8f);
    b->MoveControl()->SetFinish();
    EXPECT_FALSE(b->WinRecord.win);
    EXPECT_FLOAT_EQ(b->WinRecord.distance, -1.0f);
}

TEST_P(ParkResult, ThePlayerTakesTheRateOfTheSlotUnderIt) {
    AvatarScript* a = Spawn("avatar_old/player");
    // The last slot. With several slots this shows that the one under the racer is chosen and not
    // simply the first.
    StageParkItem& slot = *Park().m_ParkItems.back();
    a->transform().SetPosition(slot.transform().position());
    a->MoveControl()->SetFinish();
    EXPECT_TRUE(a->WinRecord.win);
    EXPECT_EQ(Park().SelectItem.get(), &slot);
    EXPECT_FLOAT_EQ(a->WinRecord.goldRate, slot.rate);
    // A rival inside the area wins but marks no slot.
    Park().SelectItem.reset();
    AvatarScript* r = Spawn("avatar_old/bot", 2.5f);
    r->transform().SetPosition(slot.transform().position());
    r->MoveControl()->SetFinish();
    EXPECT_TRUE(r->WinRecord.win);
    EXPECT_FALSE(Park().SelectItem);
    EXPECT_FLOAT_EQ(r->WinRecord.goldRate, 1.0f);
}

TEST_P(ParkResult, AFallenRacerInsideTheParkAreaStillLoses) {
    AvatarScript* a = Spawn("avatar_old/player");
    StageParkItem& slot = *Park().m_ParkItems.front();
    a->transform().SetPosition(slot.transform().position());
    // Only the flag is set and no fall is played, so the result is seen to depend on isDie alone.
    // It outweighs the position inside the area.
    a->isDie = true;
    a->MoveControl()->SetFinish();
    EXPECT_FALSE(a->WinRecord.win);
    EXPECT_FLOAT_EQ(a->WinRecord.distance, -1.0f);
    EXPECT_FLOAT_EQ(a->WinRecord.goldRate, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Parks, ParkResult, ::testing::Values(ParkCase{"one_slot", true}, ParkCase{"shipped_layout", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntityTest, OnAPlayerJumpStageCrossingTheBrakeLineWinsWhereverItStops) {
    StraightStage(PlayModeType::Jump_Player);
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Press();
    // The hold is never released, so what ends this run is the forced stop after the brake line
    // and not the player's braking.
    ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 20.0));
    EXPECT_TRUE(a->WinRecord.win);
    EXPECT_GT(a->WinRecord.time, 0);
    EXPECT_FLOAT_EQ(a->WinRecord.distance, m.m_MoveDistance);
    EXPECT_FLOAT_EQ(a->WinRecord.goldRate, 1.0f);
    EXPECT_FALSE(Park().SelectItem);
    EXPECT_LT(m.m_MoveDistance, stage->FinishLineDistance()) << "the forced stop ends it before the finish line";
}

TEST_F(EntityTest, AFallZoneThrowsTheRacerOffOrForceStopsItWhereFallsAreForbidden) {
    // The pass with falls allowed comes first, then the same zone on a stage that forbids them.
    for (bool noRagdoll : {false, true}) {
        SCOPED_TRACE(noRagdoll);
        StageItemConfigData r = Record(kStraight, 0.02f, 0.3f);
        r.NoRagdoll = noRagdoll;
        MakeStage(r, 5);
        // A fall zone just inside the park area: a racer holding through it leaves it at full gallop.
        Zone(AvatarScript::kTagRagdoll, stage->BreakLineDistance() + 3.0f);
        AvatarScript* a = Spawn("avatar_old/player");
        AvatarMoveBase& m = *a->MoveControl();
        // A list instead of a flag, so that a finish reported twice is caught. The callback refers
        // to it, and the racer is destroyed before it goes out of scope.
        std::vector<AvatarScript*> finished;
        a->OnFinishAction = [&](AvatarScript* who) { finished.push_back(who); };
        StartRace();
        Press();
        ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 20.0));
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0], a);
        EXPECT_FALSE(a->col->enabled()) << "a finished racer triggers nothing more";
        EXPECT_EQ(a->m_AudioFail->isPlaying(), !noRagdoll) << "the fall is heard";
        EXPECT_FALSE(a->runSoundOn()) << "the gallop ends with the finish";
        if (noRagdoll) {
            EXPECT_FALSE(a->isDie);
            EXPECT_TRUE(m.m_ForceStop);
            EXPECT_TRUE(a->WinRecord.win) << "it stopped in the park area and is judged as usual";
            EXPECT_EQ(log.FindEvent("racer_fall"), nullptr);
            EXPECT_TRUE(a->arrow->activeSelf());
        } else {
            EXPECT_TRUE(a->isDie);
            EXPECT_FALSE(a->WinRecord.win) << "a fallen racer loses even inside the park area";
            EXPECT_FLOAT_EQ(a->WinRecord.distance, -1.0f);
            EXPECT_NE(log.FindEvent("racer_fall"), nullptr);
            EXPECT_FALSE(a->arrow->activeSelf()) << "this racer's horse falls too, and the marker goes";
        }
        // The finish is logged in both passes, and its fields must agree with the racer's own
        // record.
        const engine::LogRecord* fin = log.FindEvent("racer_finish");
        ASSERT_NE(fin, nullptr);
        EXPECT_EQ(fin->fields["win"], a->WinRecord.win);
        EXPECT_EQ(fin->fields["isDie"], a->isDie);
        EXPECT_EQ(fin->fields["id"], "5");
        // Stage and racer are removed by hand, since the fixture lives on for the second pass.
        // They would otherwise still stand on the track beside the new ones.
        engine::Destroy(&a->gameObject());
        engine::Destroy(&stage->gameObject());
        racers.clear();
        // The first pass logs a fall. Left in the log, it would fail the second pass, which
        // expects none.
        log.Clear();
        // Destruction takes effect with the frame, so this step must come before the next stage is
        // made.
        Step();
    }
}

TEST_F(EntityTest, TheFallFollowsTheRagdollState) {
    StraightStage();
    struct Case {
        AvatarScript::RagdollState state;
        bool arrowStays;
        bool horseAnimatorOn;
        int ragdollIdx;
    };
    // When both fall, the horse's animator is switched off, so the 0 in that row is never
    // compared. In the other two rows the animator stays on and is told by number who fell.
    const Case cases[] = {{AvatarScript::RagdollState::BOTH, false, false, 0},
                          {AvatarScript::RagdollState::JOCKEY, true, true, RacerAnim::kRagdollIdxJockey},
                          {AvatarScript::RagdollState::HORSE, false, true, RacerAnim::kRagdollIdxHorse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        AvatarScript* a = Spawn("avatar_old/bot", 2.5f);
        // Must be set before PlayRagdoll, which acts on it.
        a->ragdollState = c.state;
        a->PlayRagdoll();
        EXPECT_EQ(a->arrow->activeSelf(), c.arrowStays);
        AvatarAnimation& horse = *a->animationRoot->items[0];
        AvatarAnimation& jockey = *a->animationRoot->items[1];
        EXPECT_EQ(horse.anim->enabled(), c.horseAnimatorOn);
        if (c.horseAnimatorOn) {
            EXPECT_EQ(horse.anim->GetInteger(RacerAnim::kRagdollIdx), c.ragdollIdx);
        }
        EXPECT_EQ(jockey.jockeyFallen(), c.state != AvatarScript::RagdollState::HORSE);
        // A win after the fall checks that the jockey's celebration asks whether he is still in
        // the saddle. He is only when the horse alone has fallen.
        a->Win();
        EXPECT_EQ(jockey.anim->GetBool(RacerAnim::kWin), !jockey.jockeyFallen()) << "a fallen jockey does not celebrate";
    }
}

TEST_F(EntityTest, AHitInTheAirClearsBothJumpBoxReferences) {
    StraightStage(PlayModeType::Jump_Player);
    AvatarScript* a = Spawn("avatar_old/player");
    int successes = 0;
    a->OnJumpSuccessAction = [&] { ++successes; };
    engine::GameObject* box = Zone(AvatarScript::kTagObstacleBox, 30.0f, 1.0f);
    StartRace();
    // The jump has to be running when the box references are filled in. They are set by hand, as
    // if the box had been entered and left in mid-air.
    a->MoveControl()->PlayJump();
    a->m_JumpBoxCollider_In = box->GetComponent<engine::Collider>();
    a->m_JumpBoxCollider_Out = box->GetComponent<engine::Collider>();
    a->PlayObstacleTrigger();
    EXPECT_FALSE(a->m_JumpBoxCollider_In);
    EXPECT_FALSE(a->m_JumpBoxCollider_Out);
    EXPECT_FALSE(a->InJump());
    // The hit ends the jump, so the stumble gets the weight meant for a horse on the ground and
    // not one for the air.
    EXPECT_FLOAT_EQ(a->animationRoot->items[0]->anim->GetLayerWeight(RacerAnim::kStumbleLayer), RacerAnim::kStumbleWeightOnGround);
    // Long enough for the jump to have come to its end. A box reference left behind could then
    // still be reported as a success.
    Simulate(1.5);
    EXPECT_EQ(successes, 0);
}

TEST_F(EntityTest, ThePointerRunsAlongTheProgressBar) {
    StraightStage();
    RaceState& race = RaceState::Get();
    // Makes a marker at a local position, the frame in which the pointer is placed as well.
    auto mark = [](const char* name, float x, float y) {
        auto* go = engine::GameObject::Create(name);
        auto* rt = go->AddComponent<engine::RectTransform>();
        go->transform().SetLocalPosition({x, y, 0});
        return rt;
    };
    race.rtProgressStart = mark("start", 0, 0);
    race.rtProgressBreak = mark("break", 100, 10);
    race.rtProgressFinish = mark("finish", 150, 20);
    AvatarScript* a = Spawn("avatar_old/player");
    // Starts off the bar, so that InitPosition is seen to move it to the start mark.
    a->uiProgressPointer = mark("pointer", -5, -5);
    a->InitPosition();
    EXPECT_EQ(a->uiProgressPointer->transform().localPosition(), Vector3(0, 0, 0));
    AvatarMoveBase& m = *a->MoveControl();
    // Half the way to the brake line is half the way from the start mark to the break mark: from
    // (0, 0) and (100, 10) comes (50, 5).
    m.m_MoveDistance = stage->BreakLineDistance() * 0.5f;
    a->UpdateProgressPosition();
    EXPECT_LT(glm::length(a->uiProgressPointer->transform().localPosition() - Vector3(50, 5, 0)), 1e-3f);
    // The mode selects the second stretch, from the break mark to the finish mark. Midway between
    // the two lines gives (125, 15).
    m.horseMode = HorseMode::BREAK;
    m.m_MoveDistance = (stage->BreakLineDistance() + stage->FinishLineDistance()) * 0.5f;
    a->UpdateProgressPosition();
    EXPECT_LT(glm::length(a->uiProgressPointer->transform().localPosition() - Vector3(125, 15, 0)), 1e-3f);
    m.m_MoveDistance = stage->FinishLineDistance() + 50.0f;
    a->UpdateProgressPosition();
    EXPECT_LT(glm::length(a->uiProgressPointer->transform().localPosition() - Vector3(150, 20, 0)), 1e-3f) << "held at the end";
    race.rtProgressFinish.reset();
    // Moved back to the brake line on purpose. Without the finish mark nothing may be updated, so
    // the pointer stays at (150, 20); an update would take it back to (100, 10).
    m.m_MoveDistance = stage->BreakLineDistance();
    a->UpdateProgressPosition();
    EXPECT_LT(glm::length(a->uiProgressPointer->transform().localPosition() - Vector3(150, 20, 0)), 1e-3f) << "no play page: left alone";
}

TEST_F(EntityTest, EveryRacerTemplateCarriesItsParts) {
    StraightStage();
    std::set<std::string> paths;
    for (const std::string& path : RacerTemplates::Paths()) {
        SCOPED_TRACE(path);
        paths.insert(path);
        AvatarScript* a = Spawn(path);
        ASSERT_NE(a, nullptr);
        // The path decides who is the player: templates with "player" in it are, the others are
        // rivals.
        EXPECT_EQ(a->IsPlayer(), path.find("player") != std::string::npos);
        // Kinematic, so physics forces don't move the racer, while its trigger collider still
        // reports what it touches.
        EXPECT_TRUE(a->rb && a->rb->isKinematic());
        ASSERT_TRUE(a->col);
        EXPECT_TRUE(a->col->isTrigger());
        EXPECT_TRUE(a->arrow && a->cameraLookAt && a->confetti && a->m_WinRayTrans);
        ASSERT_TRUE(a->animationRoot);
        // The order matters as well as the number: other code takes the horse from item 0 and the
        // jockey from item 1.
        ASSERT_EQ(a->animationRoot->items.size(), 2u);
        EXPECT_TRUE(a->animationRoot->items[0]->isHorse) << "the horse is the item read from";
        for (auto& item : a->animationRoot->items) {
            ASSERT_TRUE(item->anim);
            EXPECT_EQ(item->m_Avata.get(), a);
        }
        EXPECT_EQ(a->animationRoot->items[0]->LegSizeTrans.size(), 4u);
        EXPECT_EQ(a->horseLegTras.size(), 4u);
        EXPECT_EQ(a->horseLegEffect.size(), 4u);
        for (auto* part : {&a->smrJockeyBody, &a->smrJockeyCloths, &a->smrJockeyEye, &a->smrJockeyHair, &a->smrJockeyHat,
                           &a->smrJockeyShoes, &a->smrHorseBody, &a->smrHorseEye, &a->smrHorseHair}) {
            ASSERT_TRUE(*part);
            EXPECT_TRUE((*part)->sharedMesh && (*part)->sharedMaterial());
        }
        ASSERT_EQ(a->smrHorseSeats.size(), 2u) << "saddle and saddle cloth";
        // Both seat parts share one material, so they always change their look together.
        for (const auto& seat : a->smrHorseSeats) EXPECT_TRUE(seat && seat->sharedMesh && seat->sharedMaterial() == a->smrHorseSeats[0]->sharedMaterial());
        AvatarMoveBase& m = *a->MoveControl();
        EXPECT_TRUE(m.m_RotateJumpRoot && m.breakingEffect);
        EXPECT_FLOAT_EQ(m.readyDistance, RacerTemplates::kReadyDistance);
        EXPECT_FLOAT_EQ(m.m_JumpHeight, RacerTemplates::kJumpHeight);
        EXPECT_GT(a->jumpCurve.Evaluate(0.45f), 0.9f);
        EXPECT_FLOAT_EQ(a->moveSpeedCurve.Evaluate(1.0f), 1.0f) << "top speed is the real top speed";
        // Compared as the interface, because a base of a class need not have the same address as
        // the whole object.
        EXPECT_EQ(m.Owner(), static_cast<IAvatarMoveOwner*>(a));
        // The body collider sits above the boxes' height only in the air.
        engine::Bounds b = a->col->bounds();
        // On the ground the underside of the collider must hang below 0.8, low enough to meet a
        // box that the racer didn't jump.
        EXPECT_LT(b.min().y, 0.8f);
    }
    // The set drops repeats, so this also fails if one path is listed twice.
    EXPECT_EQ(paths.size(), 7u);
}

TEST_F(EntityTest, ColliderScriptRelaysByTheOtherObjectsLayer) {
    auto* go = engine::GameObject::Create("relay");
    auto* relay = go->AddComponent<ColliderScript>();
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    // Two entries for different layers, to show that a visitor sets off only the entry of its own
    // layer.
    relay->events.resize(2);
    relay->events[0].layer = 4;
    relay->events[1].layer = 7;
    int enters4 = 0, exits4 = 0, enters7 = 0;
    relay->events[0].triggerEnter.Add([&](engine::Collider&) { ++enters4; });
    relay->events[0].triggerExit.Add([&](engine::Collider&) { ++exits4; });
    relay->events[1].triggerEnter.Add([&](engine::Collider&) { ++enters7; });
    auto* visitor = engine::GameObject::Create("visitor");
    visitor->SetLayer(4);
    visitor->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
    visitor->transform().SetPosition({0, 0, 5});
    // Two frames apart from each other first, so that moving the visitor in is a real enter and
    // not an overlap from the beginning.
    Step(2);
    visitor->transform().SetPosition({0, 0, 0});
    Step(2);
    visitor->transform().SetPosition({0, 0, 5});
    Step(2);
    EXPECT_EQ(enters4, 1);
    EXPECT_EQ(exits4, 1);
    EXPECT_EQ(enters7, 0);
}

}  // namespace

namespace {

using namespace racertest;

// The racer brings the tips up and lets them go at its teaching moments, through the guides it is given.
class GuideCallsTest : public RaceFixture {};

TEST_F(GuideCallsTest, TheMoveGuideAsksForAHoldThenARelease) {
    // Made before the race starts, so that the very first tip is recorded.
    RecordingGuides guides;
    MakeStage(Record(kStraight, 0.02f, 0.3f), 1);
    AvatarScript* a = Spawn("avatar_old/player");
    // The guide is off unless it is asked for, as the next test shows. It must be on before the
    // start for the hold tip to appear.
    a->SetMoveGuideEnable(true);
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Step(3);
    EXPECT_TRUE(guides.InAccel()) << "not holding: the hold tip";
    Press();
    Step(2);
    EXPECT_FALSE(guides.InAccel());
    ASSERT_TRUE(RunUntil([&] { return guides.InBreak(); }, 15.0));
    EXPECT_GE(m.m_MoveDistance, stage->GuideDistance()) << "the release tip waits for the guide point";
    Release();
    Step(2);
    EXPECT_TRUE(m.InBreaking());
    // The whole sequence in order, not just the tips seen on the way. A tip shown again or stopped
    // twice would add an entry and fail.
    const std::vector<std::string> expected = {"PlayAccel", "StopAccel", "SetTipMoveDisable", "PlayBreak", "StopBreak"};
    EXPECT_EQ(guides.calls, expected);
}

TEST_F(GuideCallsTest, WithoutTheMoveGuideNoTipComesUp) {
    RecordingGuides guides;
    MakeStage(Record(kStraight, 0.02f, 0.3f), 1);
    Spawn("avatar_old/player");
    StartRace();
    Step(3);
    Press();
    // Holding for two seconds covers both teaching moments of the start: not holding yet, and then
    // holding.
    Simulate(2.0);
    EXPECT_EQ(guides.calls, std::vector<std::string>{});
}

}  // namespace

namespace {

using namespace racertest;

// Each fact of the race has one home: what the racers read follows what the stage's context holds.
class RaceFactsTest : public RaceFixture {};

TEST_F(RaceFactsTest, PlayModePlayerAndJumpTutorialComeFromTheStagesContext) {
    RaceState& race = RaceState::Get();
    EXPECT_EQ(race.PlayMode(), PlayModeType::Normal) << "no stage yet";
    EXPECT_EQ(race.Player(), nullptr);
    for (PlayModeType mode : {PlayModeType::Jump_Player, PlayModeType::Jump_All, PlayModeType::Normal}) {
        SCOPED_TRACE(static_cast<int>(mode));
        StraightStage(mode);
        EXPECT_EQ(race.PlayMode(), mode);
        // Each stage is removed before the next is made, so the mode read is that of the only
        // stage there is.
        engine::Destroy(&stage->gameObject());
        Step();
    }
    StraightStage();
    AvatarScript* player = Spawn("avatar_old/player");
    AvatarScript* rival = Spawn(RacerTemplates::kOldBotPath, 2.5f);
    EXPECT_EQ(race.Player(), player);
    player->SetJumpGuideEnable(true);
    EXPECT_TRUE(StageRaceContext::Get().guideEnableJump) << "the obstacles read the same switch";
    EXPECT_TRUE(player->GuideEnable_Jump());
    EXPECT_FALSE(rival->GuideEnable_Jump()) << "only the player takes the tutorial";
    // Tried with the opposite value, since switching it on would change nothing that could be
    // seen.
    rival->SetJumpGuideEnable(false);
    EXPECT_TRUE(player->GuideEnable_Jump()) << "a rival cannot switch the player's tutorial off";
    // RaceState keeps no copy of its own: once the context forgets the player, so does the race,
    // although the racer itself still exists.
    StageRaceContext::Get().player = nullptr;
    EXPECT_EQ(race.Player(), nullptr);
}

}  // namespace
