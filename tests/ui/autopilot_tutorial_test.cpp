// The autopilot through the touch tutorial and the jump tutorial: the screen's tips hold the race still
// until the gesture they ask for, and the autopilot gives it (a press for a hold tip, a release for a
// release tip), so the race goes on to its end.
#include "platform/prefs/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "racer/RacerAutopilot.h"
#include "racer/RacerTestKit.h"
#include "racer/StartLanes.h"
#include "ui/GameGuideUI.h"

namespace {

using namespace racertest;

class AutopilotTutorialTest : public RaceFixture {
protected:
    // The tips the guide showed, in order, each once.
    std::vector<std::string> Shown(GameGuideUI& guide, AvatarScript& a, double seconds) {
        std::vector<std::string> shown;
        RunUntil([&] {
            const std::string& t = guide.shownText();
            if (!t.empty() && (shown.empty() || shown.back() != t)) shown.push_back(t);
            return a.IsFinish();
        }, seconds);
        return shown;
    }
};

TEST_F(AutopilotTutorialTest, IdealPassesTheTouchTutorialOfStageOne) {
    const StageItemConfigData* record = catalogue.GetStageItemData(1);
    ASSERT_TRUE(record);
    MakeStage(*record, 1);
    GameGuideUI* guide = GameGuideUI::Create(nullptr);
    AvatarScript* a = Spawn("avatar_old/player");
    a->SetMoveGuideEnable(true);
    RacerAutopilot ideal(AutopilotMode::Ideal, nullptr);
    a->SetDriver(&ideal);
    StartRace();
    const std::vector<std::string> shown = Shown(*guide, *a, 60.0);
    ASSERT_TRUE(a->IsFinish()) << "the tips never held the race for good";
    EXPECT_TRUE(a->WinRecord.win);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), 1.0f);
    // Pressing from the first frame, the hold tip never has to come up; the release tip does, at the guide
    // point, and the release ends it.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), GameGuideUI::kTextReleaseToStop);
    ASSERT_FALSE(ideal.releases().empty());
    EXPECT_EQ(ideal.releases().back().kind, RacerAutopilot::Release::Kind::Guide);
}

TEST_F(AutopilotTutorialTest, AFingerThatComesLateAnswersTheHoldTip) {
    MakeStage(*catalogue.GetStageItemData(1), 1);
    GameGuideUI* guide = GameGuideUI::Create(nullptr);
    AvatarScript* a = Spawn("avatar_old/player");
    a->SetMoveGuideEnable(true);
    StartRace();
    Step(3);
    ASSERT_TRUE(guide->m_InAccel) << "nobody holds: the hold tip stops the race";
    RacerAutopilot ideal(AutopilotMode::Ideal, nullptr);
    a->SetDriver(&ideal);
    Step(2);
    EXPECT_FALSE(guide->m_InAccel);
    EXPECT_TRUE(a->MoveControl()->InHoldAccel());
    ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 60.0));
    EXPECT_TRUE(a->WinRecord.win);
}

TEST_F(AutopilotTutorialTest, IdealPassesTheJumpTutorial) {
    const int index = 9;
    const StageItemConfigData* record = catalogue.GetStageItemData(index);
    ASSERT_TRUE(record && !record->obstacle.empty());
    MakeStage(*record, index);
    GameGuideUI* guide = GameGuideUI::Create(nullptr);
    AvatarScript* a = Spawn("avatar_old/player", StartLanes::For(*record, index).player, 3, 3);
    a->SetJumpGuideEnable(true);
    Step();  // the obstacles stand their guide marker up for the tutorial
    RacerAutopilot ideal(AutopilotMode::Ideal, nullptr);
    a->SetDriver(&ideal);
    int cleared = 0;
    a->OnJumpSuccessAction = [&] { ++cleared; };
    StartRace();
    ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 90.0));
    // The autopilot answers each jump tip on the frame it comes up: a release for the guided jump (no jump
    // window lets it go there), a fresh press on landing, which completes the tutorial.
    int guided = 0;
    for (const RacerAutopilot::Release& r : ideal.releases()) guided += r.kind == RacerAutopilot::Release::Kind::Guide;
    EXPECT_EQ(guided, 1);
    EXPECT_FALSE(guide->InGuideJumpUp()) << "the hold-again tip was answered";
    EXPECT_TRUE(guide->InGuideJumpAccel());
    EXPECT_EQ(guide->shownText(), "");
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameGuideUI::kJumpGuideKey), 1) << "the tutorial was completed";
    EXPECT_FALSE(a->GuideEnable_Jump());
    EXPECT_GE(cleared, 1);
    EXPECT_EQ(log.Events("racer_stumble").size(), 0u);
    EXPECT_TRUE(a->WinRecord.win);
}

}  // namespace
