// The touch tutorial's time and flags: which tip stops time, what the racers' movement factor becomes,
// which calls are ignored while a tip is (or is not) up, and the stored "JumpGuide" key.
#include <functional>

#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "testkit/EngineFixture.h"
#include "ui/GameGuideUI.h"

namespace {

// The guide's calls are made directly, with no racer, and the tests read back what they change:
// the global time scale, the guide's static movement factor, the shown text, its flags and the
// stored key. Most of these tests use a bare guide without a panel, where the tip text can still
// be read; one wires a panel by hand, and the last group lets Create build it. A Play call brings
// up a tip and stops time, and the matching Stop call lets time run again.
class GuideTest : public testkit::EngineFixture {
protected:
    GuideTest() {
        auto* go = engine::GameObject::Create("Guide");
        guide = go->AddComponent<GameGuideUI>();
        Step();
    }
    GameGuideUI* guide = nullptr;
};

// One call and the state expected straight after it. The rows share a single guide, so each starts
// from what the row before left behind, and their order is part of the test.
struct GuideStep {
    const char* name;
    std::function<void(GameGuideUI&)> call;
    float timeScale;
    float deltaTime;
    const char* shown;  // tip text afterwards, "" when hidden
};

TEST_F(GuideTest, EachTipStopsTimeAndTheRightGestureLetsItGo) {
    // Wraps a member function pointer as a callable taking the guide, so that a table row can
    // simply name the method to run.
    auto play = [](void (GameGuideUI::*op)()) { return [op](GameGuideUI& g) { (g.*op)(); }; };
    const GuideStep steps[] = {
        {"hold tip", play(&GameGuideUI::PlayAccel), 0.0f, 0.02f, GameGuideUI::kTextTapAndHold},
        {"hold tip again: ignored", play(&GameGuideUI::PlayAccel), 0.0f, 0.02f, GameGuideUI::kTextTapAndHold},
        {"held", play(&GameGuideUI::StopAccel), 1.0f, 1.0f, GameGuideUI::kTextHoldToMove},
        {"held again: ignored", play(&GameGuideUI::StopAccel), 1.0f, 1.0f, GameGuideUI::kTextHoldToMove},
        {"release tip", play(&GameGuideUI::PlayBreak), 0.0f, 0.0f, GameGuideUI::kTextReleaseToStop},
        {"released", play(&GameGuideUI::StopBreak), 1.0f, 1.0f, ""},
        {"released again: ignored", play(&GameGuideUI::StopBreak), 1.0f, 1.0f, ""},
        {"hold-again before a jump tip: ignored", play(&GameGuideUI::PlayJumpAccel), 1.0f, 1.0f, ""},
        {"jump tip", play(&GameGuideUI::PlayJumpUp), 0.0f, 1.0f, GameGuideUI::kTextReleaseToJump},
        {"jumped", play(&GameGuideUI::StopJumpUp), 1.0f, 1.0f, ""},
        {"landed: hold again", play(&GameGuideUI::PlayJumpAccel), 0.0f, 1.0f, GameGuideUI::kTextHoldAgain},
        {"held again", play(&GameGuideUI::StopJumpAccel), 1.0f, 1.0f, ""},
    };
    // The rows marked as ignored expect the same values as the row before them, which shows that a
    // repeated or early call changes nothing.
    for (const GuideStep& s : steps) {
        SCOPED_TRACE(s.name);
        s.call(*guide);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), s.timeScale);
        EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), s.deltaTime);
        EXPECT_EQ(guide->shownText(), s.shown);
    }
    // The jump flag outlives StopJumpUp, as the last lines of this test show, so it is the
    // hold-again steps that cleared it here.
    EXPECT_FALSE(guide->InGuideJumpUp());
    EXPECT_TRUE(guide->InGuideJumpAccel()) << "stays set";
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameGuideUI::kJumpGuideKey), 1);
    guide->PlayJumpUp();
    guide->StopJumpUp();
    EXPECT_TRUE(guide->InGuideJumpUp()) << "stopping the jump tip keeps its flag";
}

TEST_F(GuideTest, PastTheBrakeLineTheHoldTipEndsWithoutTheReminder) {
    guide->PlayAccel();
    // Hides the hold tip at once and also cancels the hold-to-move reminder that StopAccel would
    // otherwise bring up, as it does in the table above. StopAccel is still needed to start time
    // again.
    guide->SetTipMoveDisable();
    EXPECT_EQ(guide->shownText(), "");
    guide->StopAccel();
    EXPECT_EQ(guide->shownText(), "");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(GuideTest, TheTipPanelFitsItsTextAndPulsesOnRealTime) {
    auto* root = engine::GameObject::Create("Tip");
    root->AddComponent<engine::RectTransform>();
    auto* backdrop = engine::GameObject::Create("Backdrop", &root->transform());
    // The starting heights of 100 and 40 are only placeholders: the checks below expect the text
    // to take its preferred height and the backdrop that height plus the padding.
    backdrop->AddComponent<engine::RectTransform>()->SetSize({600, 100});
    auto* image = backdrop->AddComponent<engine::Image>();
    auto* label = engine::GameObject::Create("Text", &root->transform());
    label->AddComponent<engine::RectTransform>()->SetSize({500, 40});
    auto* text = label->AddComponent<engine::Text>();
    guide->m_TipRoot = root;
    guide->m_TipImage = image;
    guide->m_TipText = text;
    // The panel starts inactive, so the check after PlayBreak proves that the guide itself turned
    // it on.
    root->SetActive(false);
    guide->PlayBreak();
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(text->text, GameGuideUI::kTextReleaseToStop);
    float h = text->rectTransform()->size().y;
    EXPECT_NEAR(h, text->preferredHeight(), 1e-3f);
    EXPECT_NEAR(image->rectTransform()->size().y, h + GameGuideUI::kBackdropPadding, 1e-3f);
    // PlayBreak has set the time scale to 0, so a pulse running on game time would still be at
    // scale 1 after this half second.
    Simulate(0.5);
    EXPECT_GT(label->transform().localScale().x, 1.01f) << "pulses while game time is frozen";
    guide->StopBreak();
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(GuideTest, AGuideLeftWithMovementStoppedDoesNotFreezeTheNextRace) {
    guide->PlayBreak();
    // The movement factor is static and so outlives the guide object. Left at 0, it would hold
    // every racer of the next race still, which is why removing the guide must put it back to 1.
    EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), 0.0f);
    engine::Destroy(&guide->gameObject());
    // Destroy only requests the removal; the frame carries it out, and with it the clean-up
    // checked below.
    Step();
    EXPECT_EQ(RaceGuides::Current(), nullptr);
    EXPECT_FLOAT_EQ(GameGuideUI::deltaTime(), 1.0f);
}

}  // namespace

namespace {

// The guide as the race scene builds it: its own panel, registered for the racers, hidden until a tip.
class BuiltGuideTest : public testkit::EngineFixture {};

// Follows a built guide through its whole life: registered as soon as Create returns, hidden
// through its first frame, shown by a tip, hidden again, and unregistered once destroyed.
TEST_F(BuiltGuideTest, CreateBuildsAHiddenPanelInTheUpperThirdAndRegistersIt) {
    GameGuideUI* guide = GameGuideUI::Create(nullptr);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(RaceGuides::Current(), static_cast<IRaceGuides*>(guide)) << "the racers see it before its first frame";
    ASSERT_TRUE(guide->m_TipRoot && guide->m_TipImage && guide->m_TipText);
    EXPECT_FALSE(guide->m_TipRoot->activeSelf()) << "no tip yet";
    Step();
    EXPECT_FALSE(guide->m_TipRoot->activeSelf());
    guide->PlayAccel();
    EXPECT_TRUE(guide->m_TipRoot->activeInHierarchy());
    EXPECT_EQ(guide->m_TipText->text, GameGuideUI::kTextTapAndHold);
    EXPECT_GT(guide->m_TipImage->color.a, 0.3f);
    EXPECT_LT(guide->m_TipImage->color.a, 0.9f) << "the race shows through the backdrop";
    EXPECT_GE(guide->m_TipText->fontSize, 60) << "readable at arm's length";
    const float h = guide->m_TipText->rectTransform()->size().y;
    EXPECT_NEAR(guide->m_TipImage->rectTransform()->size().y, h + GameGuideUI::kBackdropPadding, 1e-3f);
    const float y = GameGuideUI::kPanelCentreY;
    // The upper third of a 1920-high screen begins at 1280, and one unit of slack makes the bound
    // 1279. The next check adds half the backdrop's height to the centre, so the top edge must
    // stay below 1920.
    EXPECT_GT(y, 1920.0f * 2.0f / 3.0f - 1.0f);
    EXPECT_LT(y + (h + GameGuideUI::kBackdropPadding) / 2.0f, 1920.0f) << "the backdrop stays on the screen";
    guide->StopAccel();
    EXPECT_EQ(guide->shownText(), GameGuideUI::kTextHoldToMove);
    // The reminder is up at this point, so here the call takes down a visible panel, not just a
    // future tip.
    guide->SetTipMoveDisable();
    EXPECT_FALSE(guide->m_TipRoot->activeSelf());
    engine::Destroy(&guide->gameObject());
    Step();
    EXPECT_EQ(RaceGuides::Current(), nullptr);
}

}  // namespace
