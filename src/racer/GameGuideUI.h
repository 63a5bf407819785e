// The touch tutorial's time-and-flag logic: it freezes game time and slows or stops the racers' movement
// step while a tip waits for the right gesture (hold to gallop, release to stop, release to jump, hold
// again), and lets time go when the player does it. The racer decides when each tip comes up.
#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

class GameGuideUI : public engine::Component {
public:
    // Movement step factors while a tip is up.
    static constexpr float kAccelGuideDeltaTime = 0.02f;
    static constexpr float kBreakGuideDeltaTime = 0.0f;
    // The backdrop is this much taller than the tip's text.
    static constexpr float kBackdropPadding = 90.0f;
    static constexpr float kPulseScale = 1.06f;
    static constexpr float kPulseSeconds = 1.0f;
    static constexpr const char* kJumpGuideKey = "JumpGuide";

    static constexpr const char* kTextTapAndHold = "Tap and Hold";
    static constexpr const char* kTextHoldToMove = "Hold to Move Forward";
    static constexpr const char* kTextReleaseToStop = "松开急停";
    static constexpr const char* kTextReleaseToJump = "松开手指跳跃";
    static constexpr const char* kTextHoldAgain = "再次按住加速";

    engine::Ref<engine::GameObject> m_TipRoot;
    engine::Ref<engine::Image> m_TipImage;
    engine::Ref<engine::Text> m_TipText;

    // The racers' movement step factor: 1 in normal play. Shared by the whole race, 1 while no guide runs.
    static float deltaTime();
    static void SetDeltaTime(float value);
    // The live guide, set at its first frame; null when there is none.
    static GameGuideUI* Instance();

    bool m_InAccel = false;
    bool m_InBreak = false;
    bool m_TipMoveEnable = true;

    bool InGuideJumpUp() const { return m_InGuideJumpUp; }
    bool InGuideJumpAccel() const { return m_InGuideJumpAccel; }

    void PlayAccel();
    void StopAccel();
    void PlayBreak();
    void StopBreak();
    void SetTipMoveDisable();
    void PlayJumpUp();
    void StopJumpUp();
    void PlayJumpAccel();
    void StopJumpAccel();

    // Shows the tip panel with a text; with `needTweenScale` the text pulses on real time, so it moves while
    // game time stands still.
    void ShowText(const std::string& text, bool needTweenScale);
    // The text the tip panel shows, empty while it is hidden.
    const std::string& shownText() const { return m_ShownText; }

    void Start() override;
    void OnDestroy() override;

private:
    void HideTip();

    bool m_InGuideJumpUp = false;
    bool m_InGuideJumpAccel = false;
    std::string m_ShownText;
};
