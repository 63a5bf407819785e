// The page over a running race: the stage number, a progress bar with one pointer per racer between the
// start, brake-line and finish marks, the home button and, on jump stages, a gold counter that grows with
// every jump cleared. It counts "3", "2", "1" before the race and shows itself when the count ends.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/framework/IBackButtonListener.h"
#include "ui/framework/UIPageBase.h"

class RaceScreensHost;
class UIGoldBar;
class UserGoldData;

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class GamePlayPage : public UIPageBase, public IBackButtonListener {
public:
    static constexpr const char* kResourcePath = "UI/UI_PlayPage";
    static constexpr const char* kInterstitialLocation = "BackInter";
    static constexpr int kCountFrom = 3;
    static constexpr float kCountStepSeconds = 0.55f;  // s per digit
    static constexpr int32_t kJumpGold = 50;           // gold per jump cleared

    engine::Ref<engine::Button> m_ButtonHome;
    engine::Ref<engine::Text> txt_level;
    engine::Ref<engine::Text> txt_countDown;
    // Played once per digit of the countdown. The engine has no audio sources yet: the sound work plugs
    // its countdown tick in here; until then nothing sounds.
    std::function<void()> m_AudioCountDown;
    engine::Ref<UIGoldBar> m_GoldBar;
    // One per racer slot, in the order of the race's racer list.
    std::vector<engine::Ref<engine::RectTransform>> uiProgressPointers;
    engine::Ref<engine::RectTransform> rtProgressStart;
    engine::Ref<engine::RectTransform> rtProgressBreak;
    engine::Ref<engine::RectTransform> rtProgressFinish;

    static GamePlayPage* Load(engine::Transform* parent, RaceScreensHost& host);
    static void RegisterTemplate(engine::ResourceStore& store);

    // "3", "2", "1", then the page fades in and `startAction` (may be empty) starts the race. The race
    // controller runs it on its own object.
    engine::Routine PlayCountDown(std::function<void()> startAction);
    // Gold collected by jumps in this race.
    int32_t jumpGold() const { return m_AddGold; }
    // The page's own wallet on a jump stage (the player's gold plus the jump gold), else null.
    const UserGoldData* jumpGoldData() const { return m_JumpGoldData.get(); }
    bool inBackHome() const { return m_InBackHome; }

    // The home button: leave for home once, after an interstitial unless the touch tutorial runs.
    void JumpScene();
    // The player cleared a jump.
    void PlayJumpGold();
    bool HandleBackButtonPress() override;

    void Start() override;
    void OnDestroy() override;

private:
    void Init();

    RaceScreensHost* m_Host = nullptr;
    std::shared_ptr<UserGoldData> m_JumpGoldData;
    int32_t m_AddGold = 0;
    bool m_InBackHome = false;
};
