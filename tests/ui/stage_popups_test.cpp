// The stage popups: an unlock popup running its progress and closing by itself or waiting for OK; the stage
// map with its cells, its played, current and locked stages, its reveal of a new page and of a highlighted
// stage, its choice and its close without a choice; the debug stage list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "data/PlayerPlayedHistory.h"
#include "data/StageMapData.h"
#include "platform/prefs/PlayerPrefs.h"
#include "ui/map/StageSelectPopup.h"
#include "ui/map/StageUnlockPopup.h"

namespace {

using screentest::ScreensFixture;

class UnlockPopupTest : public ScreensFixture {
protected:
    // `wonStage` is the stage just won; the progress runs from the share before it to the share
    // with it.
    StageUnlockPopup* Open(int start, int end, int wonStage) {
        group.id = "test_group";
        group.title = "解锁新赛道";
        group.name = "森林赛道";
        group.iconPath = "UI/Icons/none";
        group.startLevel = start;
        group.endLevel = end;
        // Both ends belong to the group, so 10 to 13 has four stages. Winning 11 runs from (11 -
        // 10) / 4 = 25% to 2 / 4 = 50%, and the group is complete when the won stage is its last.
        const float n = static_cast<float>(end - start + 1);
        StageUnlockPopupData data{&group, static_cast<float>(wonStage - start) / n,
                                  static_cast<float>(wonStage - start + 1) / n, wonStage == end};
        StageUnlockPopup* popup = StageUnlockPopup::Create(canvas, data);
        EXPECT_TRUE(popup);
        popup->OnCloseAction = [this] { ++closes; };
        Step();
        return popup;
    }
    // A member and not a local of Open, because the popup's data holds a pointer to it.
    StageUnlockConfigData group;
    int closes = 0;
};

TEST_F(UnlockPopupTest, AGroupNotYetCompleteRunsItsProgressAndClosesByItself) {
    StageUnlockPopup* popup = Open(10, 13, 11);
    engine::Ref<StageUnlockPopup> alive(popup);
    EXPECT_EQ(popup->m_Title->text, "解锁新赛道");
    EXPECT_EQ(popup->m_Name->text, "森林赛道");
    EXPECT_EQ(popup->m_ProgressText->text, "25%");
    // The mask covers what is still missing, so its fill is one minus the progress: 0.75 at 25%
    // and 0.5 at 50%.
    EXPECT_FLOAT_EQ(popup->m_ProgressMask->fillAmount, 0.75f);
    Simulate(0.9);
    EXPECT_EQ(popup->m_ProgressText->text, "25%") << "a second's pause first";
    // The clock now goes to 1.4 s, where the number is on its way, and then to 1.7 s, where it has
    // arrived.
    Simulate(0.5);
    // stoi stops at the percent sign, so the text can be compared as a number. The exact value
    // depends on the easing, so just the range is checked.
    const int midway = std::stoi(popup->m_ProgressText->text);
    EXPECT_GT(midway, 25);
    EXPECT_LT(midway, 50);
    Simulate(0.3);
    EXPECT_EQ(popup->m_ProgressText->text, "50%");
    EXPECT_FLOAT_EQ(popup->m_ProgressMask->fillAmount, 0.5f);
    EXPECT_FALSE(Shows(popup->m_OkButton));
    PressBack();
    EXPECT_EQ(closes, 0) << "the back key is kept but waits for the OK button";
    // The popup was still open at 1.7 s; by 2.7 s it has closed without any input.
    Simulate(1.0);
    EXPECT_EQ(closes, 1);
    Simulate(0.3);
    EXPECT_FALSE(Alive(alive));
}

struct CompleteCase {
    const char* name;
    int start, end;
    // Chooses the way out: the back key when set, the OK button otherwise.
    bool byBackKey;
};

class UnlockComplete : public UnlockPopupTest, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(UnlockComplete, ACompletedGroupWaitsForOkAndClosesWithOkOrBack) {
    const CompleteCase& c = GetParam();
    StageUnlockPopup* popup = Open(c.start, c.end, c.end);
    engine::Ref<StageUnlockPopup> alive(popup);
    // A group of one stage would run from 0% to 100% in a single win, and the popup shows no
    // progress text for it.
    const bool single = c.start == c.end;
    EXPECT_EQ(Shows(popup->m_ProgressText), !single);
    if (!single) {
        // For 10 to 13 with stage 13 won, three of four stages were done before: 3 / 4 = 75%.
        EXPECT_EQ(popup->m_ProgressText->text, "75%");
        Simulate(2.7);
        EXPECT_EQ(popup->m_ProgressText->text, "100%");
    }
    EXPECT_TRUE(Shows(popup->m_OkButton));
    EXPECT_TRUE(Shows(popup->m_Effect));
    EXPECT_TRUE(Shows(popup->m_Light));
    // Far longer than an incomplete group takes to close itself, so a timer running here by
    // mistake would show.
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

// ---------------------------------------------------------------- the stage map

// The shipped catalogue's pages: 1–6, 7–14, 15–22, 23–30, 31–38, 39–46, then pages 1 to 5 again.
class StageMapTest : public ScreensFixture {
protected:
    // Opens the map as a scene start would leave the model: `maxLevel` reached, the cursor as given.
    StageSelectPopup* Open(int maxLevel, int stage, StageMapSaveData cursor = {}) {
        host.profile.maxLevel = maxLevel;
        host.stage = stage;
        // The cursor is stored and then loaded into the model, so both hold the same state.
        // InitForceShowData comes next, as it decides from that cursor what has to be revealed,
        // and the popup must find the decision made when it loads.
        cursor.Save();
        StageMapData* map = host.MapData();
        map->SaveData() = StageMapSaveData::Load();
        map->InitForceShowData(stage);
        popup = StageSelectPopup::Load(canvas, host);
        alive = popup;
        EXPECT_TRUE(popup);
        popup->OnSelectAction = [this](StageSelectItemButton* b) {
            // A close without a choice hands over null, recorded as 0. Stage numbers start at 1,
            // so the two cannot be confused.
            picks.push_back(b ? b->stageIndex : 0);
        };
        Step();
        return popup;
    }
    StageSelectPopup* popup = nullptr;  // freed once closed
    engine::Ref<StageSelectPopup> alive;
    std::vector<int> picks;
};

TEST_F(StageMapTest, TheListHoldsEveryPageReachedAndOneLockedPageAbove) {
    Open(20, 20, StageMapSaveData{2, 1, 0});  // stage 20 is on page 2, already revealed
    EXPECT_EQ(host.MapData()->maxPageIndex, 2);
    // Pages 0, 1 and 2 have been reached and page 3 is the locked one: four cells.
    EXPECT_EQ(popup->m_List->totalCount, 4);
    // The highest page comes first, so cell 0 is page 3, which starts at stage 23. It is scrolled
    // into view before its cell is asked for.
    popup->m_List->ScrollToCell(0, 0.0f);
    Step();
    ASSERT_TRUE(popup->m_List->CellAt(0));
    StageSelectGroup* top = popup->m_List->CellAt(0)->GetComponent<StageSelectGroup>();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->pageData.index, 3);
    EXPECT_EQ(top->pageData.start, 23);
    EXPECT_TRUE(Shows(top->mask)) << "the page beyond the frontier is covered";
    StageSelectGroup* frontier = popup->GetPage(2);
    ASSERT_TRUE(frontier);
    EXPECT_FALSE(Shows(frontier->mask));
}

TEST_F(StageMapTest, PlayedStagesShowTheirCupAndNumberHeightTheFrontierIsCurrentLaterStagesAreLocked) {
    PlayerPlayedHistory::Instance().Save(StageItemHistory{"8", 1, 10.0f, 2});
    // Fourth place is stored but earns no cup. Stage 10 has no history at all, yet it lies below
    // the frontier and so counts as played.
    PlayerPlayedHistory::Instance().Save(StageItemHistory{"9", 1, 10.0f, 4});
    Open(11, 11, StageMapSaveData{1, 0, 0});
    struct Expect {
        int stage;
        int cup;          // 0: no cup shows
        float numberY;    // of the played number (not read for other stages)
        bool interactable;
    };
    // The number sits at -18 when a cup shows and at 12 when none does. The five stages cover a
    // cup, a place without one, no history, the frontier and a locked stage.
    for (Expect e : {Expect{8, 2, -18.0f, true}, Expect{9, 0, 12.0f, true}, Expect{10, 0, 12.0f, true},
                     Expect{11, 0, 0.0f, true}, Expect{12, 0, 0.0f, false}}) {
        SCOPED_TRACE(e.stage);
        StageSelectItemButton* b = popup->GetStageButton(e.stage);
        ASSERT_TRUE(b) << "in view";
        EXPECT_EQ(b->button->IsInteractable(), e.interactable);
        // Places count from 1 and the array from 0. All three cups are checked, so a wrong cup
        // beside the right one fails too.
        for (int place = 1; place <= 3; ++place) EXPECT_EQ(Shows(b->cups[place - 1]), place == e.cup);
        const bool played = e.stage < 11;
        EXPECT_EQ(Shows(b->playedNumber), played);
        if (played) {
            EXPECT_EQ(b->playedNumber->text, std::to_string(e.stage));
            EXPECT_FLOAT_EQ(b->playedNumberRect->anchoredPosition().y, e.numberY);
        }
        EXPECT_EQ(Shows(b->currentNumber), e.stage == 11);
        EXPECT_EQ(Shows(b->lockedNumber), e.stage > 11);
        EXPECT_EQ(b->isCurrent(), e.stage == 11);
    }
    EXPECT_FLOAT_EQ(popup->GetStageButton(11)->transform().localScale().x, StageSelectItemButton::kCurrentScale);
}

TEST_F(StageMapTest, AChoiceClosesTheMapAndHandsOnThatButtonOnceALockedStageCannotBeChosen) {
    Open(10, 10, StageMapSaveData{1, 0, 0});
    // Press returns false for the locked button, and nothing may reach the callback.
    EXPECT_FALSE(Press(popup->GetStageButton(12)->button.get()));
    EXPECT_TRUE(picks.empty());
    ASSERT_TRUE(Press(popup->GetStageButton(8)->button.get()));
    // The map is already closing, so this call and the back key after it must not report a second,
    // empty choice; the list would then end in 0.
    popup->ClosePage();
    PressBack();
    Simulate(0.3);
    EXPECT_EQ(picks, std::vector<int>{8});
    EXPECT_FALSE(Alive(alive));
}

TEST_F(StageMapTest, ClosingByTheHomeOrBackKeyChoosesNothing) {
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey);
        // The fixture lives through both rounds, so the picks of the first are dropped.
        picks.clear();
        Open(10, 10, StageMapSaveData{1, 0, 0});
        if (byBackKey) PressBack();
        else ASSERT_TRUE(Press(popup->m_HomeButton.get()));
        Simulate(0.3);
        EXPECT_EQ(picks, std::vector<int>{0});
        EXPECT_FALSE(Alive(alive));
    }
}

TEST_F(StageMapTest, ANewPageRevealsItselfOnceAndMovesTheSavedCursor) {
    Open(15, 15, StageMapSaveData{1, 0, 0});  // the first stage of page 2 was just reached
    EXPECT_TRUE(popup->inShowNewPage());
    EXPECT_FALSE(host.MapData()->forcePageData) << "taken by the map";
    // Read straight after opening, before the animation has run, so the cursor is already stored
    // when the reveal begins.
    const StageMapSaveData saved = StageMapSaveData::Load();
    EXPECT_EQ(saved.showIndex, 2);
    EXPECT_EQ(saved.preIndex, 1);
    // The reveal is checked at three times: at 0.6 s the list has scrolled and the mask is still
    // up, at 1.1 s the mask is fading, and at 2.1 s it has gone and the stage can be pressed.
    Simulate(0.6);
    StageSelectGroup* page = popup->GetPage(2);
    ASSERT_TRUE(page) << "scrolled to the new page";
    EXPECT_TRUE(Shows(page->mask));
    StageSelectItemButton* current = popup->GetStageButton(15);
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->button->IsInteractable()) << "locked until the mask has gone";
    Simulate(0.5);
    EXPECT_LT(page->mask->color.a, 1.0f) << "the mask fades";
    Simulate(1.0);
    EXPECT_FALSE(Shows(page->mask));
    EXPECT_FALSE(popup->inShowNewPage());
    EXPECT_TRUE(current->button->IsInteractable()) << "the new stage unlocked";

    // The next opening plays no reveal.
    popup->ClosePage();
    Simulate(0.3);
    // Opened with the cursor the first opening saved and not with a fresh one, so this proves that
    // the saved state is what stops the reveal.
    Open(15, 15, StageMapSaveData::Load());
    EXPECT_FALSE(popup->inShowNewPage());
    EXPECT_FALSE(Shows(popup->GetPage(2)->mask));
}

TEST_F(StageMapTest, AHighlightedStageIsPresentedOnceAndTheCursorSaved) {
    // Stage 8 is a highlighted stage of the shipped catalogue, on the already revealed page 1.
    ASSERT_TRUE(host.catalogue.GetStageItemData(8)->forceShow);
    Open(8, 8, StageMapSaveData{1, 0, 0});
    // The map takes the stage out of the model and stores it in the cursor, which keeps the same
    // stage from being presented again.
    EXPECT_EQ(host.MapData()->forceStageItemData, nullptr);
    EXPECT_EQ(StageMapSaveData::Load().stageIndex, 8);
    StageSelectItemButton* b = popup->GetStageButton(8);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->button->IsInteractable()) << "locked for its unlock";
    Step(2);
    EXPECT_TRUE(b->button->IsInteractable());
    // Asks the model again for the same stage: with 8 in the cursor there is nothing left to show.
    host.MapData()->InitForceShowData(8);
    EXPECT_FALSE(host.MapData()->needForceShowMap());
}

TEST_F(StageMapTest, TheStageGuidePointsAtStageSixOnce) {
    host.profile.maxLevel = 6;
    host.stage = 6;
    StageMapData* map = host.MapData();
    map->InitForceShowData(6);
    popup = StageSelectPopup::Load(canvas, host);
    // The flag is set between loading and the first step. Open steps before it returns, so this
    // test builds the map by hand.
    popup->NeedButtonGuide = true;
    Step();
    ASSERT_TRUE(popup->guideHand());
    StageSelectItemButton* six = popup->GetStageButton(6);
    ASSERT_TRUE(six);
    // The hand is a child of the button, so it moves with it when the list scrolls.
    EXPECT_EQ(popup->guideHand()->transform().parent(), &six->transform());
}

TEST_F(StageMapTest, RepeatedPagesReuseParkedCellsOfTheirFamily) {
    // Stage 90 is on page 11, the second repeat of the farm page (stages 87–94); the list holds pages 0 to 12.
    Open(90, 90, StageMapSaveData{11, 10, 0});
    // Pages 0 to 11 have been reached and page 12 is the locked one: thirteen cells.
    EXPECT_EQ(popup->m_List->totalCount, 13);
    StageSelectGroup* page = popup->GetPage(11);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->stageType, StageType::StageB);
    EXPECT_EQ(page->pageData.start, 87);
    EXPECT_TRUE(popup->GetStageButton(90)->isCurrent());
    // Visiting each cell makes pages leave and enter the view, which is what parks cells and takes
    // them up again.
    for (int cell = 0; cell < popup->m_List->totalCount; ++cell) {
        popup->m_List->ScrollToCell(cell, 0.0f);
        Step();
    }
    EXPECT_GT(popup->parkedCount(), 0) << "cells out of use wait for reuse";
    for (const auto& group : popup->pageList()) {
        ASSERT_TRUE(group);
        // A parked cell given to a page of another family would carry the wrong type, and this
        // comparison would catch it.
        EXPECT_EQ(group->stageType, host.MapData()->GetPageData(group->pageData.index).stageType)
            << "page " << group->pageData.index << " drawn from its own family";
    }
}

// ---------------------------------------------------------------- the debug stage list

TEST_F(ScreensFixture, TheDebugListOffersEveryStageOfTheCatalogueFiveARow) {
    // Declared before the list because its callback fills it by reference.
    std::vector<int> picks;
    StageSelectPopup_Test* list = StageSelectPopup_Test::Load(canvas, &host.catalogue);
    ASSERT_TRUE(list);
    engine::Ref<StageSelectPopup_Test> alive(list);
    list->OnSelectAction = [&](int index, const StageItemConfigData* record) {
        picks.push_back(index);
        // Index 0 means closed without a choice and has no record to compare.
        if (index) {
            EXPECT_EQ(record, host.catalogue.GetStageItemData(index));
        }
    };
    Step();
    const int n = host.catalogue.Count();
    // Integer division rounded up: 45 stages give 49 / 5 = 9 rows and 46 give 50 / 5 = 10, the
    // last one partly filled.
    EXPECT_EQ(list->groupCount(), (n + 4) / 5);
    EXPECT_EQ(list->GetStageButton(n + 1), nullptr);
    // The last stage is pressed because it sits in the row that may be incomplete, where a wrong
    // index would show.
    ASSERT_TRUE(Press(list->GetStageButton(n)));
    Simulate(0.3);
    EXPECT_EQ(picks, std::vector<int>{n});
    EXPECT_FALSE(Alive(alive));
}

}  // namespace
