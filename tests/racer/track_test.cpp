// Track following: spawn placement, lanes across the track on bends, wrapping past the spline's end and
// the lean into curves.
#include <algorithm>
#include <cmath>

#include "RacerTestKit.h"

namespace {

using namespace racertest;
using engine::Vector3;

class TrackTest : public RaceFixture {
protected:
    // Signed distance of a point from the centre line, along the track's right, at the nearest track point.
    float Lateral(const Vector3& p) const {
        engine::Spline& s = *stage->trackSpline;
        // TF is the spline's own parameter for a place along it. The nearest point is searched
        // from the position alone, so this measure does not depend on the distance the racer
        // believes it has covered.
        float tf = s.GetNearestPointTF(p);
        // Up crossed with the tangent gives the track's right: for a tangent along +z, (0, 1, 0) x
        // (0, 0, 1) is (1, 0, 0). Positive results therefore lie to the right, with the same sign
        // as a lane offset.
        Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), s.GetTangent(tf)));
        return glm::dot(p - s.Interpolate(tf), right);
    }
    StageItemControl* CurveStage(float startTF = 0.05f, float finishTF = 0.9f) { return MakeStage(Record(kCurve, startTF, finishTF), 9); }
};

TEST_F(TrackTest, SpawnStandsReadyDistanceBeforeTheStartLineOnItsLane) {
    CurveStage();
    for (float lane : {-3.6f, 0.0f, 2.5f}) {
        SCOPED_TRACE(lane);
        AvatarScript* a = Spawn("avatar_old/bot", lane);
        AvatarMoveBase& m = *a->MoveControl();
        EXPECT_FLOAT_EQ(m.m_MoveDistance, 0.0f);
        engine::Spline& s = *stage->trackSpline;
        // A racer spawns readyDistance short of the line while its m_MoveDistance is 0. The other
        // tests use the same sum, start distance plus move distance minus ready distance, to find
        // where a racer should be.
        float tf = s.DistanceToTF(stage->startDistance() - m.readyDistance);
        Vector3 expected = s.Interpolate(tf) + (s.GetOrientationLocal(tf) * Vector3(1, 0, 0)) * lane;
        EXPECT_LT(glm::length(a->transform().position() - expected), 1e-3f);
        EXPECT_NEAR(Lateral(a->transform().position()), lane, 1e-3f);
        EXPECT_LT(glm::length(m.m_Forward - s.GetTangent(tf)), 1e-3f) << "faces along the track";
    }
}

// Three racers run side by side, and the worst deviation over frames 30 to 299 is kept, so a
// single bad frame for one racer is enough to fail.
TEST_F(TrackTest, LanesStayAcrossTheTrackOnABend) {
    CurveStage();
    const float lanes[] = {-2.5f, 0.0f, 2.5f};
    std::vector<AvatarScript*> field;
    for (float lane : lanes) field.push_back(Spawn("avatar_old/bot", lane, 9, 3));
    StartRace();
    float worst = 0.0f;
    for (int frame = 0; frame < 300; ++frame) {
        Step();
        if (frame < 30) continue;  // let them settle into the bend
        for (size_t i = 0; i < field.size(); ++i) worst = std::max(worst, std::fabs(Lateral(field[i]->transform().position()) - lanes[i]));
    }
    EXPECT_LT(worst, 0.05f) << "the lane is measured along the racer's right after it turned";
    // Racers that never left the start would also hold their lanes, so the distance shows that the
    // bend was really ridden.
    EXPECT_GT(field[0]->MoveControl()->m_MoveDistance, 80.0f) << "they raced a good part of the bend";
}

TEST_F(TrackTest, ThePlacementStepTurnsTowardsTheTrackThenTakesTheLaneAlongTheNewRight) {
    CurveStage();
    AvatarScript* a = Spawn("avatar_old/bot", 2.5f);
    AvatarMoveBase& m = *a->MoveControl();
    // Turns the racer 60 degrees off the track so that one placement step has a visible error to
    // correct.
    engine::Quaternion crooked = engine::QuaternionEuler({0, 60, 0}) * a->transform().rotation();
    a->transform().SetRotation(crooked);
    m.FixedPosition();
    engine::Spline& s = *stage->trackSpline;
    float tf = s.DistanceToTF(stage->startDistance() + m.m_MoveDistance - m.readyDistance);
    float turned = engine::Angle(crooked, a->transform().rotation());
    // The step closes a share of the remaining angle: 8 % of 60 degrees is 4.8 degrees, so about
    // 55.2 are left.
    EXPECT_NEAR(turned, 60.0f * 0.08f, 0.2f) << "a physics step of 0.02 s turns 8 % of the way";
    Vector3 offset = a->transform().position() - s.Interpolate(tf);
    // The offset follows the racer's own right after the turn, not the track's. Taking the lane
    // before turning would leave it off by the 4.8 degrees just turned.
    EXPECT_LT(glm::length(offset - a->transform().right() * 2.5f), 1e-4f);
}

TEST_F(TrackTest, ATrackLengthPastTheSplinesEndWrapsToItsBeginning) {
    // The start lies at 0.9 of the loop and the finish at 1.6, so the race crosses the joint at
    // 1.0 and ends 0.6 into the next lap.
    CurveStage(0.9f, 1.6f);
    AvatarScript* a = Spawn("avatar_old/bot", 0.0f, 9, 3);
    StartRace();
    engine::Spline& s = *stage->trackSpline;
    Vector3 last = a->transform().position();
    float biggestJump = 0.0f;
    float passedEnd = false;
    for (int frame = 0; frame < 360; ++frame) {
        Step();
        Vector3 p = a->transform().position();
        biggestJump = std::max(biggestJump, glm::length(p - last));
        last = p;
        AvatarMoveBase& m = *a->MoveControl();
        float along = stage->startDistance() + m.m_MoveDistance - m.readyDistance;
        // The distance keeps growing past the spline's length and is not reset at the joint. Ten
        // units beyond it make sure that the crossing itself was among the frames measured.
        passedEnd = passedEnd || along > s.Length() + 10.0f;
    }
    ASSERT_TRUE(passedEnd);
    EXPECT_LT(biggestJump, 0.6f) << "no jump back to the loop's start, no standstill at its end";
    float tf = s.GetNearestPointTF(a->transform().position());
    AvatarMoveBase& m = *a->MoveControl();
    float expectedTF = s.DistanceToTF(stage->startDistance() + m.m_MoveDistance - m.readyDistance);
    // Both sides must agree on the wrapped place: a distance just over one length has to give a
    // small TF, not one held at 1.
    EXPECT_NEAR(tf, expectedTF, 1e-3f);
    EXPECT_LT(tf, 0.5f) << "it is on the loop's second lap";
}

TEST_F(TrackTest, LeanIsBoundToTenDegreesAtTopSpeedAndStraightensAtAStandstill) {
    CurveStage();
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Press();
    float deepest = 0.0f;
    for (int frame = 0; frame < 360; ++frame) {
        Step();
        deepest = std::min(deepest, m.m_RollValue);
        // The limit shrinks with the normalized speed: at half speed the lean may reach only -5
        // degrees. The small slack absorbs float rounding.
        ASSERT_GE(m.m_RollValue, -10.0f * m._speed_f_Norm() - 1e-4f);
        ASSERT_LE(m.m_RollValue, 0.0f) << "this circle turns right: the lean goes the other way";
    }
    EXPECT_LT(deepest, -9.5f);
    EXPECT_LT(engine::Angle(m.m_RotateJumpRoot->transform().localRotation(), engine::QuaternionEuler({0, 0, m.m_RollValue})), 0.01f)
        << "the body rolls about the racer's forward axis";
    m.SetFinish();
    Step(2);
    EXPECT_FLOAT_EQ(m.m_RollValue, 0.0f) << "a racer standing still stands upright";
}

// Drives UpdateRotation by hand on a straight, where no turn feeds the lean, so each call shows
// the decay alone.
TEST_F(TrackTest, OnAStraightTheLeanDecaysAndASlightTurnBuildsNone) {
    StraightStage();
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Press();
    Simulate(2.0);
    ASSERT_NEAR(m.m_RollValue, 0.0f, 1e-6f) << "no turn, no lean";
    // Read before the calls because the expected value is scaled by it.
    float n = m._speed_f_Norm();
    m.m_RollValue = 6.0f;
    m.UpdateRotation();
    // One step takes 0.5 off the lean and then scales the rest by the normalized speed: 6 becomes
    // 5.5 at full speed and 2.75 at half speed.
    EXPECT_NEAR(m.m_RollValue, (6.0f - 0.5f) * n, 1e-4f);
    // Smaller than the 0.5 step, so an unchecked decay would overshoot to +0.2 and tip the racer
    // the other way.
    m.m_RollValue = -0.3f;
    m.UpdateRotation();
    EXPECT_FLOAT_EQ(m.m_RollValue, 0.0f) << "decay stops at 0";

    // A bend taken slowly enough turns less than 0.3 degrees a step.
    CurveStage();
    AvatarScript* slow = Spawn("avatar_old/bot", 0.0f, 9, 3);
    slow->MoveControl()->SetMoveSpeedMax(5.0f);
    // This racer was spawned after the race had been started for the first one, so it is set off
    // on its own.
    slow->PlayStart();
    float most = 0.0f;
    for (int frame = 0; frame < 240; ++frame) {
        Step();
        most = std::max(most, std::fabs(slow->MoveControl()->m_RollValue));
    }
    EXPECT_FLOAT_EQ(most, 0.0f);
}

}  // namespace
