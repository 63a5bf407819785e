// After a won race, the progress of one stage unlock group: its icon, title and name, and a percentage and
// mask running from the progress before the race to the progress after it. A group completed by this race
// ends with a glow and an OK button; otherwise the popup closes by itself.
#pragma once

#include "data/StageConfigFile.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/framework/UIPopupBase.h"

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class StageUnlockPopup : public UIPopupBase {
public:
    static constexpr const char* kResourcePath = "UI/UI_UnlockedPopup";
    static constexpr float kHoldSeconds = 1.0f;      // s before and after the progress runs
    static constexpr float kProgressSeconds = 0.6f;  // s of the progress run
    static constexpr float kPulseScale = 1.1f;       // the icon's size at the top of its completion pulse
    static constexpr float kPulseSeconds = 0.2f;     // s each way

    engine::Ref<engine::Image> m_Icon;
    // Covers the part of the group not won yet (fill 1 − progress).
    engine::Ref<engine::Image> m_ProgressMask;
    engine::Ref<engine::Text> m_Title;
    engine::Ref<engine::Text> m_Name;
    engine::Ref<engine::Text> m_ProgressText;
    engine::Ref<engine::Button> m_OkButton;
    engine::Ref<engine::GameObject> m_Effect;
    engine::Ref<engine::GameObject> m_Light;

    static StageUnlockPopup* Create(engine::Transform* parent, const StageUnlockPopupData& data);
    static void RegisterTemplate(engine::ResourceStore& store);

    void SetData(const StageUnlockPopupData& data);
    const StageUnlockPopupData& popupData() const { return m_PopupData; }
    // The group is shown complete: OK, glow and light are up.
    bool inComplete() const { return m_InComplete; }

    void Start() override;
    // Closes only while the OK button shows; the key is kept in every case.
    bool HandleBackButtonPress() override;

private:
    engine::Routine PlayProgress();
    void ShowProgress(float progress);
    void PlayComplete();
    bool SingleStage() const;

    StageUnlockPopupData m_PopupData;
    bool m_InComplete = false;
};
