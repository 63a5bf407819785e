// The touch tracker, the player's input rules, the brake pulse and the jump.
#include "RacerTestKit.h"
#include "core/util/InputExtension.h"
#include "platform/prefs/PlayerPrefs.h"
#include "racer/AvatarAnimation.h"
#include "stage/Obstacle.h"

namespace {

using namespace racertest;
using engine::Vector3;

// Shared base for the input and jump tests. Its helpers only prepare input: the query and the
// pointer event take effect when a later Step processes the frame.
class InputTest : public RaceFixture {
protected:
    // Sets only the answer to the question of whether the pointer is over UI; no press is sent.
    // The answer stays in force until the next call, so a test can change it between a press and
    // its release.
    void PressOverUi(bool overUi) {
        engine.input().pointerOverUiQuery = [overUi] { return overUi; };
    }
    void MovePointer(engine::Vector2 to) {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::PointerMove;
        e.position = to;
        engine.QueueInput(e);
    }
};

TEST_F(InputTest, TrackerReportsEachFrameOfAPress) {
    EXPECT_EQ(MouseScript::Instance(), mouse);
    Press();
    Step();
    EXPECT_EQ(mouse->keyStatus, KeyStatus::DOWN);
    Vector3 down = mouse->localMouseDownPos;
    // A precondition for the DRAG check below. The previous point still reads as the tracker's
    // origin, so a press landing there would give HOLD instead.
    EXPECT_GT(glm::length(down), 1.0f) << "the press hit the ground away from the tracker";
    MovePointer({640, 700});
    Step();
    EXPECT_EQ(mouse->keyStatus, KeyStatus::DRAG);
    EXPECT_GT(mouse->Dist_(), 0.5f);
    EXPECT_NEAR(glm::length(mouse->Dir_()), 1.0f, 1e-4f);
    // The delta is a fraction of the screen, not pixels: 100 / 1080 is about 0.093. It covers one
    // frame only, so the next Step without pointer movement brings it back to 0.
    EXPECT_NEAR(mouse->MouseDelta_().x, 100.0f / 1080.0f, 1e-5f);
    EXPECT_NEAR(glm::length(mouse->MouseDrag_()), mouse->Dist_(), 1e-4f);
    Step();
    EXPECT_EQ(mouse->keyStatus, KeyStatus::DRAG) << "a still finger is a drag too: the previous point is never stored";
    EXPECT_FLOAT_EQ(mouse->MouseDelta_().x, 0.0f);
    Release();
    Step();
    EXPECT_EQ(mouse->keyStatus, KeyStatus::UP);
    // On the release frame the distance runs from the original press point to the release point,
    // which is why the press point was saved in a local above.
    EXPECT_NEAR(mouse->Dist_(), glm::length(mouse->localMouseUpPos - down), 1e-4f);
    // UP lasts a single frame. After it the distance and direction are exactly zero, so a caller
    // reading Dir_ without a press gets a zero vector, not a stale one.
    Step();
    EXPECT_EQ(mouse->keyStatus, KeyStatus::NONE);
    EXPECT_FLOAT_EQ(mouse->Dist_(), 0.0f);
    EXPECT_EQ(mouse->Dir_(), Vector3(0.0f));
}

TEST_F(InputTest, AHeldPointOnTheTrackersOwnOriginReadsAsHold) {
    Press();
    Step();
    // Local hit point and the never-written previous point coincide only at the tracker's origin.
    mouse->transform().SetPosition(mouse->transform().TransformPoint(mouse->localMouseDownPos));
    // The finger has not moved. Only the tracker was shifted under it, so the same ground point
    // now has local coordinates of about zero.
    Step();
    EXPECT_EQ(mouse->keyStatus, KeyStatus::HOLD);
}

// Two conditions must hold together: the pointer is over UI and the press began in this frame. The
// query alone gives false, and so does the second frame of the same press.
TEST_F(InputTest, TouchOnUiCountsOnlyOnThePressesFirstFrame) {
    PressOverUi(true);
    EXPECT_FALSE(InputExtension::IsTouchUI()) << "no press yet";
    Press();
    Step();
    EXPECT_TRUE(InputExtension::IsTouchUI());
    Step();
    EXPECT_FALSE(InputExtension::IsTouchUI());
    Release();
    Step();
    EXPECT_FALSE(InputExtension::IsTouchUI()) << "never on a release";
}

// Follows from the rule tested above: the UI check blocks only the first frame, so a finger that
// stays down counts as a normal hold from the next one.
TEST_F(InputTest, APressThatBeginsOnUiGallopsFromItsSecondFrame) {
    StraightStage();
    AvatarMoveBase& m = *Spawn("avatar_old/player")->MoveControl();
    StartRace();
    PressOverUi(true);
    Press();
    Step();
    EXPECT_FALSE(m.InHoldAccel());
    Step();
    EXPECT_TRUE(m.InHoldAccel());
    EXPECT_TRUE(RacerOf(m).runSoundOn());
}

TEST_F(InputTest, HoldingThroughTheCountdownGallopsOnTheFirstFrameAfterTheStart) {
    StraightStage();
    AvatarMoveBase& m = *Spawn("avatar_old/player")->MoveControl();
    // The finger goes down once, before the start, and is not pressed again. The gallop must
    // therefore come from the held state, not from the moment of pressing.
    Press();
    Simulate(1.65);
    EXPECT_FALSE(m.InHoldAccel());
    EXPECT_FLOAT_EQ(m.m_MoveDistance, 0.0f) << "nobody moves before the start";
    StartRace();
    Step();
    EXPECT_TRUE(m.InHoldAccel());
}

TEST_F(InputTest, AReleaseAfterTheBrakeLineBrakesAtOnceEvenOverUi) {
    StraightStage();
    AvatarMoveBase& m = *Spawn("avatar_old/player")->MoveControl();
    StartRace();
    Press();
    ASSERT_TRUE(RunUntil([&] { return m.horseMode == HorseMode::BREAK; }, 15.0));
    EXPECT_FALSE(m.InBreaking()) << "still holding";
    Step(3);
    // Switched on before the release, so the release frame itself is over UI. A UI check applied
    // to releases would stop the brake from starting here.
    PressOverUi(true);
    Release();
    Step();
    EXPECT_TRUE(m.InBreaking());
    EXPECT_TRUE(m.BrakePulseRunning());
    EXPECT_FALSE(RacerOf(m).runSoundOn()) << "the brake stops the gallop";
    EXPECT_TRUE(RacerOf(m).m_AudioBrake->isPlaying()) << "and skids";
    Press();
    // Two frames are needed because the pointer still counts as over UI. The first frame of this
    // press would be refused anyway; only the second shows that the brake line is what prevents
    // the gallop.
    Step(2);
    EXPECT_FALSE(m.InHoldAccel()) << "past the brake line a new press does not gallop";
}

TEST_F(InputTest, CrossingTheBrakeLineWithoutHoldingBrakes) {
    StraightStage();
    AvatarMoveBase& m = *Spawn("avatar_old/player")->MoveControl();
    StartRace();
    Press();
    // Letting go 6 units early makes the racer coast over the line with no finger down, so the
    // brake has to start from the crossing and not from a release.
    ASSERT_TRUE(RunUntil([&] { return m.m_MoveDistance > stage->BreakLineDistance() - 6.0f; }, 15.0));
    Release();
    ASSERT_TRUE(RunUntil([&] { return m.horseMode == HorseMode::BREAK; }, 5.0));
    EXPECT_TRUE(m.InBreaking());
}

TEST_F(InputTest, TheBrakePulseShakesEveryTenthOfASecondUntilTheFinish) {
    StraightStage();
    AvatarMoveBase& m = *Spawn("avatar_old/player")->MoveControl();
    StartRace();
    // Puts the racer straight into the braking state at its upper speed limit and starts the brake
    // by hand, so the count below does not depend on the run up to the line.
    m.horseMode = HorseMode::BREAK;
    m._speed_f = m.moveSpeedLimit.y;
    RaceState::Get().canVib = false;  // the pulse does not ask the race's vibration gate
    m.InputPlayBrake();
    Simulate(0.5);
    // At one shake per 0.1 s, half a second gives 5. The range up to 7 leaves room for a shake at
    // the very start and for frame rounding.
    int shakes = log.Count("Shake");
    EXPECT_GE(shakes, 5);
    EXPECT_LE(shakes, 7);
    EXPECT_EQ(haptics->Count(engine::HapticKind::HeavyImpact), shakes);
    ASSERT_TRUE(RunUntil([&] { return m.IsFinish(); }, 5.0));
    EXPECT_FALSE(m.BrakePulseRunning());
    // Taken at the finish as a baseline. A pulse that kept running would add about five shakes in
    // the half second that follows.
    int atFinish = log.Count("Shake");
    Simulate(0.5);
    EXPECT_EQ(log.Count("Shake"), atFinish);
    EXPECT_GE(haptics->Count(engine::HapticKind::Stop), 1) << "the player's finish stops continuous haptics";
}

// On this stage type, crossing the brake line sets m_ForceStop. The release that would start
// braking on a normal stage then leaves InBreaking false, and the racer still reaches the finish.
TEST_F(InputTest, AForcedStopReplacesTheBrake) {
    StraightStage(PlayModeType::Jump_Player);
    AvatarMoveBase& m = *Spawn("avatar_old/player")->MoveControl();
    StartRace();
    Press();
    ASSERT_TRUE(RunUntil([&] { return m.horseMode == HorseMode::BREAK; }, 15.0));
    EXPECT_TRUE(m.m_ForceStop);
    Release();
    Step();
    EXPECT_FALSE(m.InBreaking());
    ASSERT_TRUE(RunUntil([&] { return m.IsFinish(); }, 5.0));
    EXPECT_TRUE(RacerOf(m).WinRecord.win) << "on a player-jump stage crossing the brake line wins";
}

class JumpTest : public InputTest {
protected:
    // A player on a stage of the given mode with an obstacle row 60 past the start line.
    AvatarMoveBase& LayOut(PlayModeType mode) {
        StraightStage(mode);
        row = AddObstacleRow(kRow);
        player = Spawn("avatar_old/player");
        StartRace();
        // The finger is still down when this returns, so each test picks its own moment to call
        // Release.
        Press();
        return *player->MoveControl();
    }
    // Racer centre relative to the row, in track units.
    float ToRow(const AvatarMoveBase& m) const { return m.m_MoveDistance - m.readyDistance - kRow; }

    // ToRow subtracts this and readyDistance, so it is negative before the row and 0 at it. A
    // racer 53 units past the start line reads 53 - 60 = -7.
    static constexpr float kRow = 60.0f;
    engine::GameObject* row = nullptr;
    AvatarScript* player = nullptr;
};

TEST_F(JumpTest, AReleaseInTheWindowJumpsAndClearsTheBox) {
    AvatarMoveBase& m = LayOut(PlayModeType::Jump_Player);
    int successes = 0;
    player->OnJumpSuccessAction = [&] { ++successes; };
    ASSERT_TRUE(RunUntil([&] { return m.m_JumpEnable; }, 10.0)) << "the marker opens the window";
    // The window is already open by now; the extra run brings the racer within 7 units of the row,
    // so that the jump carries it over the box.
    ASSERT_TRUE(RunUntil([&] { return ToRow(m) > -7.0f; }, 2.0));
    Release();
    Step();
    ASSERT_TRUE(m.InJump());
    float lift = 0.0f;
    // The predicate also gathers data: each check updates the peak height before testing for the
    // landing, because the height is back near 0 once the jump ends.
    ASSERT_TRUE(RunUntil([&] {
        lift = std::max(lift, m.transform().position().y);
        return !m.InJump();
    }, 3.0));
    EXPECT_GT(lift, 1.0f);
    EXPECT_FALSE(m.m_InObstacleTrigger) << "no stumble";
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(row->activeSelf()) << "the cleared box is hidden";
    EXPECT_NE(log.FindEvent("racer_jump_success"), nullptr);
    EXPECT_NEAR(m.transform().position().y, 0.0f, 1e-4f) << "back on the track";
    EXPECT_TRUE(RacerOf(m).runSoundOn()) << "the gallop loop restarts on landing";
}

TEST_F(JumpTest, TheJumpLastsAsLongAsTheJumpAnimation) {
    AvatarMoveBase& m = LayOut(PlayModeType::Jump_Player);
    // Opens the window by hand, so the jump can start well before the row. The half second that
    // follows gives the racer a hold to release, since a release without one does not jump.
    m.m_JumpEnable = true;
    Simulate(0.5);
    Release();
    Step();
    ASSERT_TRUE(m.InJump());
    const engine::LogRecord* start = log.FindEvent("racer_jump_start");
    ASSERT_TRUE(RunUntil([&] { return !m.InJump(); }, 3.0));
    const engine::LogRecord* end = log.FindEvent("racer_jump_end");
    ASSERT_TRUE(start && end);
    // The expected length is 1 s. The tolerance of 0.06 s allows for start and end falling on
    // frame boundaries; three frames of 1/60 s make 0.05 s.
    EXPECT_NEAR(end->time - start->time, 1.0, 0.06);
}

// Each case breaks one condition for a jump and keeps the others: the stage mode, the open window,
// or the hold before the release.
TEST_F(JumpTest, ReleasesThatDoNotJump) {
    struct Case {
        const char* name;
        PlayModeType mode;
        bool overUi;  // the press starts on a UI element: never holding when it ends
        // Measured as ToRow does, so -20 is 20 units before the row. The wait ends one unit
        // earlier, at -21, and the overUi case does not read this value.
        float releaseAt;
    };
    const Case cases[] = {{"normal stage, in the window", PlayModeType::Normal, false, -7.0f},
                          {"before the window", PlayModeType::Jump_Player, false, -20.0f},
                          {"not holding, in the window", PlayModeType::Jump_Player, true, -7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StraightStage(c.mode);
        AddObstacleRow(kRow);
        AvatarScript* a = Spawn("avatar_old/player");
        AvatarMoveBase& m = *a->MoveControl();
        StartRace();
        Press();
        if (c.overUi) {
            // Coast into the window, then tap on a UI element there.
            ASSERT_TRUE(RunUntil([&] { return ToRow(m) > -16.0f; }, 10.0));
            Release();
            ASSERT_TRUE(RunUntil([&] { return m.m_JumpEnable; }, 3.0));
            PressOverUi(true);
            Press();
            // Exactly one frame: the UI check refuses the hold only on the first frame of a press.
            // A second Step would start the gallop, and the release below would then end a real
            // hold.
            Step();
            ASSERT_FALSE(m.InHoldAccel());
        } else {
            ASSERT_TRUE(RunUntil([&] { return ToRow(m) > c.releaseAt - 1.0f; }, 10.0));
        }
        Release();
        Step(2);
        EXPECT_FALSE(m.InJump());
        EXPECT_EQ(log.FindEvent("racer_jump_start"), nullptr);
        // The query outlives the pass, so it is reset here. The log is cleared below for a similar
        // reason: a racer_jump_start from one case would fail the next.
        PressOverUi(false);
        engine::Destroy(&stage->gameObject());
        engine::Destroy(&a->gameObject());
        racers.clear();
        log.Clear();
        Step();
    }
}

TEST_F(JumpTest, RunningIntoTheBoxStumblesAndClosesTheWindow) {
    AvatarMoveBase& m = LayOut(PlayModeType::Jump_Player);
    ASSERT_TRUE(RunUntil([&] { return m.m_InObstacleTrigger; }, 10.0));
    EXPECT_FALSE(m.m_JumpEnable);
    EXPECT_EQ(log.Events("racer_stumble").size(), 1u);
    EXPECT_TRUE(row->activeSelf()) << "only a jump hides the box";
    // Calls the jump directly, past the input rules, so the refusal has to come from the stumble
    // state itself and not from the closed window or the finger.
    m.PlayJump();
    EXPECT_FALSE(m.InJump()) << "no jump while stumbling";
}

TEST_F(JumpTest, ASecondJumpAndAHitInTheAirEndTheJumpWithoutSuccess) {
    AvatarMoveBase& m = LayOut(PlayModeType::Jump_Player);
    int successes = 0;
    player->OnJumpSuccessAction = [&] { ++successes; };
    ASSERT_TRUE(RunUntil([&] { return ToRow(m) > -12.0f; }, 10.0));
    m.PlayJump();
    // Read after the first jump has begun, so the comparison covers five frames of flight as well
    // as the second call.
    float speed = m._speed_f;
    Step(5);
    m.PlayJump();
    EXPECT_FLOAT_EQ(m._speed_f, speed) << "a second jump changes nothing";
    EXPECT_EQ(log.Events("racer_jump_start").size(), 1u);
    // The hit must come while the racer holds a box it is jumping over; otherwise the check that
    // the hit clears m_JumpBoxCollider_In would prove nothing.
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(player->m_JumpBoxCollider_In); }, 2.0));
    player->PlayObstacleTrigger();
    EXPECT_FALSE(m.InJump());
    EXPECT_FALSE(player->m_JumpBoxCollider_In);
    // Longer than the 1 s a jump lasts, so a success still pending from the interrupted jump would
    // show up in the count.
    Simulate(1.5);
    EXPECT_EQ(successes, 0);
}

TEST_F(JumpTest, AJumpClearsTheShippedObstacleBox) {
    StraightStage(PlayModeType::Jump_Player);
    // Copied by value, because the stage that owns the original is destroyed on the next line. The
    // copy then differs only in its obstacle.
    StageItemConfigData r = *stage->configData();
    engine::Destroy(&stage->gameObject());
    Step();
    r.obstacle = "Obstacle/Obstacle_A_01";
    MakeStage(r, 6);
    // The group snaps onto the track point nearest to where it stands when its first frame comes.
    stage->obstacle->transform().SetPosition(OnTrack("at", kRow)->transform().position());
    Step();
    auto boxes = stage->obstacle->GetComponentsInChildren<ObstacleBox>();
    ASSERT_FALSE(boxes.empty());
    for (bool jump : {true, false}) {  // the clean jump first: a hit box flies off
        SCOPED_TRACE(jump);
        // A box jumped over is hidden as the racer leaves its volume; stand the row up again.
        for (ObstacleBox* box : stage->obstacle->GetComponentsInChildren<ObstacleBox>(true))
            box->transform().parent()->gameObject().SetActive(true);
        AvatarScript* a = Spawn("avatar_old/player");
        AvatarMoveBase& m = *a->MoveControl();
        StartRace();
        Press();
        if (jump) {
            ASSERT_TRUE(RunUntil([&] { return m.m_JumpEnable; }, 10.0));
            Step(4);
            Release();
            Step();
            ASSERT_TRUE(m.InJump());
            ASSERT_TRUE(RunUntil([&] { return !m.InJump(); }, 2.0));
            // Holds again after landing, so the racer gallops on past the row to the 120 mark.
            Press();
        }
        // Either outcome ends the wait. A clean jump gets past 120 without a stumble, while the
        // pass without a jump stops at the first hit.
        ASSERT_TRUE(RunUntil([&] { return m.m_MoveDistance > 120.0f || m.m_InObstacleTrigger; }, 10.0));
        EXPECT_EQ(m.m_InObstacleTrigger, !jump);
        if (jump) {
            bool hidden = false;
            for (ObstacleBox* box : stage->obstacle->GetComponentsInChildren<ObstacleBox>(true))
                hidden |= !box->transform().parent()->gameObject().activeSelf();
            EXPECT_TRUE(hidden) << "the cleared box is hidden behind the racer";
        }
        engine::Destroy(&a->gameObject());
        racers.clear();
        Step();
    }
}

}  // namespace

// The movement reads only the record its driver writes: the finger counts only when it is the driver, and
// any driver's record moves the racer the same way.
namespace {

// Returns the same record on every call, whichever racer asks, until the test changes next. The
// counter shows how often the racer asks.
class ScriptedDriver : public IRacerDriver {
public:
    RacerControl next;
    int calls = 0;
    RacerControl Drive(const AvatarScript&) override {
        ++calls;
        return next;
    }
};

TEST_F(InputTest, TheRacerGallopsOnlyOnItsDriversRecord) {
    enum class Driver { None, Finger, Script };
    struct Case {
        const char* name;
        Driver driver;
        bool fingerDown;
        bool scriptedPress;
        bool gallops;
    };
    const Case cases[] = {{"no driver, finger down", Driver::None, true, false, false},
                          {"finger drives, finger down", Driver::Finger, true, false, true},
                          {"scripted press, finger up", Driver::Script, false, true, true},
                          {"scripted driver idle, finger down", Driver::Script, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StraightStage();
        AvatarScript* a = Spawn("avatar_old/player");
        ScriptedDriver script;
        script.next.pressed = c.scriptedPress;
        // Indexed by the Driver enum, so the order here must match None, Finger, Script.
        IRacerDriver* drivers[] = {nullptr, mouse, &script};
        a->SetDriver(drivers[static_cast<int>(c.driver)]);
        StartRace();
        if (c.fingerDown) Press();
        Step(3);
        EXPECT_EQ(a->MoveControl()->InHoldAccel(), c.gallops);
        EXPECT_EQ(a->Control().pressed, c.gallops) << "the record read this frame";
        if (c.driver == Driver::Script) {
            EXPECT_EQ(script.calls, 3) << "asked once per frame";
        }
        if (c.fingerDown) Release();
        // The script is a local of this pass, so the racer lets go of it before it goes out of
        // scope.
        a->SetDriver(nullptr);
        engine::Destroy(&stage->gameObject());
        engine::Destroy(&a->gameObject());
        racers.clear();
        Step(2);
    }
}

}  // namespace

namespace {

using namespace racertest;

class GuidedJumpCallsTest : public RaceFixture {};

// The guided jump through the racer's eyes: the marker asks for a release, the release jumps although no
// window is open, the landing asks for a new hold, and the next fresh press ends the guide for good.
TEST_F(GuidedJumpCallsTest, TheGuidedJumpAsksForAReleaseThenAHold) {
    // Records the guide calls in order. The final comparison is exact, so an extra, missing or
    // swapped call fails the test.
    RecordingGuides guides;
    StraightStage(PlayModeType::Jump_Player);
    AddJumpGuideMarker(51.0f);
    AvatarScript* player = Spawn("avatar_old/player");
    player->SetJumpGuideEnable(true);
    AvatarMoveBase& m = *player->MoveControl();
    StartRace();
    Press();
    ASSERT_TRUE(RunUntil([&] { return guides.InGuideJumpUp(); }, 10.0));
    // With the window closed, a release would normally do nothing, so the jump below can only come
    // from the guide.
    EXPECT_FALSE(m.m_JumpEnable) << "no jump window on this track";
    Release();
    Step();
    ASSERT_TRUE(m.InJump()) << "the guide's flag permits the jump";
    ASSERT_TRUE(RunUntil([&] { return guides.InGuideJumpAccel(); }, 3.0));
    Press();
    Step();
    EXPECT_FALSE(player->GuideEnable_Jump()) << "the jump guide runs once";
    EXPECT_TRUE(m.InHoldAccel());
    // Each prompt is stopped before the next one starts: the release ends the first and the new
    // press ends the second.
    const std::vector<std::string> expected = {"PlayJumpUp", "StopJumpUp", "PlayJumpAccel", "StopJumpAccel"};
    EXPECT_EQ(guides.calls, expected);
}

}  // namespace
