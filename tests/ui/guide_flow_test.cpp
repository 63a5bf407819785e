// The touch tutorial as the player meets it: the racer brings the screen's tips up at its teaching moments,
// the tips hold the race still, and the right gesture lets it go.
#include "platform/physics/Collider.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "racer/RacerTestKit.h"
#include "ui/GameGuideUI.h"

namespace {

using namespace racertest;

// A racer on a real stage triggers the guide, and the test plays the finger with Press and
// Release. Each tip sets the time scale to 0, so the race can go on only after the matching
// gesture; the checks step through that exchange in order. The move tutorial goes from hold to
// release to the finish, the jump tutorial from release to landing to a new hold.
class GuideFlowTest : public RaceFixture {
protected:
    GameGuideUI* MakeGuide() {
        GameGuideUI* guide = GameGuideUI::Create(nullptr);
        Step();
        return guide;
    }
    // Distance along the track of the obstacle row; the guide marker stands 9 before it, at 51.
    static constexpr float kRow = 60.0f;
};

TEST_F(GuideFlowTest, TheMoveGuideStopsTimeUntilThePlayerHoldsAndReleases) {
    GameGuideUI* guide = MakeGuide();
    MakeStage(Record(kStraight, 0.02f, 0.3f), 1);
    AvatarScript* a = Spawn("avatar_old/player");
    a->SetMoveGuideEnable(true);
    AvatarMoveBase& m = *a->MoveControl();
    StartRace();
    Step();
    EXPECT_TRUE(guide->m_InAccel) << "not holding: the hold tip comes up";
    // The hold tip leaves the movement factor at a small 0.02, unlike the release tip further
    // down, which sets it to 0.
    EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(guide->shownText(), GameGuideUI::kTextTapAndHold);
    Press();
    Step(2);
    EXPECT_FALSE(guide->m_InAccel);
    EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), 1.0f);
    EXPECT_EQ(guide->shownText(), GameGuideUI::kTextHoldToMove);
    ASSERT_TRUE(RunUntil([&] { return guide->m_InBreak; }, 15.0)) << "past the guide point while holding";
    EXPECT_GE(m.m_MoveDistance, stage->GuideDistance());
    EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), 0.0f);
    EXPECT_EQ(guide->shownText(), GameGuideUI::kTextReleaseToStop);
    EXPECT_FALSE(guide->m_TipMoveEnable) << "the brake line turned the move reminder off";
    Release();
    // The first frame after the release starts the braking; the tip is checked as gone, and time
    // as running, only after the second.
    Step();
    EXPECT_TRUE(m.InBreaking());
    Step();
    EXPECT_FALSE(guide->m_InBreak);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 5.0));
    EXPECT_TRUE(a->WinRecord.win) << "the tutorial's brake line lies right before its finish area";
}


TEST_F(GuideFlowTest, TheGuidedFirstJump) {
    GameGuideUI* guide = MakeGuide();
    StraightStage(PlayModeType::Jump_Player);
    AddObstacleRow(kRow);
    // The marker has to lie before the row, because the tip must stop the racer while there is
    // still room to jump.
    AddJumpGuideMarker(kRow - 9.0f);
    AvatarScript* player = Spawn("avatar_old/player");
    player->SetJumpGuideEnable(true);
    AvatarMoveBase& m = *player->MoveControl();
    StartRace();
    Press();
    ASSERT_TRUE(RunUntil([&] { return guide->InGuideJumpUp(); }, 10.0));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(guide->shownText(), GameGuideUI::kTextReleaseToJump);
    // The distance at the moment of the stop, compared again after 30 frames with the finger still
    // down.
    float frozen = m.m_MoveDistance;
    Step(30);
    EXPECT_FLOAT_EQ(m.m_MoveDistance, frozen) << "time stands still until the release";
    Release();
    Step();
    EXPECT_TRUE(m.InJump()) << "the guide's flag permits the jump";
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    ASSERT_TRUE(RunUntil([&] { return guide->InGuideJumpAccel(); }, 3.0));
    EXPECT_FALSE(m.InJump());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f) << "time stops again for the new hold";
    EXPECT_EQ(guide->shownText(), GameGuideUI::kTextHoldAgain);
    // The finger has been up since the jump, so this is a fresh press; it ends the tip, turns the
    // racer's jump guide off and stores the key.
    Press();
    Step();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(player->GuideEnable_Jump()) << "the jump guide runs once";
    EXPECT_FALSE(guide->InGuideJumpUp());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameGuideUI::kJumpGuideKey), 1);
    EXPECT_TRUE(m.InHoldAccel());
}


}  // namespace
