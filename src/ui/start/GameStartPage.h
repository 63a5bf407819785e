// The page over the waiting horse between races: the stage number, a pulsing hint to hold, a start area
// that begins the race the moment a finger touches it, the map and settings buttons, the three upgrade
// cards, and two first-time guides (a hand on the upgrade cards on stages 3 and 4, a hand on the map button
// on the first arrival at stage 6).
#pragma once

#include <functional>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/framework/UIPageBase.h"

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class LevelupEffect;
class RaceScreensHost;
class UserProfileLevelUpItem;

// A pointing hand that pulses while shown.
class GameStartPageGuideItem : public engine::Component {
public:
    static constexpr float kPulseScale = 1.1f;
    static constexpr float kPulseSeconds = 0.5f;  // each way

    engine::Ref<engine::RectTransform> hand;

    void Show();
    void Hide();
    bool showing() const { return gameObject().activeSelf(); }
};

// Calls its action the moment a pointer goes down on it (not on a completed tap).
class GameStartArea : public engine::Component, public engine::IPointerDownHandler {
public:
    std::function<void()> OnPointerDownAction;
    void OnPointerDown(const engine::PointerEventData& e) override;
};

class GameStartPage : public UIPageBase {
public:
    static constexpr const char* kResourcePath = "UI/UI_StartPage";
    static constexpr const char* SaveKey_Levelup_GuideAccel = "SaveKey_Levelup_GuideAccel";
    static constexpr const char* SaveKey_Levelup_GuideBreak = "SaveKey_Levelup_GuideBreak";
    static constexpr const char* kMapButtonGuideKey = "KEY_MapButtonShowGuide";
    // Gold below which the upgrade guides give way: nothing worth pointing at is affordable.
    static constexpr int kGuideGoldFloor = 100;
    // The upgrade panel stands this far above the banner (canvas units).
    static constexpr float kPanelAboveBanner = 170.0f;
    // Banner height assumed inside the editor (pixels).
    static constexpr int kEditorBannerHeight = 100;
    static constexpr float kHintPulseScale = 1.2f;
    static constexpr float kHintPulseSeconds = 0.8f;  // each way
    static constexpr float kItemStartHeight = -400.0f;
    static constexpr float kItemRiseSeconds = 0.5f;
    static constexpr float kItemGapSeconds = 0.1f;

    // Template references.
    engine::Ref<engine::Text> m_StageText;
    engine::Ref<engine::RectTransform> m_PlayHint;
    engine::Ref<engine::RectTransform> m_UpgradePanel;  // with a child named "BG"
    engine::Ref<GameStartPageGuideItem> m_BreakGuide;
    engine::Ref<GameStartPageGuideItem> m_AccelGuide;
    std::vector<engine::Ref<UserProfileLevelUpItem>> m_Items;  // display order
    engine::Ref<GameStartArea> m_StartArea;
    engine::Ref<engine::Button> m_MapButton;
    engine::Ref<engine::Button> m_SettingButton;
    engine::Ref<engine::GameObject> m_GuideMask;
    engine::Ref<engine::RectTransform> m_GuideHand;
    engine::Ref<engine::GameObject> m_TestGroup;
    engine::Ref<engine::GameObject> m_TestLevelGroup;  // next, previous, win, lose
    engine::Ref<engine::Button> m_TestMapButton;
    engine::Ref<engine::Button> m_TestNextButton;
    engine::Ref<engine::Button> m_TestPrevButton;
    engine::Ref<engine::Button> m_TestWinButton;
    engine::Ref<engine::Button> m_TestLoseButton;
    engine::Ref<engine::GameObject> m_TestMenuButton;  // opens the debug menu; only in test mode

    // Creates the page from its template under `parent` for the race of `host`.
    static GameStartPage* Load(engine::Transform* parent, RaceScreensHost& host);

    void Start() override;
    void OnDestroy() override;

    void SetStageLevel(int stageIndex);
    void PlayLevelupGuide();
    bool InMapGuide() const { return m_InMapGuide; }
    void StopMapButtonGuide();
    void ShowTestLayer();
    void OnLevelupClick(UserProfileLevelUpItem* item);
    void OnBannerChanged(int bannerHeight);

    bool inGuideAccel() const { return m_InGuideAccel; }
    bool inGuideBreak() const { return m_InGuideBreak; }
    bool panelShown() const { return m_PanelInShow; }
    LevelupEffect* levelupEffect() const { return m_LevelupEffect.get(); }

private:
    void Init();
    void CheckMapButtonGuide();
    void ShowTestArea(bool show);
    engine::Routine EntryAnimation();
    void PlaceEffectAtPlayer();

    RaceScreensHost* m_Host = nullptr;
    bool m_InGuideBreak = false;
    bool m_InGuideAccel = false;
    engine::Ref<LevelupEffect> m_LevelupEffect;
    // The upgrade panel has played its entry and shows (the page's own m_InShow says the page is shown).
    bool m_PanelInShow = false;
    bool m_InMapGuide = false;
    int m_BannerHandle = 0;
};

// Registers "UI/UI_StartPage", "UI/UserProfilePopup" and "effect/LevelupEffect".
void RegisterStartPagePrefabs(engine::ResourceStore& store);
