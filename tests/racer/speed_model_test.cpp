// The speed model: parameters derived from the upgrade levels, the per-step rules, braking distances, the
// forced stop, the stumble and the log lines.
#include <cmath>

#include "RacerTestKit.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextFormat.h"
#include "racer/AvatarAnimation.h"

namespace {

using namespace racertest;

// Checks how a racer's speed is derived, changed step by step and turned into distance. A
// profile's levels give the top speed, multipliers and brake step; holding then raises _speed_f,
// while releasing, braking, a forced stop, a jump or a stumble lowers or freezes it, and
// FixedPosition moves the racer by the curve speed. Some tests play whole rides through Press(),
// Release() and Simulate(); others set fields by hand and call a single step, so that one rule can
// be computed exactly. Tests that loop over racers clean up each one before the next.
class SpeedModelTest : public RaceFixture {
protected:
    SpeedModelTest() { StraightStage(); }

    AvatarMoveBase& Player(int speedLevel = 1, int breakLevel = 1) {
        return *Spawn("avatar_old/player", 0.0f, speedLevel, breakLevel)->MoveControl();
    }
    // Runs physics steps until the racer's speed stops rising (within `seconds`).
    void GallopToTop(AvatarMoveBase& m, double seconds = 4.0) {
        // The result of RunUntil is dropped, so a racer that misses the mark in time raises no
        // failure here. The mark is 0.997 of the top (11.964 for a top of 12), which spares the
        // test from waiting for the exact limit.
        RunUntil([&] { return m._speed_f > m.moveSpeedLimit.y * 0.997f; }, seconds);
    }
};

// One row of expected values. accelMul is a quarter of top throughout: 12 / 4 = 3, 19.2 / 4 = 4.8,
// 30 / 4 = 7.5.
struct LevelCase {
    const char* name;
    int speedLevel, breakLevel;
    float step, top, accelMul, breakMul, brakeDistance;
};

class SpeedLevels : public SpeedModelTest, public ::testing::WithParamInterface<LevelCase> {};

// The rows follow the tuning formulas: speed level 21 gives 12 x (1 + 0.03 x 20) = 19.2, and brake
// level 16 gives 15 x (1 - 0.02 x 15) = 10.5. Past the cap the brake multiplier stays at 6.5,
// while the top speed and the braking distance go on changing.
TEST_P(SpeedLevels, ProfileDerivesEverySpeedParameter) {
    const LevelCase& c = GetParam();
    AvatarMoveBase& m = Player(c.speedLevel, c.breakLevel);
    EXPECT_NEAR(m.moveSpeedStep, c.step, 1e-5f);
    EXPECT_NEAR(m.moveSpeedLimit.y, c.top, 1e-4f);
    EXPECT_FLOAT_EQ(m.moveSpeedLimit.x, 0.0f) << "the template's minimum is kept";
    EXPECT_NEAR(m.moveAccelMul, c.accelMul, 1e-5f);
    EXPECT_NEAR(m.moveBreakMul, c.breakMul, 1e-5f);
    EXPECT_NEAR(m.m_BreakAccelValue, m.GetBreakAcceleration(c.top, c.brakeDistance), 1e-6f);
    EXPECT_NEAR(config->GetBreakDistance(c.breakLevel), c.brakeDistance, 1e-4f);
}

// Tuning: step 1.0 at every speed level, top 12 x (1 + 0.03 (L - 1)), brake mul 4.5..6.5 over 30 brake
// levels, braking distance 15 x (1 - 0.02 (L - 1)).
INSTANTIATE_TEST_SUITE_P(Levels, SpeedLevels,
                         ::testing::Values(LevelCase{"first", 1, 1, 1.0f, 12.0f, 3.0f, 4.5f, 15.0f},
                                           LevelCase{"middle", 21, 16, 1.0f, 19.2f, 4.8f, 5.5f, 10.5f},
                                           LevelCase{"cap", 41, 31, 1.0f, 26.4f, 6.6f, 6.5f, 6.0f},
                                           LevelCase{"past_cap", 51, 40, 1.0f, 30.0f, 7.5f, 6.5f, 3.3f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeedModelTest, ARivalTakesItsTopSpeedFromTheStageTable) {
    AvatarMoveBase& m = *Spawn("avatar_old/bot", 2.5f, 8, 3)->MoveControl();
    EXPECT_FLOAT_EQ(m.moveSpeedLimit.y, config->GetAIMoveSpeed(8));
    EXPECT_NE(m.moveSpeedLimit.y, config->GetMoveSpeed(8));
    // A lower cap keeps the brake multiplier and step, and derives the brake step again.
    float breakMul = m.moveBreakMul, step = m.moveSpeedStep;
    // A quarter of 9 is 2.25, above the floor of 2. The cap of 4 further down would give 1, so the
    // floor decides there.
    m.SetMoveSpeedMax(9.0f);
    EXPECT_FLOAT_EQ(m.moveSpeedLimit.y, 9.0f);
    EXPECT_FLOAT_EQ(m.moveAccelMul, 2.25f);
    EXPECT_FLOAT_EQ(m.moveBreakMul, breakMul);
    EXPECT_FLOAT_EQ(m.moveSpeedStep, step);
    // The rival was spawned with brake level 3, so its brake step is derived from the new top and
    // that level's unchanged distance.
    EXPECT_NEAR(m.m_BreakAccelValue, m.GetBreakAcceleration(9.0f, config->GetBreakDistance(3)), 1e-6f);
    m.SetMoveSpeedMax(4.0f);
    EXPECT_FLOAT_EQ(m.moveAccelMul, 2.0f) << "never below 2";
}

TEST_F(SpeedModelTest, AMissingProfileOrTuningChangesNothing) {
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    float top = m.moveSpeedLimit.y;
    a->SetProfileData(nullptr);
    EXPECT_FLOAT_EQ(m.moveSpeedLimit.y, top);
    // The tuning is looked up through RaceState when a profile is applied. With none there, speed
    // level 30, which would otherwise raise the top to 22.44, has to leave the racer as it was and
    // log an error.
    RaceState::Get().config = nullptr;
    UserProfileData fast;
    fast.speedLevel = 30;
    a->SetProfileData(&fast);
    EXPECT_FLOAT_EQ(m.moveSpeedLimit.y, top);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "no tuning asset"));
}

TEST_F(SpeedModelTest, GuideFactorZeroFreezesSpeedAndMovement) {
    AvatarMoveBase& m = Player();
    StartRace();
    Press();
    Simulate(0.5);
    RaceGuides::SetTimeFactor(0.0f);
    float speed = m._speed_f, distance = m.m_MoveDistance;
    engine::Vector3 at = m.transform().position();
    ASSERT_GT(speed, 1.0f);
    Simulate(1.0);
    // Exact equality: with factor 0 neither holding nor coasting may change the speed, even though
    // the press is still on.
    EXPECT_FLOAT_EQ(m._speed_f, speed);
    EXPECT_FLOAT_EQ(m.m_MoveDistance, distance);
    EXPECT_LT(glm::length(m.transform().position() - at), 1e-4f);
    // The slow-motion factor of the hold guide enters the advance twice.
    RaceGuides::SetTimeFactor(0.02f);
    float before = m.m_MoveDistance;
    // One direct call measures the advance of a single step. The curve speed is read afterwards
    // because this call sets it.
    m.FixedPosition();
    float curve = m._speed_f_curve;
    // Entering twice, a factor of 0.02 leaves 0.0004 of the usual advance, hence the very small
    // tolerance.
    EXPECT_NEAR(m.m_MoveDistance - before, curve * m.moveSpeedStep * AvatarMoveBase::kStepTime * 0.02f * 0.02f, 1e-6f);
}

TEST_F(SpeedModelTest, CoastingStandsStillWithoutFinishingAndGallopsAgain) {
    AvatarMoveBase& m = Player();
    StartRace();
    Press();
    Simulate(1.5);
    Release();
    ASSERT_TRUE(RunUntil([&] { return m._speed_f == 0.0f; }, 5.0)) << "coasts down to a standstill";
    EXPECT_FALSE(m.IsFinish());
    // Standing still is not the end of the race: the mode stays ACCEL, which is what lets the
    // later Press() set the horse off again.
    EXPECT_EQ(m.horseMode, HorseMode::ACCEL);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "player - slowdownDistance = "));
    EXPECT_EQ(CountPart(log, "slowdownDistance"), 1) << "logged once per release";
    const engine::LogRecord* e = log.FindEvent("racer_standstill");
    ASSERT_NE(e, nullptr);
    EXPECT_GT(e->fields["slowdownDistance"].get<float>(), 5.0f);
    // The sound is checked one step after the standstill is reached.
    Step();
    EXPECT_FALSE(RacerOf(m).runSoundOn()) << "a horse standing still goes quiet";
    float stood = m.m_MoveDistance;
    Simulate(0.5);
    EXPECT_FLOAT_EQ(m.m_MoveDistance, stood);
    Press();
    Simulate(1.0);
    EXPECT_GT(m._speed_f, 0.8f * m.moveSpeedLimit.y);
    EXPECT_GT(m.m_MoveDistance, stood + 5.0f);
}

TEST_F(SpeedModelTest, BrakingFromTopSpeedEndsAfterTheBrakingDistance) {
    for (int breakLevel : {1, 12, 30}) {
        SCOPED_TRACE(breakLevel);
        log.Clear();
        AvatarMoveBase& m = Player(1, breakLevel);
        StartRace();
        Press();
        GallopToTop(m);
        // The mode has to change before Release(): in ACCEL a release only coasts, and the racer
        // would stand still without finishing.
        m.horseMode = HorseMode::BREAK;  // as the brake line would
        Release();
        ASSERT_TRUE(RunUntil([&] { return m.IsFinish(); }, 5.0));
        float expected = m.GetBreakDistance(m.moveSpeedLimit.y);
        // Measured from where braking began, since m_MoveDistance also holds the gallop before it.
        float covered = m.m_MoveDistance - m.m_BreakStartDistance;
        // The racer can stop only at the end of a step, so the result may differ from the plan by
        // one step at the speed braking began with.
        float oneStep = m.m_BreakStartSpeed * m.moveSpeedStep * AvatarMoveBase::deltaTime();
        EXPECT_NEAR(covered, expected, oneStep);
        EXPECT_NEAR(expected, config->GetBreakDistance(breakLevel), oneStep);
        EXPECT_FLOAT_EQ(m._speed_f, 0.0f);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                                 engine::Format("player - breakSpeed = {0}, breakDistance = {1}", m.m_BreakStartSpeed, covered)));
        const engine::LogRecord* brake = log.FindEvent("racer_brake_start");
        ASSERT_NE(brake, nullptr);
        EXPECT_FLOAT_EQ(brake->fields["speed"].get<float>(), m.m_BreakStartSpeed);
        engine::Destroy(&m.gameObject());
        racers.clear();
        Step();
    }
}

TEST_F(SpeedModelTest, BrakingFromHalfSpeedStopsInAQuarterOfTheDistance) {
    AvatarMoveBase& m = Player();
    StartRace();
    m.horseMode = HorseMode::BREAK;
    // The speed is set by hand and braking starts at once, so nothing is ridden beforehand and
    // m_MoveDistance is the braking distance itself.
    m._speed_f = m.moveSpeedLimit.y * 0.5f;
    m.InputPlayBrake();
    ASSERT_TRUE(RunUntil([&] { return m.IsFinish(); }, 5.0));
    float full = config->GetBreakDistance(1);
    // At a constant brake step the distance goes with the square of the speed: half the speed
    // needs 0.5 x 0.5 = 0.25 of the way, here 15 x 0.25 = 3.75.
    EXPECT_NEAR(m.m_MoveDistance, full * 0.25f, m.m_BreakStartSpeed * m.moveSpeedStep * AvatarMoveBase::kStepTime);
}

struct ForceCase {
    const char* name;
    float speedOverBase;  // the speed as a multiple of speedBase
    float factor;
};

class ForcedStop : public SpeedModelTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForcedStop, FactorFollowsTheSpeedWithinItsBounds) {
    const ForceCase& c = GetParam();
    AvatarMoveBase& m = Player();
    AvatarScript& a = RacerOf(m);
    // Flat curves and a wide top make one step easy to predict.
    a.moveBreakMulCurve = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    m.moveSpeedLimit.y = 40.0f;
    StartRace();
    m.SetForceStop();
    float speed = config->playerMoveValue.speedBase * c.speedOverBase;
    m._speed_f = speed;
    m.StepSpeed();
    // The expectation goes through the same SmoothStep, so this checks the factor and the
    // multiplier, not the shape of the easing.
    float expected = AvatarMoveBase::SmoothStep(speed, 0.0f, AvatarMoveBase::deltaTime() * c.factor * m.moveBreakMul);
    EXPECT_NEAR(m._speed_f, expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Factors, ForcedStop,
                         ::testing::Values(ForceCase{"slow", 0.5f, 1.2f}, ForceCase{"at_lower_bound", 1.32f, 1.2f},
                                           ForceCase{"between", 1.65f, 1.5f}, ForceCase{"at_upper_bound", 2.09f, 1.9f},
                                           ForceCase{"fast", 3.0f, 1.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeedModelTest, AForcedStopFinishesBelowTwoTenths) {
    AvatarMoveBase& m = Player();
    int finished = 0;
    RacerOf(m).OnFinishAction = [&](AvatarScript*) { ++finished; };
    StartRace();
    Press();
    GallopToTop(m);
    m.SetForceStop();
    // Starts far above any real speed so that the first comparison passes; after that a single
    // rise between steps clears fell.
    float before = 1e9f;
    bool fell = true;
    ASSERT_TRUE(RunUntil([&] {
        if (m._speed_f > before) fell = false;
        before = m._speed_f;
        return m.IsFinish();
    }, 5.0));
    EXPECT_TRUE(fell) << "holding does not help against a forced stop";
    EXPECT_FLOAT_EQ(m._speed_f, 0.0f);
    EXPECT_EQ(finished, 1);
}

TEST_F(SpeedModelTest, AForcedStopWaitsForThePlayersJumpButNotForARivals) {
    AvatarMoveBase& player = Player();
    AvatarMoveBase& rival = *Spawn("avatar_old/bot", 2.5f, 5, 1)->MoveControl();
    StartRace();
    Press();
    Simulate(1.0);
    player.PlayJump();
    rival.PlayJump();
    // Read after PlayJump(), which itself changes the speed, so that this is the value to be held
    // in the air.
    float jumpSpeed = player._speed_f;
    float rivalJump = rival._speed_f;
    player.SetForceStop();
    rival.SetForceStop();
    Simulate(0.3);
    EXPECT_TRUE(player.InJump());
    EXPECT_FLOAT_EQ(player._speed_f, jumpSpeed) << "frozen in the air";
    EXPECT_LT(rival._speed_f, rivalJump * 0.6f) << "the rival slows at once";
    // The forced stop was requested in the air and only waits, so the speed has to fall after
    // landing without a second request.
    ASSERT_TRUE(RunUntil([&] { return !player.InJump(); }, 2.0));
    Simulate(0.1);
    EXPECT_LT(player._speed_f, jumpSpeed) << "the forced stop applies after landing";
}

TEST_F(SpeedModelTest, AJumpFreezesTheSpeedAtSevenTenthsOfTheTopWithinItsBounds) {
    struct Case {
        float top, expected;
    };
    // The frozen speed is 0.7 of the top, kept between 8 and 14: 12 gives 8.4, 10 gives 7 and is
    // raised to 8, 25 gives 17.5 and is cut to 14.
    for (Case c : {Case{12.0f, 8.4f}, Case{10.0f, 8.0f}, Case{25.0f, 14.0f}}) {
        AvatarMoveBase& m = Player();
        m.moveSpeedLimit.y = c.top;
        StartRace();
        m._speed_f = c.top;
        m.PlayJump();
        EXPECT_FLOAT_EQ(m._speed_f, c.expected) << c.top;
        Simulate(0.5);
        EXPECT_FLOAT_EQ(m._speed_f, c.expected) << "held in the air";
        engine::Destroy(&m.gameObject());
        racers.clear();
        Step();
    }
}

TEST_F(SpeedModelTest, ASecondHitWhileStumblingChangesNothing) {
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Press();
    GallopToTop(m);
    float top = m._speed_f;
    a->PlayObstacleTrigger();
    EXPECT_NEAR(m._speed_f, top * 0.4f, 1e-4f);
    EXPECT_TRUE(m.m_InObstacleTrigger);
    Simulate(0.5);
    EXPECT_NEAR(m._speed_f, top * 0.4f, 1e-4f) << "frozen while stumbling, holding or not";
    // The second hit must neither cut the speed to 0.4 again nor restart the clock. The checks at
    // 0.95 s and 1.05 s bracket the end of the first stumble; a restarted one would last until 1.5
    // s.
    a->PlayObstacleTrigger();
    EXPECT_NEAR(m._speed_f, top * 0.4f, 1e-4f);
    EXPECT_EQ(log.Events("racer_stumble").size(), 1u);
    Simulate(0.45);
    EXPECT_TRUE(m.m_InObstacleTrigger);
    Simulate(0.1);
    EXPECT_FALSE(m.m_InObstacleTrigger) << "the stumble ends one second after the first hit";
    EXPECT_TRUE(a->runSoundOn());
    Simulate(0.5);
    EXPECT_GT(m._speed_f, top * 0.5f);
}

TEST_F(SpeedModelTest, AStumbleLapsesWithItsRacer) {
    AvatarScript* a = Spawn("avatar_old/player");
    StartRace();
    a->PlayObstacleTrigger();
    engine::Destroy(&a->gameObject());
    racers.clear();
    Simulate(1.5);  // the delayed end must not touch the freed racer
    // The simulated 1.5 s outlasts the one-second stumble, and a count of 0 shows that its delayed
    // end was dropped along with the racer.
    EXPECT_EQ(engine::TweenSystem::Of(engine).ActiveCount(), 0);
}

TEST_F(SpeedModelTest, TheCurveSpeedDrivesTheAnimatorAndFinishingZeroesIt) {
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Press();
    Simulate(0.5);
    // Taken before FixedPosition() so that the expected curve speed is built from the values that
    // go into the step.
    float n = m._speed_f_Norm(), speed = m._speed_f;
    m.FixedPosition();
    EXPECT_FLOAT_EQ(m._speed_f_curve, a->moveSpeedCurve.Evaluate(n) * speed);
    EXPECT_LT(m._speed_f_curve, speed) << "below top speed the legs carry less than the speed";
    EXPECT_FLOAT_EQ(a->animationRoot->Speed(), m._speed_f_curve);
    for (auto& item : a->animationRoot->items) EXPECT_FLOAT_EQ(item->anim->GetFloat(RacerAnim::kSpeed), m._speed_f_curve);
    // Finishing must zero the animator's speed directly, since no Step() runs between this call
    // and the check.
    m.SetFinish();
    EXPECT_FLOAT_EQ(a->animationRoot->Speed(), 0.0f);
    EXPECT_TRUE(a->IsFinish());
    float at = m.m_MoveDistance;
    Simulate(0.5);
    EXPECT_FLOAT_EQ(m.m_MoveDistance, at) << "a finished racer no longer moves";
}

}  // namespace
