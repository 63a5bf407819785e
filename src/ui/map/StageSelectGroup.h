// One page of the stage map and its stage buttons. A page cell holds the buttons of one map page left to
// right along its road; a button shows a played stage with its number and best cup, the current stage
// standing out, or a locked stage. A page beyond the frontier is covered by a mask that fades away when the
// page is revealed, after which the newly reached stage plays its unlock.
#pragma once

#include <functional>
#include <vector>

#include "data/StageConfigFile.h"
#include "data/StageMapData.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class UserProfileData;

class StageSelectItemButton : public engine::Component {
public:
    static constexpr float kNumberWithCup = -18.0f;   // local height of the played number above a cup
    static constexpr float kNumberNoCup = 12.0f;      // local height of the played number without a cup
    static constexpr float kCurrentScale = 1.05f;     // the current (and newly unlocked) stage's size

    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> playedBackground;
    engine::Ref<engine::Image> currentBackground;
    engine::Ref<engine::Image> lockedBackground;   // not played
    engine::Ref<engine::Image> cups[3];            // first, second and third place
    engine::Ref<engine::Image> playedImage;        // highlight target while played
    engine::Ref<engine::Image> currentImage;       // highlight target while current
    engine::Ref<engine::Text> playedNumber;
    // The played number's rectangle, with its shadow copy: the one that moves above a cup.
    engine::Ref<engine::RectTransform> playedNumberRect;
    engine::Ref<engine::Text> currentNumber;
    engine::Ref<engine::Text> lockedNumber;
    // The look the triggers "current" and "unlock" play: a halo behind the button and a ring of sparks.
    engine::Ref<engine::Image> halo;
    engine::Ref<engine::GameObject> sparks;
    engine::Ref<engine::GameObject> debugGroup;
    engine::Ref<engine::Text> debugName;

    const StageItemConfigData* stageData = nullptr;
    int32_t stageIndex = 0;
    int32_t stageCup = 0;  // best place, 0 for none
    std::function<void(StageSelectItemButton*)> OnClickAction;

    // `maxLevel` is the profile's furthest stage reached.
    void SetStageData(const StageItemConfigData* record, int32_t index, int32_t cup, int32_t maxLevel);
    void SetDisable();
    void PlayAvailable();
    bool isCurrent() const { return m_IsCurrent; }

    void Start() override;
    void OnEnable() override;

private:
    void SetTrigger(const char* trigger);
    bool m_IsCurrent = false;
    bool m_Started = false;
};

class StageSelectGroup : public engine::Component {
public:
    static constexpr float kMaskFadeSeconds = 0.6f;  // s of the mask's fade on a reveal
    static constexpr float kRevealHoldSeconds = 0.7f;

    StageType stageType = StageType::StageA;
    std::vector<engine::Ref<StageSelectItemButton>> itemButtons;  // left to right along the road
    engine::Ref<engine::Image> mask;                              // covers a locked page
    StageMapPageData pageData;
    engine::Ref<StageSelectItemButton> m_ShowButton;  // the button to unlock after a reveal

    // Fills the page's buttons; `maxPageIndex` is the page of the furthest stage reached.
    void Load(const StageMapPageData& page, bool inShowNewPage, std::function<void(StageSelectItemButton*)> onClick,
              const UserProfileData& profile, int32_t maxPageIndex);
    // The reveal: the mask fades away, then the newly reached stage plays its unlock.
    engine::Routine PlayShow();
    bool inShow() const { return m_InShow; }

private:
    bool m_InShow = false;
};
