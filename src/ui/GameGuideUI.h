// The touch tutorial's tips on the race screen: a panel in the upper third that shows one pulsing tip while
// game time stands still and waits for the right gesture (hold to gallop, release to stop, release to jump,
// hold again), and lets time go when the player does it. The racers decide when each tip comes up; they
// reach the panel through IRaceGuides, under which it registers itself.
#pragma once

#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "racer/RaceGuides.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

class GameGuideUI : public engine::Component, public IRaceGuides {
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

    // The built panel on the 1080x1920 reference screen: its centre 1380 up from the bottom (the upper
    // third), 900 wide, a 72-unit text on a rounded backdrop at 60 % opacity.
    static constexpr float kPanelCentreY = 1380.0f;
    static constexpr float kPanelWidth = 900.0f;
    static constexpr float kTextWidth = 820.0f;
    static constexpr int kTextSize = 72;
    static inline const engine::Color kBackdropColor{0.05f, 0.07f, 0.12f, 0.6f};

    engine::Ref<engine::GameObject> m_TipRoot;
    engine::Ref<engine::Image> m_TipImage;
    engine::Ref<engine::Text> m_TipText;

    // Builds the guide with its own tip panel under `parent` (the race scene's UI canvas, or a canvas of
    // its own when null) and registers it as the racers' guides.
    static GameGuideUI* Create(engine::Transform* parent);

    // The racers' movement step factor (the racer layer keeps it): 1 in normal play.
    static float deltaTime() { return RaceGuides::TimeFactor(); }
    static void SetDeltaTime(float value) { RaceGuides::SetTimeFactor(value); }

    bool m_InAccel = false;
    bool m_InBreak = false;
    bool m_TipMoveEnable = true;

    bool InAccel() const override { return m_InAccel; }
    bool InBreak() const override { return m_InBreak; }
    bool InGuideJumpUp() const override { return m_InGuideJumpUp; }
    bool InGuideJumpAccel() const override { return m_InGuideJumpAccel; }

    void PlayAccel() override;
    void StopAccel() override;
    void PlayBreak() override;
    void StopBreak() override;
    void SetTipMoveDisable() override;
    void PlayJumpUp() override;
    void StopJumpUp() override;
    void PlayJumpAccel() override;
    void StopJumpAccel() override;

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
