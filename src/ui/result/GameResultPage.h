// The page after a race: the lose panel, or the finishing place and the gold won with two ways to collect
// it, plainly or multiplied by the wheel after a rewarded ad. Collecting advances the stage, pays and saves
// the gold, records the race, flies coins into the page's counter and closes the page.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "ui/framework/IBackButtonListener.h"
#include "ui/framework/UIPageBase.h"

class CommonRvButton;
class MultiplierWheel;
class PlayerWinRecord;
class RaceScreensHost;
class UIGoldBar;

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class GameResultPage : public UIPageBase, public IBackButtonListener {
public:
    static constexpr const char* kResourcePath = "UI/UI_ResultPage";
    static constexpr const char* kRewardedLocation = "MultipleCash";
    static constexpr float kRewardedDelay = 0.2f;  // s between the tap and the ad request
    // Stages up to this one offer only the plain collection.
    static constexpr int kLastStageWithoutAd = 2;

    engine::Ref<engine::GameObject> m_WinPanel;
    engine::Ref<engine::GameObject> m_LosePanel;
    engine::Ref<engine::Text> m_CollectText;
    // The multiplied amount on the ad button's ready and not-ready faces.
    std::vector<engine::Ref<engine::Text>> m_MultipliedTexts;
    engine::Ref<engine::Image> m_PlaceImage;
    // One per place, first place first.
    std::vector<engine::SpritePtr> m_PlaceSprites;
    engine::Ref<engine::GameObject> m_PlaceHighlight;
    engine::Ref<engine::Text> m_PlaceText;
    // Played when a won race is shown. The engine has no audio sources yet: the sound work plugs its win
    // jingle in here; until then nothing sounds.
    std::function<void()> m_WinSound;
    engine::Ref<engine::Button> m_CollectButton;
    engine::Ref<engine::Button> m_WinRetryButton;
    engine::Ref<engine::Button> m_LoseRetryButton;
    engine::Ref<UIGoldBar> m_GoldBar;
    engine::Ref<CommonRvButton> m_RvButton;
    engine::Ref<MultiplierWheel> m_Wheel;
    // The line that offers the ad, above the wheel; it goes with the wheel.
    engine::Ref<engine::GameObject> m_WheelHint;

    int32_t rank = 0;
    int32_t gldGold = 0;

    static GameResultPage* Load(engine::Transform* parent, RaceScreensHost& host);
    static void RegisterTemplate(engine::ResourceStore& store);

    // Fills the page from the player's race record, which must outlive the page.
    void Play(PlayerWinRecord& record);
    int32_t WinGold() const { return m_WinGold; }
    int32_t multiplier() const { return m_Multiplier; }
    bool collected() const { return m_Collected; }

    // Collects with the multiplier now set; the coins start from `startPoint` (may be null).
    void PlayWinPage(engine::Transform* startPoint);
    // The back key never leaves this page.
    bool HandleBackButtonPress() override { return true; }
    void OnDestroy() override;

private:
    void Setup(RaceScreensHost& host);
    void ShowMultiplied(int32_t multiplier);
    void OnRewardedCollect();

    RaceScreensHost* m_Host = nullptr;
    PlayerWinRecord* m_WinRecord = nullptr;
    int32_t m_Multiplier = 1;
    int32_t m_WinGold = 0;
    bool m_Collected = false;
};
