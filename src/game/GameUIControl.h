// The single owner of the race scene's screens: the start page, the play page once the race starts, the
// stage map and the profile popup over the start page, the one-time tips of new stages, and at the end of a
// race the unlock progress, the unlock popups one after another and the result page, whose closing hands
// control back to the race controller.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/StageConfigFile.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class RectTransform;
class Transform;
}

class GameManager;
class GamePlayPage;
class GameResultPage;
class GameStartPage;
class UIGoldBar;
class UserProfileData;

class GameUIControl : public engine::Component {
public:
    // First-time tip keys: an int 1 once shown; only presence counts.
    static constexpr const char* kNewStageJumpAllKey = "NewStage_JumpAll";
    static constexpr const char* kNewStageJumpKey = "NewStage_Jump";
    static constexpr const char* kNewStageAddOpponentKey = "NewStage_AddOpponent";
    static constexpr const char* kTipJumpAll = "灵活跳跃";
    static constexpr const char* kTipJumpBonus = "跳跃奖励关卡";
    static constexpr const char* kTipJumpTraining = "跳跃训练";
    static constexpr const char* kTipAddOpponent = "与3个对手比赛";
    static constexpr int kAddOpponentStage = 8;
    // Drawing order of the gold counter's holder among its siblings.
    static constexpr int kGoldBarTop = 2;
    static constexpr int kGoldBarBelow = 1;

    // Scene-set.
    engine::Ref<engine::RectTransform> m_PageRoot;
    engine::Ref<engine::RectTransform> m_PopupRoot;
    engine::Ref<UIGoldBar> m_GoldBar;
    engine::Ref<engine::RectTransform> m_GoldBarRoot;

    engine::Ref<GameStartPage> m_StartPage;
    engine::Ref<GamePlayPage> m_PlayPage;
    engine::Ref<GameResultPage> m_ResultPage;
    // Set by the result page when the player took the rewarded gold multiplier.
    bool MultiplierReward = false;
    std::function<void(const StageItemConfigData*, int)> OnStageSelectAction;
    bool InShowMap = false;
    std::vector<StageUnlockPopupData> m_Unlocklist;

    GameStartPage* StartPage() const { return m_StartPage.get(); }
    GamePlayPage* PlayPage() const { return m_PlayPage.get(); }
    GameResultPage* ResultPage() const { return m_ResultPage.get(); }
    engine::Transform* PopupRoot() const;

    // The race controller this UI serves; set by the scene before Init.
    void SetRace(GameManager* race) { m_Race = race; }

    void Init();
    void ShowNewStage();
    void ShowStageSelectPopup();
    void ShowStageSelectPopup_Test();
    void ShowProfilePopup();
    void ShowSettingsPopup();
    void SetStageLevel(int stageLevel);
    void PlayGameStart();
    void CloseMenu(std::function<void()> action = nullptr);
    void PlayResultPage();
    void OpenStartMenu() {}
    void SetGoldBarTop(bool isTop);
    void SetGoldBarSiblingIndex(int index);
    void ShowGoldBar(bool show);
    void OnMapShow(bool inShow);

    // The unlock groups that winning stage `s` advances: for every group of the catalogue whose range holds
    // s and which the profile has not completed, one stage's share of progress; none unless it is new.
    static std::vector<StageUnlockPopupData> GetUnlockList(const StageConfigFile& catalogue,
                                                           const UserProfileData& profile, bool isNewStage, int s);

private:
    void RevealForcedMap();
    void SaveUnlockStage();
    void ShowUnlockPopup();
    void ShowTip(const std::string& text);
    void SetStartPageShown(bool shown);

    GameManager* m_Race = nullptr;
};
