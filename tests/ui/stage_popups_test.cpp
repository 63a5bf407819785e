// The stage popups: an unlock popup running its progress and closing by itself or waiting for OK, and the
// stage list with its played, current and locked stages, its pick and its close without a pick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "data/PlayerPlayedHistory.h"
#include "ui/map/StageSelectPopup.h"
#include "ui/map/StageUnlockPopup.h"

namespace {

using screentest::ScreensFixture;

class UnlockPopupTest : public ScreensFixture {
protected:
    StageUnlockPopup* Open(int start, int end, int wonStage) {
        group.id = "test_group";
        group.title = "解锁新赛道";
        group.name = "森林赛道";
        group.iconPath = "UI/Icons/none";
        group.startLevel = start;
        group.endLevel = end;
        const float n = static_cast<float>(end - start + 1);
        StageUnlockPopupData data{&group, static_cast<float>(wonStage - start) / n,
                                  static_cast<float>(wonStage - start + 1) / n, wonStage == end};
        StageUnlockPopup* popup = StageUnlockPopup::Create(canvas, data);
        EXPECT_TRUE(popup);
        popup->OnCloseAction = [this] { ++closes; };
        Step();
        return popup;
    }
    StageUnlockConfigData group;
    int closes = 0;
};

TEST_F(UnlockPopupTest, AGroupNotYetCompleteRunsItsProgressAndClosesByItself) {
    StageUnlockPopup* popup = Open(10, 13, 11);
    engine::Ref<StageUnlockPopup> alive(popup);
    EXPECT_EQ(popup->m_Title->text, "解锁新赛道");
    EXPECT_EQ(popup->m_Name->text, "森林赛道");
    EXPECT_EQ(popup->m_ProgressText->text, "25%");
    EXPECT_FLOAT_EQ(popup->m_ProgressMask->fillAmount, 0.75f);
    Simulate(0.9);
    EXPECT_EQ(popup->m_ProgressText->text, "25%") << "a second's pause first";
    Simulate(0.5);
    const int midway = std::stoi(popup->m_ProgressText->text);
    EXPECT_GT(midway, 25);
    EXPECT_LT(midway, 50);
    Simulate(0.3);
    EXPECT_EQ(popup->m_ProgressText->text, "50%");
    EXPECT_FLOAT_EQ(popup->m_ProgressMask->fillAmount, 0.5f);
    EXPECT_FALSE(Shows(popup->m_OkButton));
    PressBack();
    EXPECT_EQ(closes, 0) << "the back key is kept but waits for the OK button";
    Simulate(1.0);
    EXPECT_EQ(closes, 1);
    Simulate(0.3);
    EXPECT_FALSE(Alive(alive));
}

struct CompleteCase {
    const char* name;
    int start, end;
    bool byBackKey;
};

class UnlockComplete : public UnlockPopupTest, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(UnlockComplete, ACompletedGroupWaitsForOkAndClosesWithOkOrBack) {
    const CompleteCase& c = GetParam();
    StageUnlockPopup* popup = Open(c.start, c.end, c.end);
    engine::Ref<StageUnlockPopup> alive(popup);
    const bool single = c.start == c.end;
    EXPECT_EQ(Shows(popup->m_ProgressText), !single);
    if (!single) {
        EXPECT_EQ(popup->m_ProgressText->text, "75%");
        Simulate(2.7);
        EXPECT_EQ(popup->m_ProgressText->text, "100%");
    }
    EXPECT_TRUE(Shows(popup->m_OkButton));
    EXPECT_TRUE(Shows(popup->m_Effect));
    EXPECT_TRUE(Shows(popup->m_Light));
    Simulate(5.0);
    EXPECT_EQ(closes, 0) << "waits for the player";
    if (c.byBackKey) PressBack();
    else ASSERT_TRUE(Press(popup->m_OkButton.get()));
    EXPECT_EQ(closes, 1);
    Simulate(0.3);
    EXPECT_FALSE(Alive(alive));
}

const CompleteCase kCompleteCases[] = {{"OkAfterTheProgress", 10, 13, false},
                                       {"BackAfterTheProgress", 10, 13, true},
                                       {"OkOnASingleStage", 8, 8, false},
                                       {"BackOnASingleStage", 8, 8, true}};
INSTANTIATE_TEST_SUITE_P(Cases, UnlockComplete, ::testing::ValuesIn(kCompleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the stage list

class StageListTest : public ScreensFixture {
protected:
    StageSelectPopup* Open(bool allStages) {
        popup = StageSelectPopup::Load(canvas, host, false, allStages);
        alive = popup;
        EXPECT_TRUE(popup);
        popup->OnPickAction = [this](const StageItemConfigData* record, int index) {
            picks.push_back({record, index});
        };
        Step();
        Simulate(0.3);
        return popup;
    }
    struct Pick {
        const StageItemConfigData* record;
        int index;
    };
    StageSelectPopup* popup = nullptr;  // freed once closed
    engine::Ref<StageSelectPopup> alive;
    std::vector<Pick> picks;
};

TEST_F(StageListTest, PlayedStagesShowTheirCupTheFrontierIsOpenAndLaterStagesAreLocked) {
    host.profile.maxLevel = 6;
    host.stage = 6;
    PlayerPlayedHistory::Instance().Save(StageItemHistory{"2", 1, 10.0f, 2});
    PlayerPlayedHistory::Instance().Save(StageItemHistory{"3", 1, 10.0f, 4});
    Open(false);
    EXPECT_EQ(popup->stageCount(), 6 + StageSelectPopup::kLockedAhead);
    struct Expect {
        int stage;
        bool open;
        bool cup;
    };
    for (Expect e : {Expect{1, true, false}, Expect{2, true, true}, Expect{3, true, false}, Expect{6, true, false},
                     Expect{7, false, false}, Expect{13, false, false}}) {
        SCOPED_TRACE(e.stage);
        const StageSelectButton* b = popup->FindButton(e.stage);
        ASSERT_TRUE(b) << "in view";
        EXPECT_EQ(b->button->IsInteractable(), e.open);
        EXPECT_EQ(Shows(b->lock), !e.open);
        EXPECT_EQ(Shows(b->cup), e.cup);
        EXPECT_EQ(b->number->text, std::to_string(e.stage));
    }
    EXPECT_EQ(popup->FindButton(6)->background->sprite.get(), engine::GetSprite("btn_yellow").get()) << "the frontier stands out";
    EXPECT_EQ(popup->FindButton(14), nullptr);
}

TEST_F(StageListTest, APickHandsOnThatStageOnceAndALockedStageCannotBePicked) {
    host.profile.maxLevel = 5;
    Open(false);
    popup->Pick(9);
    EXPECT_TRUE(picks.empty());
    EXPECT_FALSE(popup->inClose());
    ASSERT_TRUE(Press(popup->FindButton(3)->button.get()));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].index, 3);
    EXPECT_EQ(picks[0].record, host.catalogue.GetStageItemData(3));
    popup->ClosePage();
    PressBack();
    Simulate(0.3);
    EXPECT_EQ(picks.size(), 1u);
    EXPECT_FALSE(Alive(alive));
}

TEST_F(StageListTest, ClosingWithoutAPickHandsOnNothing) {
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey);
        picks.clear();
        host.profile.maxLevel = 5;
        Open(false);
        if (byBackKey) PressBack();
        else ASSERT_TRUE(Press(popup->m_ButtonClose.get()));
        Simulate(0.3);
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0].record, nullptr);
        EXPECT_EQ(picks[0].index, 0);
        EXPECT_FALSE(Alive(alive));
    }
}

TEST_F(StageListTest, TheDebugListOpensEveryStageOfTheCatalogueWithItsName) {
    host.profile.maxLevel = 2;
    host.stage = 1;
    Open(true);
    EXPECT_EQ(popup->stageCount(), host.catalogue.Count());
    const StageSelectButton* b = popup->FindButton(4);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->button->IsInteractable());
    EXPECT_EQ(b->caption->text, host.catalogue.GetStageItemData(4)->name);
    ASSERT_TRUE(Press(b->button.get()));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].index, 4);
}

}  // namespace
