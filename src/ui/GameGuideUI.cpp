/*
 * Builds the tip panel and runs the tutorial's steps as pairs of calls: a Play method raises a
 * flag, stops game time and shows a tip, and its Stop method sets time going and hides the tip.
 * The flags make calls out of turn harmless and tell the racers which step is on. Two separate
 * controls are at work: the engine's time scale, and the racers' step factor, which only the accel
 * and break steps change.
 */
#include "ui/GameGuideUI.h"

#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// The pair does not nest or remember: resuming sets the scale to 1, whatever it was before the
// freeze.
void FreezeGameTime() { engine::Time::SetTimeScale(0.0f); }
void ResumeGameTime() { engine::Time::SetTimeScale(1.0f); }

}  // namespace

GameGuideUI* GameGuideUI::Create(engine::Transform* parent) {
    engine::RegisterGeneratedSprites();
    engine::GameObject* root = engine::CreateUIObject("GameGuideUI", parent);
    if (!parent) root->AddComponent<engine::Canvas>();
    if (engine::RectTransform* rt = root->GetComponent<engine::RectTransform>()) rt->Stretch();
    auto* guide = root->AddComponent<GameGuideUI>();

    // The panel's centre sits on a fixed line of the reference screen; the backdrop and the text grow
    // about it as the tip needs.
    engine::RectTransform* tip = engine::CreateUIRect("TipRoot", &root->transform());
    tip->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    tip->SetSizeDelta({kPanelWidth, 0.0f});
    tip->SetAnchoredPosition({0.0f, kPanelCentreY});

    engine::RectTransform* back = engine::CreateUIRect("TipImage", &tip->transform());
    back->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    back->SetSizeDelta({kPanelWidth, kBackdropPadding});
    auto* image = back->gameObject().AddComponent<engine::Image>();
    image->sprite = engine::GetSprite("rounded");
    image->type = engine::ImageType::Sliced;
    image->color = kBackdropColor;

    engine::RectTransform* label = engine::CreateUIRect("TipText", &tip->transform());
    label->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    label->SetSizeDelta({kTextWidth, static_cast<float>(kTextSize)});
    auto* text = label->gameObject().AddComponent<engine::Text>();
    text->fontSize = kTextSize;
    text->fontStyle = engine::FontStyle::Bold;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->color = engine::Color::White();

    guide->m_TipRoot = &tip->gameObject();
    guide->m_TipImage = image;
    guide->m_TipText = text;
    // The panel is wired up and hidden before the guide is registered, so a racer that calls it
    // straight away finds it ready.
    tip->gameObject().SetActive(false);
    // The racers see the guides at once, not only from its first frame.
    RaceGuides::Register(guide);
    return guide;
}

void GameGuideUI::Start() {
    // A guide that was not made by Create comes to the racers at its first frame.
    if (RaceGuides::Current() != this) RaceGuides::Register(this);
}

void GameGuideUI::OnDestroy() { RaceGuides::Unregister(this); }

// A repeated call while the tip is up returns at once, so the pulse does not start over.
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
    // This second tip stays up while the game runs, until SetTipMoveDisable or another tip's end
    // hides it.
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

// The jump flag stays set here on purpose of the next step: PlayJumpAccel refuses to run without
// it, and StopJumpAccel is what clears it.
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
    // Stores in the preferences that the jump lesson was played to its end.
    engine::PlayerPrefs::SetInt(kJumpGuideKey, 1);
}

void GameGuideUI::ShowText(const std::string& text, bool needTweenScale) {
    m_ShownText = text;
    if (m_TipRoot) m_TipRoot->SetActive(true);
    if (!m_TipText) return;
    engine::Text& label = *m_TipText;
    // A pulse that was cut short may have left the label enlarged, and the new one starts from the
    // current scale.
    label.transform().SetLocalScale(engine::Vector3(1.0f));
    label.SetText(text);
    // Measured only after the new text is in. A height of 160 makes the label 160 tall and the
    // backdrop 160 + 90 = 250.
    float h = label.preferredHeight();
    if (engine::RectTransform* rt = label.rectTransform()) rt->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, h);
    if (m_TipImage) {
        if (engine::RectTransform* rt = m_TipImage->rectTransform())
            rt->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, h + kBackdropPadding);
    }
    // The old pulse loops without end, so it has to be killed here, or a tip that should stand
    // still would go on pulsing.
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
