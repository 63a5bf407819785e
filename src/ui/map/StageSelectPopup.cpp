/*
 * Runs the stage map and its debug twin from opening to the report of a choice. Load instantiates
 * the map and hands it the host before its first frame; Start then gives the recycling list its
 * size and places it. The list runs from the page beyond the frontier at cell 0 down to page 0,
 * and cells taken back are parked by stage type for reuse. A chosen stage, the home button and the
 * back key end in ClosePage, which reports once to OnSelectAction. The debug popup builds its rows
 * during Load instead.
 */
#include "ui/map/StageSelectPopup.h"

#include <algorithm>
#include <string>

#include "ads/BackgroundController.h"
#include "data/StageMapData.h"
#include "data/UserProfileData.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/TextFormat.h"
#include "ui/RaceScreensHost.h"

StageSelectPopup* StageSelectPopup::Load(engine::Transform* parent, RaceScreensHost& host) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    StageSelectPopup* popup = go ? go->GetComponent<StageSelectPopup>() : nullptr;
    if (!popup) return nullptr;
    // The popup keeps the host's address and asks it for the stage and the profile later, so the
    // host must outlive it.
    popup->m_Host = &host;
    popup->m_MapData = host.MapData();
    engine::Ref<StageSelectPopup> self(popup);
    if (popup->m_HomeButton) popup->m_HomeButton->onClick.AddListener([self] {
        if (self) self->ClosePage();
    });
    return popup;
}

void StageSelectPopup::Start() {
    UIPopupBase::Start();
    engine::RecyclingList* list = m_List.get();
    // The popup stays open without pages in this case; the home button and the back key still
    // close it.
    if (!list || !m_Host || !m_MapData) {
        engine::Log::Error("StageSelectPopup has no list or no stage map to show");
        return;
    }
    m_PageList.clear();
    list->SetSource(this, this);
    // Pages 0 to maxPageIndex and one more, the covered page beyond the frontier. With a
    // maxPageIndex of 3 there are 5 cells.
    list->totalCount = m_MapData->maxPageIndex + 2;
    // Comes last, since it refills the list from the source and the count set above.
    SetPageScreen();
}

// The list counts from the top, the map from the bottom. With a maxPageIndex of 3, cell 0 is page
// 4 and cell 4 is page 0; the same sum turns a page back into its cell.
int32_t StageSelectPopup::PageIndexOfCell(int cell) const { return m_MapData->maxPageIndex + 1 - cell; }
int StageSelectPopup::CellOfPage(int32_t pageIndex) const { return m_MapData->maxPageIndex + 1 - pageIndex; }

// ---- The list's cells ----------------------------------------------------------------------------------

engine::GameObject* StageSelectPopup::ProvideCell(int index) {
    const int32_t page = PageIndexOfCell(index);
    const int32_t templates = static_cast<int32_t>(m_PageTemplates.size());
    if (templates == 0) return nullptr;
    engine::Transform* parent = m_List && m_List->content ? &m_List->content->transform() : &transform();
    // Pages with a template of their own are instantiated from it; the pool serves the repeats.
    if (page < templates) return engine::Resources::Instantiate(m_PageTemplates[page], parent);
    // Repeats cycle through the templates of pages 1 to T − 1, as the pages do.
    const int32_t repeat = templates > 1 ? (page - 1) % (templates - 1) + 1 : 0;
    // With six templates, pages 6 to 10 take templates 1 to 5 and page 11 takes 1 again; a single
    // template gives 0 and avoids a modulo by zero. The pool is searched by the page's type rather
    // than by this index.
    const StageType type = m_MapData->GetPageData(page).stageType;
    auto pool = poolDict.find(type);
    // Entries whose object has been destroyed are dropped on the way until a living page turns up.
    while (pool != poolDict.end() && !pool->second.empty()) {
        engine::Ref<engine::GameObject> parked = pool->second.back();
        pool->second.pop_back();
        if (!parked) continue;
        parked->transform().SetParent(parent, false);
        parked->SetActive(true);
        return parked.get();
    }
    return engine::Resources::Instantiate(m_PageTemplates[repeat], parent);
}

void StageSelectPopup::FillCell(engine::GameObject* cell, int index) {
    StageSelectGroup* group = cell ? cell->GetComponent<StageSelectGroup>() : nullptr;
    if (!group || !m_Host) return;
    cell->SetActive(true);
    engine::Ref<StageSelectPopup> self(this);
    // Load sees the reveal flag as it stands at this moment, so PlayShowNewPage has to raise it
    // before it refills the list.
    group->Load(m_MapData->GetPageData(PageIndexOfCell(index)), m_InShowNewPage,
                [self](StageSelectItemButton* button) {
                    if (self) self->Select(button);
                },
                m_Host->Profile(), m_MapData->maxPageIndex);
    m_PageList.emplace_back(group);
    if (NeedButtonGuide) AddStageGuide(group);
}

// Parks the page under the type its template carries and removes it from m_PageList, so GetPage
// and GetStageButton no longer find it. References to destroyed pages go at the same time.
void StageSelectPopup::TakeBackCell(engine::GameObject* cell) {
    if (!cell) return;
    cell->SetActive(false);
    if (m_ParkingRoot) cell->transform().SetParent(&m_ParkingRoot->transform(), false);
    StageSelectGroup* group = cell->GetComponent<StageSelectGroup>();
    if (group) poolDict[group->stageType].emplace_back(cell);
    std::erase_if(m_PageList, [group](const engine::Ref<StageSelectGroup>& g) { return !g || g.get() == group; });
}

int StageSelectPopup::parkedCount() const {
    int n = 0;
    for (const auto& [type, stack] : poolDict) n += static_cast<int>(stack.size());
    return n;
}

// Searches the filled cells; a page that has been taken back gives null.
StageSelectGroup* StageSelectPopup::GetPage(int32_t pageIndex) const {
    for (const auto& group : m_PageList)
        if (group && group->pageData.index == pageIndex) return group.get();
    return nullptr;
}

StageSelectItemButton* StageSelectPopup::GetStageButton(int32_t stageIndex) const {
    for (const auto& group : m_PageList) {
        if (!group || !group->gameObject().activeSelf()) continue;
        for (const auto& button : group->itemButtons)
            if (button && button->stageIndex == stageIndex && button->gameObject().activeSelf()) return button.get();
    }
    return nullptr;
}

void StageSelectPopup::AddStageGuide(StageSelectGroup* group) {
    // One hand at a time, since a refill would otherwise add another on the same stage.
    if (m_GuideHand || !group) return;
    for (const auto& button : group->itemButtons) {
        if (!button || button->stageIndex != kGuideStage || !button->gameObject().activeSelf()) continue;
        m_GuideHand = engine::Resources::Instantiate(kGuideHandPath, &button->transform());
        return;
    }
}

// ---- Placing the map -----------------------------------------------------------------------------------

void StageSelectPopup::SetPageScreen() {
    engine::RecyclingList* list = m_List.get();
    // Lift the list clear of the banner, in the popup's own units.
    if (engine::RectTransform* area = m_ListArea.get()) {
        const float banner = engine::Application::isEditor()
                                 ? kEditorBannerHeight
                                 : static_cast<float>(BackgroundController::backgroundLastHeight());
        // The banner's pixels become popup units: 180 px on a 2400 px screen and a popup 1920
        // units high give 144. The floor of 1 prevents a division by zero.
        const float screen = static_cast<float>(std::max(1, engine::Screen::height()));
        engine::RectTransform* self = gameObject().GetComponent<engine::RectTransform>();
        const float height = self ? self->size().y : 0.0f;
        const engine::Vector2 offset = area->offsetMin();
        area->SetOffsetMin({offset.x, banner / screen * height});
    }
    // A page waiting to be revealed takes over the placement; the routine fills and scrolls the
    // list itself, so the centring below is skipped.
    if (m_MapData->forcePageData) {
        StartCoroutine(PlayShowNewPage());
        return;
    }
    const int32_t stage = m_Host->StageIndex();
    const int32_t page = m_MapData->GetPageIndex(stage);
    // Must come before GetStageButton, which looks through filled cells. The clamp keeps the start
    // cell inside the list if the stage's page lies beyond it.
    list->RefillCells(std::clamp(CellOfPage(page), 0, list->totalCount - 1));
    StageSelectItemButton* button = GetStageButton(stage);
    if (!button) {
        list->SetVerticalNormalizedPosition(0.0f);
        return;
    }
    // The current stage's button stands on the viewport's middle line, as far as the ends of the list allow.
    engine::RectTransform* view = list->viewRect();
    engine::RectTransform* content = list->content.get();
    if (view && content) {
        // The mean of two opposite corners is the button's centre; taken into the viewport's space
        // it can be compared with ViewBounds.
        const auto corners = button->gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners();
        const engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
        const float buttonY = view->transform().InverseTransformPoint(centre).y;
        const engine::Rect bounds = list->ViewBounds();
        const float middle = bounds.y + bounds.height * 0.5f;
        const engine::Vector2 at = content->anchoredPosition();
        // A button 200 units below the middle moves the content up by 200.
        content->SetAnchoredPosition({at.x, at.y + (middle - buttonY)});
        // The normalised position has to be read from bounds that include this move; clamping it
        // then stops the list at its ends.
        list->UpdateBounds();
        list->SetVerticalNormalizedPosition(std::clamp(list->verticalNormalizedPosition(), 0.0f, 1.0f));
    }
    if (m_MapData->forceStageItemData) {
        StageMapSaveData& cursor = m_MapData->SaveData();
        // Saved, and the request cleared, before the animation starts, so the unlock isn't played
        // again if the player leaves halfway.
        cursor.stageIndex = stage;
        cursor.Save();
        m_MapData->forceStageItemData = nullptr;
        // Locks the button until the next frame, so the unlock starts from the locked look.
        button->SetDisable();
        engine::Ref<StageSelectItemButton> target(button);
        // The lambda object is gone after this statement, while the routine runs on. Passing the
        // reference as a parameter puts it in the routine's own frame; a capture would dangle.
        StartCoroutine([](engine::Ref<StageSelectItemButton> b) -> engine::Routine {
            co_await engine::NextFrame();
            if (b) b->PlayAvailable();
        }(target));
    }
}

// Saves the cursor and clears the pending page before the first wait, so a reveal cut short is not
// repeated. The page's index is copied to `revealed` beforehand, because reset() drops it.
engine::Routine StageSelectPopup::PlayShowNewPage() {
    StageMapSaveData& cursor = m_MapData->SaveData();
    cursor.preIndex = cursor.showIndex;
    cursor.showIndex = m_MapData->forcePageData->index;
    cursor.Save();
    const int32_t revealed = m_MapData->forcePageData->index;
    m_MapData->forcePageData.reset();
    const int32_t page = m_MapData->GetPageIndex(m_Host->StageIndex());
    engine::RecyclingList* list = m_List.get();
    const int last = list->totalCount - 1;
    const int cell = std::clamp(CellOfPage(page), 0, last);
    m_InShowNewPage = true;
    // The list starts on the page below and scrolls up to the new one.
    if (page == 1) list->RefillCells(std::min(cell + 1, last), true, kFirstPageRevealOffset);
    else list->RefillCells(std::min(cell + 1, last));
    // With a maxPageIndex of 3 and the stage on page 3, the list fills from cell 2 and scrolls up
    // to cell 1.
    list->ScrollToCell(cell, kRevealScrollSeconds);
    // Waits by the clock, not for the list to arrive, so this time and kRevealScrollSeconds have
    // to be changed together.
    co_await engine::WaitForSeconds(kRevealWaitSeconds);
    if (StageSelectGroup* group = GetPage(revealed)) {
        engine::Ref<StageSelectGroup> shown(group);
        group->StartCoroutine(group->PlayShow());
        // Ends as well if the page is destroyed during its show, so the flag below is still
        // lowered.
        co_await engine::WaitUntil([shown] { return !shown || !shown->inShow(); });
    }
    m_InShowNewPage = false;
}

// ---- Choosing and closing ------------------------------------------------------------------------------

void StageSelectPopup::Select(StageSelectItemButton* button) {
    if (inClose() || !button) return;
    // Stored first, because ClosePage reports it.
    m_SelectButton = button;
    ClosePage();
}

// The home button, the back key and a chosen stage meet here. The choice is reported as closing
// starts, not after the fade, and the button is null when no stage was chosen.
void StageSelectPopup::ClosePage() {
    if (inClose()) return;
    UIPopupBase::ClosePage();
    if (m_SelectCalled) return;
    m_SelectCalled = true;
    if (OnSelectAction) OnSelectAction(m_SelectButton.get());
}

// ---- The debug stage list ------------------------------------------------------------------------------

StageSelectPopup_Test* StageSelectPopup_Test::Load(engine::Transform* parent, const StageConfigFile* catalogue) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    StageSelectPopup_Test* popup = go ? go->GetComponent<StageSelectPopup_Test>() : nullptr;
    if (!popup) return nullptr;
    if (!catalogue) {
        auto text = engine::Resources::LoadText(StageConfigFile::kResourcePath);
        if (!text || !engine::FromJson(*text, popup->m_OwnCatalogue))
            engine::Log::Error(std::string("StageSelectPopup_Test cannot read ") + StageConfigFile::kResourcePath);
        // Kept inside the popup, because Fill stores the catalogue's address; a catalogue passed
        // in must likewise outlive the popup.
        catalogue = &popup->m_OwnCatalogue;
    }
    engine::Ref<StageSelectPopup_Test> self(popup);
    if (popup->m_HomeButton) popup->m_HomeButton->onClick.AddListener([self] {
        if (self) self->ClosePage();
    });
    popup->Fill(*catalogue);
    return popup;
}

void StageSelectPopup_Test::Fill(const StageConfigFile& catalogue) {
    m_Catalogue = &catalogue;
    const int count = catalogue.Count();
    // Rounds up: 23 stages at five a row need (23 + 4) / 5 = 5 rows.
    const int groups = (count + kButtonsPerGroup - 1) / kButtonsPerGroup;
    float rowHeight = 0.0f;
    engine::Ref<StageSelectPopup_Test> self(this);
    for (int g = 0; g < groups; ++g) {
        engine::GameObject* row = m_Content ? engine::Resources::Instantiate(m_GroupTemplate, &m_Content->transform()) : nullptr;
        StageSelectTestGroup* group = row ? row->GetComponent<StageSelectTestGroup>() : nullptr;
        if (!group) break;
        m_Groups.emplace_back(row);
        engine::RectTransform* rect = row->GetComponent<engine::RectTransform>();
        rowHeight = rect->sizeDelta().y;
        rect->SetAnchoredPosition({0.0f, -rowHeight * static_cast<float>(g)});
        for (int k = 0; k < kButtonsPerGroup; ++k) {
            // Stage numbers start at 1: with five a row, g = 2 and k = 2 give 2 * 5 + 2 + 1 = 13.
            const int32_t index = g * kButtonsPerGroup + k + 1;
            engine::Button* button = group->buttons[k].get();
            if (!button) continue;
            const bool present = index <= count;
            button->gameObject().SetActive(present);
            if (!present) continue;
            // Added in stage order, which GetStageButton relies on when it takes stage n from
            // place n - 1.
            m_Buttons.emplace_back(button);
            if (group->numbers[k]) group->numbers[k]->text = engine::Format("{0}", index);
            if (group->names[k]) group->names[k]->text = catalogue.GetStageItemData(index)->name;
            button->onClick.AddListener([self, index] {
                if (!self || self->inClose()) return;
                self->m_SelectIndex = index;
                self->ClosePage();
            });
        }
    }
    // Five rows of 200 units make the content 1000 high; an empty catalogue sets it to 0.
    if (m_Content) m_Content->SetSizeDelta({m_Content->sizeDelta().x, rowHeight * static_cast<float>(groups)});
}

engine::Button* StageSelectPopup_Test::GetStageButton(int32_t stageIndex) const {
    if (stageIndex < 1 || stageIndex > static_cast<int32_t>(m_Buttons.size())) return nullptr;
    return m_Buttons[stageIndex - 1].get();
}

void StageSelectPopup_Test::ClosePage() {
    if (inClose()) return;
    UIPopupBase::ClosePage();
    if (m_SelectCalled) return;
    m_SelectCalled = true;
    // A number without a record is reported as 0 and null, the same as closing without a choice.
    const StageItemConfigData* record =
        m_SelectIndex > 0 && m_Catalogue ? m_Catalogue->GetStageItemData(m_SelectIndex) : nullptr;
    if (OnSelectAction) OnSelectAction(record ? m_SelectIndex : 0, record);
}
