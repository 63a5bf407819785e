// The computer rider: stop points, braking in time to stop on them, the brake-distance sum and the jumps.
#include <cmath>

#include "RacerTestKit.h"
#include "racer/RacerTemplates.h"
#include "racer/StartLanes.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextFormat.h"

namespace {

using namespace racertest;

// Checks the computer rider from the draw of its stop point to the jumps on its way.
// SetBreakingDistance draws m_StopPos and plans m_BreakingDistance; the race then takes the rival
// from ACCEL to BREAK at the brake line, and it has to come to rest near the drawn point. Several
// tests read the rival's decisions back from the event log, so they clear it first to see only the
// newest event. Tests that ride one rival per pass destroy it, empty racers and run a Step()
// before the next.
class RivalTest : public RaceFixture {
protected:
    RivalTest() { StraightStage(); }
    // The third argument of Spawn is the speed level, held at 5 here, so a caller chooses only the
    // lane and the brake level.
    AvatarScript* Rival(float lane = 2.5f, int breakLevel = 3) { return Spawn("avatar_old/bot", lane, 5, breakLevel); }
};

TEST_F(RivalTest, StopPointsAreDrawnInsideTheirRange) {
    AvatarMoveBase& m = *Rival()->MoveControl();
    // m_StopPos is a distance along the track spline, while the brake and finish lines are
    // measured from the start; subtracting startDistance() puts both on one scale.
    const float start = stage->startDistance();
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 400; ++i) {
        m.SetBreakingDistance(false);
        float d = m.m_StopPos - start;
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
        ASSERT_FALSE(m.m_WinEnable);
    }
    EXPECT_GE(lowest, stage->BreakLineDistance() + 2.0f);
    EXPECT_LE(highest, stage->FinishLineDistance() - 1.0f);
    // The draw is random, so each end is checked with a window 2 long that at least one of the 400
    // draws must hit. For an evenly drawn range 50 long, the chance of missing one such window is
    // 0.96^400, about 1 in 12 million.
    EXPECT_LT(lowest, stage->BreakLineDistance() + 4.0f) << "the whole range is used";
    EXPECT_GT(highest, stage->FinishLineDistance() - 3.0f);
    // A rival aiming at the finish area may stop up to 0.8 of the area's size on either side of
    // finishAreaDistance(): with a size of 5, up to 4 before or beyond it.
    const float a = stage->FinishAreaSize() * 0.8f;
    for (int i = 0; i < 200; ++i) {
        m.SetBreakingDistance(true);
        ASSERT_TRUE(m.m_WinEnable);
        ASSERT_LE(std::fabs(m.m_StopPos - start - stage->finishAreaDistance()), a + 1e-3f);
    }
    EXPECT_NEAR(m.m_BreakingDistance, m.GetBreakDistance(m.moveSpeedLimit.y), 1e-5f);
}

TEST_F(RivalTest, InspectionMarkersStandOnTheStopPoints) {
    AvatarScript* r = Rival();
    AvatarMoveBase& m = *r->MoveControl();
    m.SetBreakingDistance(true);
    engine::GameObject* marker = engine::GameObject::Find("stop bot");
    ASSERT_NE(marker, nullptr);
    engine::Spline& s = *stage->trackSpline;
    // DistanceToTF turns a distance along the spline into the parameter that Interpolate takes.
    // m_StopPos goes in whole, since it already includes the start distance.
    EXPECT_LT(glm::length(marker->transform().position() - s.Interpolate(s.DistanceToTF(m.m_StopPos))), 1e-3f);
    // The finish area moves on; the stop point is drawn again around its new place at the brake line.
    stage->m_FinishAreaMovePos = stage->m_FinishAreaMovePos > 0.5f ? 0.0f : 1.0f;
    // The move position has just gone to the far end (0.8 becomes 0, 0.3 becomes 1), at least half
    // the travel away. This call has to come before UpdateAIStopPos(), so that the new draw is
    // made around the new place.
    stage->UpdateFinishAreaPostion();
    float first = m.m_StopPos;
    m.UpdateAIStopPos();
    EXPECT_NE(m.m_StopPos, first);
    EXPECT_LE(std::fabs(m.m_StopPos - stage->startDistance() - stage->finishAreaDistance()), stage->FinishAreaSize() * 0.8f + 1e-3f);
    EXPECT_NE(engine::GameObject::Find("stop2 bot"), nullptr);
    m.SetBreakingDistance(false);
    float kept = m.m_StopPos;
    m.UpdateAIStopPos();
    EXPECT_FLOAT_EQ(m.m_StopPos, kept) << "a rival not aiming at the area keeps its first draw";
}

TEST_F(RivalTest, TheBrakeDistanceSumIsTheBrakingDistanceAndIsLogged) {
    AvatarMoveBase& m = *Rival()->MoveControl();
    float d = config->GetBreakDistance(3);
    float sum = m.GetBreakDistance(m.moveSpeedLimit.y);
    float step = m.moveSpeedLimit.y * m.moveSpeedStep * AvatarMoveBase::deltaTime();
    EXPECT_GT(sum, d);
    // Adding up whole steps of a falling speed gives more than the smooth curve does. Four steps
    // from 12 falling by 3 add up to 12 + 9 + 6 + 3 = 30, against an area of 24: the excess of 6
    // is half the first step.
    EXPECT_LT(sum, d + step) << "the braking distance plus about half a step";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, engine::Format("bot - moveDistance = {0} - 加速度a = {1}", sum, m.m_BreakAccelValue)));
    // A brake step of 0 (the profile applied while a guide stopped movement) would never end the sum.
    m.m_BreakAccelValue = 0.0f;
    EXPECT_FLOAT_EQ(m.GetBreakDistance(m.moveSpeedLimit.y), 0.0f);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Warning, "no brake step"));
}

TEST_F(RivalTest, ALoweredTopSpeedStillBrakesOverAboutTheSameDistance) {
    AvatarMoveBase& m = *Rival()->MoveControl();
    m.SetBreakingDistance(false);
    float planned = m.m_BreakingDistance;
    // Lowering the top speed derives the brake step again for the same braking distance, so the
    // plan made at the old top still holds to within one step.
    m.SetMoveSpeedMax(m.moveSpeedLimit.y * 0.93f);
    EXPECT_FLOAT_EQ(m.m_BreakingDistance, planned) << "not recomputed";
    float step = m.moveSpeedLimit.y * m.moveSpeedStep * AvatarMoveBase::deltaTime();
    EXPECT_NEAR(m.GetBreakDistance(m.moveSpeedLimit.y), planned, step);
}

TEST_F(RivalTest, ARivalRidesToItsStopPointAndStopsNearIt) {
    for (bool aimAtArea : {false, true}) {
        SCOPED_TRACE(aimAtArea);
        log.Clear();
        AvatarScript* r = Rival();
        AvatarMoveBase& m = *r->MoveControl();
        if (aimAtArea) {
            // The finish area held at its nearest place: every point drawn in it lies within the braking
            // distance of the brake line.
            stage->StopFinishAreaMove();
            // Set after the area's movement is stopped, so that the position stays at 0 for the
            // whole ride.
            stage->m_FinishAreaMovePos = 0.0f;
            stage->UpdateFinishAreaPostion();
        }
        m.SetBreakingDistance(aimAtArea);
        StartRace();
        EXPECT_EQ(m.horseMode, HorseMode::ACCEL);
        Simulate(1.0);
        EXPECT_GT(m._speed_f, 0.5f * m.moveSpeedLimit.y) << "gallops without any input";
        ASSERT_TRUE(RunUntil([&] { return m.horseMode == HorseMode::BREAK; }, 15.0));
        float atLine = m._speed_f;
        float lineDistance = m.m_MoveDistance;
        ASSERT_TRUE(RunUntil([&] { return m.IsFinish(); }, 10.0));
        const engine::LogRecord* brake = log.FindEvent("racer_brake_start");
        ASSERT_NE(brake, nullptr);
        // Exact equality is meant: between the brake line and the start of braking the rival
        // neither gains nor loses speed.
        EXPECT_FLOAT_EQ(brake->fields["speed"].get<float>(), atLine) << "the speed is kept from the line to the brake";
        if (aimAtArea) {
            EXPECT_LT(brake->fields["distance"].get<float>() - lineDistance, 1.0f) << "braking begins as it crosses the line";
        } else {
            // m_MoveDistance counts from the start line, so startDistance() is added before
            // comparing it with m_StopPos.
            float stop = m.m_MoveDistance + stage->startDistance();
            // Braking can begin and end only on a physics step, so the error allowed is two steps'
            // travel at the speed held at the line.
            EXPECT_NEAR(stop, m.m_StopPos, 2.0f * atLine * m.moveSpeedStep * AvatarMoveBase::kStepTime);
        }
        EXPECT_EQ(log.FindEvent("racer_brake_start")->fields["player"], false);
        EXPECT_EQ(haptics->Count(engine::HapticKind::HeavyImpact), 0) << "rivals never pulse";
        engine::Destroy(&r->gameObject());
        racers.clear();
        RaceState::Get().isStart = false;
        Step();
    }
}

TEST_F(RivalTest, JumpOddsAtTheMarker) {
    AvatarScript* r = Rival();
    AvatarMoveBase& m = *r->MoveControl();
    StartRace();
    const int draws = 4000;
    int now = 0, late = 0, none = 0;
    for (int i = 0; i < draws; ++i) {
        log.Clear();
        // PlayAIJump does nothing while a jump is under way, so without this reset the first
        // "jump" draw would block the later ones and FindEvent would return null.
        m.m_InJump = false;
        m.PlayAIJump();
        const std::string decision = log.FindEvent("racer_ai_jump")->fields["decision"];
        now += decision == "jump";
        late += decision == "late";
        none += decision == "none";
    }
    engine::Tweens::KillAll(&r->gameObject());
    // With 4000 draws the standard deviation is about 0.0056 for the 0.85 share and 0.0042 for the
    // 0.075 shares, so the tolerances allow roughly 3.5 deviations.
    EXPECT_NEAR(now / static_cast<double>(draws), 0.85, 0.02);
    EXPECT_NEAR(late / static_cast<double>(draws), 0.075, 0.015);
    EXPECT_NEAR(none / static_cast<double>(draws), 0.075, 0.015);
    m.m_InJump = true;
    log.Clear();
    m.PlayAIJump();
    EXPECT_EQ(log.FindEvent("racer_ai_jump"), nullptr) << "nothing while a jump is under way";
}

TEST_F(RivalTest, ALateJumpComesAfterOneAndAHalfSecondsUnlessTheRivalStumbles) {
    for (bool stumble : {false, true}) {
        SCOPED_TRACE(stumble);
        AvatarScript* r = Rival();
        AvatarMoveBase& m = *r->MoveControl();
        StartRace();
        // Draw until the rival hesitates with a late jump.
        for (int i = 0; i < 1000; ++i) {
            log.Clear();
            m.PlayAIJump();
            const engine::LogRecord* e = log.FindEvent("racer_ai_jump");
            if (e->fields["decision"] == "late") break;
            m.m_InJump = false;
            m.m_InJumpAnimation = false;
        }
        ASSERT_EQ(log.FindEvent("racer_ai_jump")->fields["decision"], "late");
        ASSERT_FALSE(m.InJump());
        Simulate(0.9);
        // The hit comes 0.9 s after the marker and a stumble lasts one second, so it runs until
        // 1.9 s and covers the moment of the late jump at 1.5 s.
        if (stumble) r->PlayObstacleTrigger();  // still stumbling 1.5 s after the marker
        Simulate(0.5);
        EXPECT_FALSE(m.InJump());
        // The two checks bracket the 1.5 s delay: 0.9 + 0.5 = 1.4 s is still too early, and 1.6 s
        // is just past it.
        Simulate(0.2);
        EXPECT_EQ(m.InJump(), !stumble);
        engine::Destroy(&r->gameObject());
        racers.clear();
        Step();
    }
}

TEST_F(RivalTest, AJumpMarkerServesTheFirstRivalOnly) {
    AddObstacleRow(60.0f);
    AvatarScript* first = Rival(-2.5f);
    AvatarScript* second = Rival(2.5f);
    // Nine tenths of the top speed keeps this rival behind, so it is the other one that reaches
    // the row at 60 first.
    second->MoveControl()->SetMoveSpeedMax(second->moveSpeedLimit().y * 0.9f);
    StartRace();
    // Waiting until the slower rival is 15 past the row proves that it went by the marker without
    // drawing.
    ASSERT_TRUE(RunUntil([&] { return second->MoveControl()->m_MoveDistance > 75.0f; }, 10.0));
    auto events = log.Events("racer_ai_jump");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->fields["racerId"], first->gameObject().GetInstanceID());
}

}  // namespace

namespace {

using namespace racertest;

// The shipped jump courses stand a rivals' jump marker in every lane of every row, so each rival reaches
// its own marker and draws its own jump there, whoever came first.
class ShippedJumpStageTest : public RaceFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedJumpStageTest, EveryRivalDrawsItsOwnJumpBeforeItCanHitABox) {
    const int index = GetParam();
    const StageItemConfigData* record = catalogue.GetStageItemData(index);
    ASSERT_TRUE(record && !record->obstacle.empty());
    MakeStage(*record, index);
    Step();  // the obstacle group snaps onto the track at its first frame
    const StartLanes lanes = StartLanes::For(*record, index);
    ASSERT_GE(lanes.rivals.size(), 2u);
    std::vector<AvatarScript*> rivals;
    for (float lane : lanes.rivals) {
        AvatarScript* r = Spawn(RacerTemplates::kOldBotPath, lane, index);
        r->SetBreakingDistance(false);
        rivals.push_back(r);
    }
    StartRace();
    ASSERT_TRUE(RunUntil([&] {
        for (AvatarScript* r : rivals)
            if (!r->IsFinish()) return false;
        return true;
    }, 90.0));
    for (AvatarScript* r : rivals) {
        SCOPED_TRACE(r->MoveControl()->offset_X);
        const int id = r->gameObject().GetInstanceID();
        // Frames are not negative, so -1 stands for "not seen yet" and only the first event of
        // each kind is kept.
        double firstDraw = -1.0, firstTrouble = -1.0;
        for (const auto& e : log.records) {
            // Plain text records carry no event name, and an event without a racerId reads as 0;
            // both are passed over.
            if (e.event.empty() || e.fields.value("racerId", 0) != id) continue;
            if (e.event == "racer_ai_jump" && firstDraw < 0) firstDraw = static_cast<double>(e.frame);
            if ((e.event == "racer_stumble" || e.event == "racer_fall") && firstTrouble < 0) firstTrouble = static_cast<double>(e.frame);
        }
        EXPECT_GE(firstDraw, 0.0) << "the rival drew a jump at its own marker";
        if (firstTrouble >= 0.0) {
            // The order is strict: a draw at frame 300 passes with a stumble at 340 but fails with
            // one at 300.
            EXPECT_LT(firstDraw, firstTrouble) << "it met its marker before any box";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, ShippedJumpStageTest, ::testing::Values(9, 28, 40),
                         [](const ::testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });

}  // namespace
