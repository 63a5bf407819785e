// The stage map: the pages of the stage-map model in a vertical recycling scroll list, page 0 at the bottom
// and one locked page above the furthest page reached, each page drawn from the template of its track family
// and repeats reusing parked cells of their family. It opens on the current stage, lifted clear of the
// banner; a newly reached page reveals itself once and a newly reached highlighted stage plays its unlock
// once (the map cursor moves and is saved at once). Picking a stage or closing hands the choice on once.
//
// The debug stage list lists every stage of the catalogue, five a row, for direct selection.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/StageConfigFile.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "ui/framework/UIPopupBase.h"
#include "ui/map/StageSelectGroup.h"

class RaceScreensHost;
class StageMapData;

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class StageSelectPopup : public UIPopupBase, public engine::IRecyclingListSource {
public:
    static constexpr const char* kResourcePath = "UI/StageSelectPopup";
    static constexpr const char* kGuideHandPath = "UI/guide_hand";
    static constexpr int kGuideStage = 6;               // the stage the map's guide hand points at
    static constexpr float kEditorBannerHeight = 100.0f;  // px, the banner's height inside the editor
    static constexpr float kRevealScrollSeconds = 0.5f;
    static constexpr float kRevealWaitSeconds = 0.65f;
    static constexpr float kFirstPageRevealOffset = -1100.0f;  // canvas units, revealing page 1

    engine::Ref<engine::Button> m_HomeButton;
    engine::Ref<engine::RecyclingList> m_List;
    // The list's area, lifted above the banner.
    engine::Ref<engine::RectTransform> m_ListArea;
    // One page template a real page, in page order (resource paths).
    std::vector<std::string> m_PageTemplates;
    // Where cells that scrolled out of use wait for reuse.
    engine::Ref<engine::GameObject> m_ParkingRoot;

    // Called after the map closes, with the chosen button or none.
    std::function<void(StageSelectItemButton*)> OnSelectAction;
    // Set by the UI controller when the start page's map-button guide was showing: the hand points at stage 6.
    bool NeedButtonGuide = false;

    static StageSelectPopup* Load(engine::Transform* parent, RaceScreensHost& host);
    static void RegisterTemplate(engine::ResourceStore& store);

    // The filled page cell with this page index, or none; the visible button of a stage, or none.
    StageSelectGroup* GetPage(int32_t pageIndex) const;
    StageSelectItemButton* GetStageButton(int32_t stageIndex) const;
    const std::vector<engine::Ref<StageSelectGroup>>& pageList() const { return m_PageList; }
    bool inShowNewPage() const { return m_InShowNewPage; }
    engine::GameObject* guideHand() const { return m_GuideHand.get(); }
    // How many parked cells wait for reuse.
    int parkedCount() const;

    void ClosePage() override;
    void Start() override;

    engine::GameObject* ProvideCell(int index) override;
    void FillCell(engine::GameObject* cell, int index) override;
    void TakeBackCell(engine::GameObject* cell) override;

private:
    int32_t PageIndexOfCell(int cell) const;
    int CellOfPage(int32_t pageIndex) const;
    void SetPageScreen();
    engine::Routine PlayShowNewPage();
    void AddStageGuide(StageSelectGroup* group);
    void Select(StageSelectItemButton* button);

    RaceScreensHost* m_Host = nullptr;
    StageMapData* m_MapData = nullptr;
    engine::Ref<StageSelectItemButton> m_SelectButton;
    std::vector<engine::Ref<StageSelectGroup>> m_PageList;
    bool m_InShowNewPage = false;
    std::map<StageType, std::vector<engine::Ref<engine::GameObject>>> poolDict;
    engine::Ref<engine::GameObject> m_GuideHand;
    bool m_SelectCalled = false;
};

// One row of the debug stage list: five buttons, each with its index and its stage's name.
class StageSelectTestGroup : public engine::Component {
public:
    engine::Ref<engine::Button> buttons[5];
    engine::Ref<engine::Text> numbers[5];
    engine::Ref<engine::Text> names[5];
};

// The debug stage list: every stage of the catalogue, five a row, each with its index and its name.
class StageSelectPopup_Test : public UIPopupBase {
public:
    static constexpr const char* kResourcePath = "UI/StageSelectPopup_Test";
    static constexpr int kButtonsPerGroup = 5;

    engine::Ref<engine::Button> m_HomeButton;
    engine::Ref<engine::RectTransform> m_Content;
    std::string m_GroupTemplate;  // resource path of one row of five buttons

    // Called once as the list closes, with the picked stage's index and record, or (0, none).
    std::function<void(int32_t index, const StageItemConfigData* record)> OnSelectAction;

    // `catalogue` is the one the UI controller hands over; without one the list loads the shipped catalogue.
    static StageSelectPopup_Test* Load(engine::Transform* parent, const StageConfigFile* catalogue);
    static void RegisterTemplate(engine::ResourceStore& store);

    // The button of a stage, or none.
    engine::Button* GetStageButton(int32_t stageIndex) const;
    int groupCount() const { return static_cast<int>(m_Groups.size()); }

    void ClosePage() override;

private:
    void Fill(const StageConfigFile& catalogue);

    StageConfigFile m_OwnCatalogue;
    const StageConfigFile* m_Catalogue = nullptr;
    std::vector<engine::Ref<engine::GameObject>> m_Groups;
    std::vector<engine::Ref<engine::Button>> m_Buttons;  // stage index − 1
    int32_t m_SelectIndex = 0;
    bool m_SelectCalled = false;
};
