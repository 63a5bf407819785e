/*
 * Runs each tip as a pair of calls: a Play method sets the time scale to 0 and puts up a pulsing
 * text, and its Stop method sets the scale back to 1 and hides it. The acceleration and brake tips
 * also change the movement factor, which sits beside the instance pointer in engine-local storage
 * rather than in the component. The two jump tips form a sequence, release and then hold again,
 * and finishing it writes a preference.
 */
#include "racer/GameGuideUI.h"

#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

struct GuideShared {
    float deltaTime = 1.0f;
    GameGuideUI* instance = nullptr;
};

GuideShared& Shared() { return *engine::EngineLocal<GuideShared>(); }

void FreezeGameTime() { engine::Time::SetTimeScale(0.0f); }
void ResumeGameTime() { engine::Time::SetTimeScale(1.0f); }

}  // namespace

float GameGuideUI::deltaTime() {
    GuideShared* s = engine::EngineLocal<GuideShared>();
    return s ? s->deltaTime : 1.0f;
}

void GameGuideUI::SetDeltaTime(float value) { Shared().deltaTime = value; }

GameGuideUI* GameGuideUI::Instance() {
    GuideShared* s = engine::EngineLocal<GuideShared>();
    return s ? s->instance : nullptr;
}

void GameGuideUI::Start() {
    GuideShared& s = Shared();
    s.instance = this;
    // A guide left with movement stopped (the race scene reloaded while a tip was up) must not freeze the
    // next race, whose racers would otherwise never move.
    s.deltaTime = 1.0f;
}

void GameGuideUI::OnDestroy() {
    GuideShared* s = engine::EngineLocal<GuideShared>();
    // A guide whose place another one's Start has taken must leave the shared state alone, or it
    // would wipe the newer guide's pointer and factor.
    if (!s || s->instance != this) return;
    s->instance = nullptr;
    s->deltaTime = 1.0f;
}

void GameGuideUI::PlayAccel() {
    if (m_InAccel) return;
    m_InAccel = true;
    SetDeltaTime(kAccelGuideDeltaTime);
    FreezeGameTime();
    ShowText(kTextTapAndHold, true);
}

void GameGuideUI::StopAccel() {
    if (!m_InAccel) return;
    m_InAccel = false;
    SetDeltaTime(1.0f);
    ResumeGameTime();
    HideTip();
    // This follow-up tip neither pulses nor freezes time, so the player can move while reading it;
    // it stays until another tip replaces it or HideTip runs.
    if (m_TipMoveEnable) ShowText(kTextHoldToMove, false);
}

void GameGuideUI::PlayBreak() {
    if (m_InBreak) return;
    m_InBreak = true;
    SetDeltaTime(kBreakGuideDeltaTime);
    FreezeGameTime();
    ShowText(kTextReleaseToStop, true);
}

void GameGuideUI::StopBreak() {
    if (!m_InBreak) return;
    m_InBreak = false;
    SetDeltaTime(1.0f);
    ResumeGameTime();
    HideTip();
}

void GameGuideUI::SetTipMoveDisable() {
    m_TipMoveEnable = false;
    HideTip();
}

void GameGuideUI::PlayJumpUp() {
    if (m_InGuideJumpUp) return;
    m_InGuideJumpUp = true;
    FreezeGameTime();
    ShowText(kTextReleaseToJump, true);
}

// Leaves m_InGuideJumpUp set, because PlayJumpAccel refuses to run without it; StopJumpAccel
// clears it.
void GameGuideUI::StopJumpUp() {
    if (!m_InGuideJumpUp) return;
    ResumeGameTime();
    HideTip();
}

void GameGuideUI::PlayJumpAccel() {
    if (!m_InGuideJumpUp) return;
    FreezeGameTime();
    m_InGuideJumpAccel = true;
    ShowText(kTextHoldAgain, true);
}

void GameGuideUI::StopJumpAccel() {
    if (!m_InGuideJumpAccel) return;
    m_InGuideJumpUp = false;
    ResumeGameTime();
    HideTip();
    engine::PlayerPrefs::SetInt(kJumpGuideKey, 1);
}

void GameGuideUI::ShowText(const std::string& text, bool needTweenScale) {
    m_ShownText = text;
    if (m_TipRoot) m_TipRoot->SetActive(true);
    if (!m_TipText) return;
    engine::Text& label = *m_TipText;
    // A pulse cut off midway, say at 1.03, would otherwise leave that scale on the label for the
    // next text.
    label.transform().SetLocalScale(engine::Vector3(1.0f));
    label.SetText(text);
    // Measured after SetText, since the height depends on the new text; a height of 60 makes the
    // backdrop 150.
    float h = label.preferredHeight();
    if (engine::RectTransform* rt = label.rectTransform()) rt->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, h);
    if (m_TipImage) {
        if (engine::RectTransform* rt = m_TipImage->rectTransform())
            rt->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, h + kBackdropPadding);
    }
    // The pulse loops without end and HideTip does not stop it, so the old one is killed here
    // before another starts.
    engine::Tweens::KillAll(&label.gameObject());
    if (needTweenScale) {
        engine::Tweens::Scale(label.transform(), engine::Vector3(kPulseScale), kPulseSeconds)
            .SetLoops(-1, engine::LoopType::PingPong)
            .SetRealTime(true);
    }
}

void GameGuideUI::HideTip() {
    m_ShownText.clear();
    if (m_TipRoot) m_TipRoot->SetActive(false);
}
