// The stage list: rows of stage buttons in a recycling scroll list, played stages with their number and the
// cup of their best place, the furthest stage reached highlighted, a few stages beyond it locked (or every
// stage of the catalogue open, for the debug list). Picking a stage or closing hands the choice on once.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "ui/framework/UIPopupBase.h"

class RaceScreensHost;
class StageItemConfigData;

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

// One stage button of a row.
struct StageSelectButton {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> background;
    engine::Ref<engine::Text> number;
    engine::Ref<engine::Text> caption;  // the stage's name in the debug list
    engine::Ref<engine::Image> cup;
    engine::Ref<engine::Image> lock;
    int stageIndex = 0;
};

// One row of the list: its buttons left to right.
class StageSelectRow : public engine::Component {
public:
    std::vector<StageSelectButton> buttons;
    // Builds an empty row of kButtonsPerRow buttons under `parent`.
    static StageSelectRow* Build(engine::Transform* parent);
};

class StageSelectPopup : public UIPopupBase, public engine::IRecyclingListSource {
public:
    static constexpr const char* kResourcePath = "UI/UI_StageSelectPopup";
    static constexpr int kButtonsPerRow = 4;
    // Stages shown locked beyond the furthest one reached.
    static constexpr int kLockedAhead = 7;

    engine::Ref<engine::Button> m_ButtonClose;
    engine::Ref<engine::RecyclingList> m_List;
    // Where rows scrolled out of view wait for reuse.
    engine::Ref<engine::GameObject> m_ParkingRoot;
    // The picked stage's record and index, or (null, 0) when closed without a pick; called once, as the
    // popup starts closing.
    std::function<void(const StageItemConfigData* record, int index)> OnPickAction;
    bool NeedButtonGuide = false;

    static StageSelectPopup* Load(engine::Transform* parent, RaceScreensHost& host, bool needButtonGuide, bool allStages);
    static void RegisterTemplate(engine::ResourceStore& store);

    // How many stages the list holds.
    int stageCount() const { return m_StageCount; }
    int rowOf(int stageIndex) const { return (stageIndex - 1) / kButtonsPerRow; }
    // The button of a stage among the rows in view, or null.
    const StageSelectButton* FindButton(int stageIndex) const;

    void Pick(int stageIndex);
    void ClosePage() override;
    void Start() override;

    engine::GameObject* ProvideCell(int index) override;
    void FillCell(engine::GameObject* cell, int index) override;
    void TakeBackCell(engine::GameObject* cell) override;

private:
    void Setup(RaceScreensHost& host, bool needButtonGuide, bool allStages);

    RaceScreensHost* m_Host = nullptr;
    bool m_AllStages = false;
    int m_StageCount = 0;
    int m_PickedIndex = 0;
    bool m_PickCalled = false;
    std::vector<engine::Ref<engine::GameObject>> m_Parked;
    engine::Ref<engine::GameObject> m_GuideHand;
};
