/*
 * Runs the page before a race: a press on the start area asks the host to start, buttons open the
 * map and the settings, and upgrade clicks play an effect at the player. Load must hand over the
 * host before Start, whose Init wires the handlers and whose CheckMapButtonGuide may raise the map
 * guide. SetStageLevel shows the upgrade panel and starts its entry animation, while
 * OnBannerChanged keeps that panel above the banner. The map guide and the two upgrade guides each
 * have a preference key, so a finished one does not return.
 */
#include "ui/start/GameStartPage.h"

#include <algorithm>
#include <string>

#include "ads/BackgroundController.h"
#include "core/debug/GameSettingDebugData.h"
#include "core/debug/GameTestLayer.h"
#include "data/UserProfileData.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/tween/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextFormat.h"
#include "racer/AvatarScript.h"
#include "racer/RacerEffects.h"
#include "ui/RaceScreensHost.h"
#include "ui/UiLook.h"
#include "ui/start/UserProfileLevelUpItem.h"
#include "ui/start/UserProfilePopup.h"

using engine::Vector2;
using engine::Vector3;

// ---------------------------------------------------------------- guide hand and start area

void GameStartPageGuideItem::Show() {
    gameObject().SetActive(true);
    engine::Transform* t = hand ? &hand->transform() : &transform();
    // Show may be called while the pulse runs. The old tween is stopped and the scale put back to
    // 1, so pulses do not pile up or start from a half-grown hand.
    engine::Tweens::KillAll(&t->gameObject());
    t->SetLocalScale(Vector3(1.0f));
    engine::Tweens::Scale(*t, Vector3(kPulseScale), kPulseSeconds)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::PingPong);
}

void GameStartPageGuideItem::Hide() {
    // Stops the endless pulse on the same object Show picked: the hand, or the item itself without
    // one.
    engine::Tweens::KillAll(hand ? &hand->gameObject() : &gameObject());
    gameObject().SetActive(false);
}

void GameStartArea::OnPointerDown(const engine::PointerEventData&) {
    if (OnPointerDownAction) OnPointerDownAction();
}

// ---------------------------------------------------------------- the page

GameStartPage* GameStartPage::Load(engine::Transform* parent, RaceScreensHost& host) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    GameStartPage* page = go ? go->GetComponent<GameStartPage>() : nullptr;
    if (!page) {
        engine::Log::Error(std::string("GameStartPage: the template ") + kResourcePath + " has no start page");
        return nullptr;
    }
    // Goes in before Start, where Init asks the host for the test mode and CheckMapButtonGuide
    // returns at once without a host.
    page->m_Host = &host;
    for (const auto& item : page->m_Items)
        if (item) item->SetHost(&host);
    return page;
}

void GameStartPage::Start() {
    UIPageBase::Start();
    Init();
    CheckMapButtonGuide();
    engine::Ref<GameStartPage> self(this);
    m_BannerHandle = engine::PublisherSdk::Get().BannerStatusEvent.Add([self](int height) {
        if (self) self->OnBannerChanged(height);
    });
}

void GameStartPage::OnDestroy() {
    engine::PublisherSdk::Get().BannerStatusEvent.Remove(m_BannerHandle);
    m_BannerHandle = 0;
    // The hook lies outside the page and was given a handler by Init in test mode, so it is
    // cleared with the page.
    GameTestLayer::hooks().ShowStartPageTestAreaAction = nullptr;
}

void GameStartPage::Init() {
    engine::Ref<GameStartPage> self(this);
    for (const auto& item : m_Items) {
        if (!item) continue;
        item->OnClickAction = [self](UserProfileLevelUpItem* clicked) {
            if (self) self->OnLevelupClick(clicked);
        };
    }
    if (m_PlayHint) {
        engine::Tweens::Scale(m_PlayHint->transform(), Vector3(kHintPulseScale), kHintPulseSeconds)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::PingPong);
    }
    if (m_StartArea) m_StartArea->OnPointerDownAction = [self] {
        if (self && self->m_Host) self->m_Host->TapToPlay();
    };
    if (m_MapButton) m_MapButton->onClick.AddListener([self] {
        if (!self || !self->m_Host) return;
        // The map opens first, so it still sees the guide showing and takes it over.
        self->m_Host->ShowStageMap();
        if (self) self->StopMapButtonGuide();
    });
    if (m_SettingButton) m_SettingButton->onClick.AddListener([self] {
        if (self && self->m_Host) self->m_Host->ShowSettingsPopup();
    });

    const bool testMode = m_Host && m_Host->TestMode();
    if (m_TestMenuButton) m_TestMenuButton->SetActive(testMode);
    if (testMode) {
        if (m_TestMapButton) m_TestMapButton->onClick.AddListener([self] {
            if (self && self->m_Host) self->m_Host->ShowStageMapTest();
        });
        if (GameSettingDebugData::FastLevelChange()) {
            auto select = [self](int step) {
                // Stages start at 1: on stage 1 a step of −1 gives max(1, 0) = 1, so the same
                // stage is selected again.
                if (self && self->m_Host) self->m_Host->SelectStage(std::max(1, self->m_Host->StageIndex() + step));
            };
            if (m_TestNextButton) m_TestNextButton->onClick.AddListener([select] { select(+1); });
            if (m_TestPrevButton) m_TestPrevButton->onClick.AddListener([select] { select(-1); });
            if (m_TestWinButton) m_TestWinButton->onClick.AddListener([self] {
                if (self && self->m_Host) self->m_Host->FinishPlayerNow(true);
            });
            if (m_TestLoseButton) m_TestLoseButton->onClick.AddListener([self] {
                if (self && self->m_Host) self->m_Host->FinishPlayerNow(false);
            });
        } else if (m_TestLevelGroup) {
            m_TestLevelGroup->SetActive(false);
        }
        GameTestLayer::hooks().ShowStartPageTestAreaAction = [self](bool show) {
            if (self) self->ShowTestArea(show);
        };
    }
    ShowTestArea(testMode && !GameTestLayer::hideTestButtonInStartPage());
}

void GameStartPage::ShowTestLayer() {
    ShowTestArea(m_Host && m_Host->TestMode() && !GameTestLayer::hideTestButtonInStartPage());
}

void GameStartPage::ShowTestArea(bool show) {
    // Repeats the test-mode condition for callers that pass a bare wish, such as the hook: outside
    // test mode, true still hides the tools.
    show = show && m_Host && m_Host->TestMode();
    if (m_TestGroup) m_TestGroup->SetActive(show);
    // The reduce buttons are testers' tools too.
    for (const auto& item : m_Items)
        if (item && item->m_ReduceButton) item->m_ReduceButton->gameObject().SetActive(show);
}

void GameStartPage::CheckMapButtonGuide() {
    if (!m_Host) return;
    const int stage = m_Host->StageIndex();
    if (m_MapButton) m_MapButton->gameObject().SetActive(stage > 5);
    // The guide is for a player whose furthest stage is the current one, 6: going back to stage 6
    // with a maxLevel of 8 fails the second test, and the stored key bars a repeat.
    if (stage != 6 || m_Host->Profile().maxLevel != 6 || engine::PlayerPrefs::GetInt(kMapButtonGuideKey, 0) != 0) return;
    if (!m_MapButton || !m_GuideMask || !m_GuideHand) return;
    engine::Transform& map = m_MapButton->transform();
    engine::Transform& mask = m_GuideMask->transform();
    // The map button draws just above the mask, so the dimmed page points at the one thing to press.
    const int maskIndex = mask.GetSiblingIndex();
    // If the map button lies below the mask, taking it out shifts the mask down by one. With the
    // mask at 5, a map button at 2 goes to 5, the mask having dropped to 4; one at 7 goes to 6.
    map.SetSiblingIndex(map.GetSiblingIndex() < maskIndex ? maskIndex : maskIndex + 1);
    m_GuideHand->transform().SetParent(&map, false);
    m_GuideHand->gameObject().SetActive(true);
    m_GuideMask->SetActive(true);
    m_InMapGuide = true;
    m_Host->SetGoldBarSiblingIndex(0);
}

void GameStartPage::StopMapButtonGuide() {
    // Clicks on the map button come here outside the guide too; leaving early keeps them from
    // marking it as done.
    if (!m_InMapGuide) return;
    m_InMapGuide = false;
    if (m_GuideHand && m_GuideMask) {
        m_GuideHand->transform().SetParent(&m_GuideMask->transform(), false);
        m_GuideHand->gameObject().SetActive(false);
    }
    if (m_GuideMask) m_GuideMask->SetActive(false);
    engine::PlayerPrefs::SetInt(kMapButtonGuideKey, 1);
    if (m_Host) m_Host->SetGoldBarSiblingIndex(1);
}

void GameStartPage::SetStageLevel(int stageIndex) {
    if (m_StageText) m_StageText->text = engine::Format("等级{0}", stageIndex);
    // A player who has got past stage 2 keeps the panel when going back: stage 1 with a maxLevel
    // of 5 still shows it.
    const bool show = stageIndex >= 3 || (m_Host && m_Host->Profile().maxLevel > 2);
    if (m_UpgradePanel) m_UpgradePanel->gameObject().SetActive(show);
    if (!show) {
        m_PanelInShow = false;
    } else if (!m_PanelInShow) {
        // Set before the animation starts, so a further SetStageLevel with the panel showing does
        // not run it again; hiding the panel re-arms it.
        m_PanelInShow = true;
        StartCoroutine(EntryAnimation());
    }
    if (m_LevelupEffect) PlaceEffectAtPlayer();
}

engine::Routine GameStartPage::EntryAnimation() {
    // Uses the last known banner height, so the panel takes its place without waiting for the next
    // banner event.
    OnBannerChanged(engine::Application::isEditor() ? kEditorBannerHeight : BackgroundController::backgroundLastHeight());
    engine::Transform* bg = m_UpgradePanel ? m_UpgradePanel->transform().Find("BG") : nullptr;
    if (bg) bg->gameObject().SetActive(false);
    for (const auto& item : m_Items) {
        if (engine::RectTransform* rt = item ? engine::RectOf(item.get()) : nullptr)
            rt->SetAnchoredPosition(Vector2(rt->anchoredPosition().x, kItemStartHeight));
    }
    co_await engine::WaitForSeconds(0.1f);
    if (bg) bg->gameObject().SetActive(true);
    for (const auto& item : m_Items) {
        if (!item) continue;
        engine::Transform& t = item->transform();
        const Vector3 at = t.localPosition();
        engine::Tweens::LocalMove(t, Vector3(at.x, 0.0f, at.z), kItemRiseSeconds).SetEase(engine::Ease::OutBack);
        co_await engine::WaitForSeconds(kItemGapSeconds);
    }
}

void GameStartPage::OnBannerChanged(int bannerHeight) {
    // A height of 0 or less leaves the panel where it last stood.
    if (bannerHeight <= 0 || !m_UpgradePanel) return;
    const engine::RectTransform* self = engine::RectOf(this);
    const float canvasHeight = self ? self->size().y : static_cast<float>(engine::Screen::height());
    const float screenHeight = static_cast<float>(std::max(1, engine::Screen::height()));
    // Turns pixels into canvas units: a banner of 150 on a screen 1500 high, with a canvas of
    // 1000, gives 100. The max above keeps a zero screen height from dividing.
    const float h = static_cast<float>(bannerHeight) / screenHeight * canvasHeight;
    m_UpgradePanel->SetAnchoredPosition(Vector2(0.0f, h + kPanelAboveBanner));
    engine::Log::Info(engine::Format("GameStartPage Banner Height::1 {0}", bannerHeight));
    engine::Log::Info(engine::Format("GameStartPage Banner Height::2 {0}", h));
}

void GameStartPage::PlayLevelupGuide() {
    if (!m_Host) return;
    const int stage = m_Host->StageIndex();
    const int gold = m_Host->Profile().gold();
    // The two guides want different stages, so at most one is on; each also needs its key to be
    // absent and enough gold.
    m_InGuideAccel = stage == 3 && !engine::PlayerPrefs::HasKey(SaveKey_Levelup_GuideAccel) && gold >= kGuideGoldFloor;
    m_InGuideBreak = stage == 4 && !engine::PlayerPrefs::HasKey(SaveKey_Levelup_GuideBreak) && gold >= kGuideGoldFloor;
    if (m_AccelGuide) m_InGuideAccel ? m_AccelGuide->Show() : m_AccelGuide->Hide();
    if (m_BreakGuide) m_InGuideBreak ? m_BreakGuide->Show() : m_BreakGuide->Hide();
}

void GameStartPage::OnLevelupClick(UserProfileLevelUpItem* item) {
    if (!item) return;
    // A guide counts as done when the upgrade it points at is clicked; a click on the other kind
    // stores nothing.
    if (item->m_ProfileType == UserProfileType::Break && m_InGuideBreak) {
        m_InGuideBreak = false;
        if (m_BreakGuide) m_BreakGuide->Hide();
        engine::PlayerPrefs::SetString(SaveKey_Levelup_GuideBreak, "true");
    } else if (item->m_ProfileType == UserProfileType::Accel && m_InGuideAccel) {
        m_InGuideAccel = false;
        if (m_AccelGuide) m_AccelGuide->Hide();
        engine::PlayerPrefs::SetString(SaveKey_Levelup_GuideAccel, "true");
    }
    // Nothing worth pointing at is affordable any more; the guide comes back on a later visit.
    if (m_Host && m_Host->Profile().gold() < kGuideGoldFloor) {
        m_InGuideAccel = m_InGuideBreak = false;
        if (m_AccelGuide) m_AccelGuide->Hide();
        if (m_BreakGuide) m_BreakGuide->Hide();
    }
    // Made at the first click and reused later. If that fails, the field stays null and the next
    // click tries again.
    if (!m_LevelupEffect) {
        AvatarScript* player = m_Host ? m_Host->Player() : nullptr;
        engine::GameObject* go = engine::Resources::Instantiate(RacerEffects::kLevelupEffect,
                                                                player ? player->transform().parent() : nullptr);
        m_LevelupEffect = go ? go->GetComponent<LevelupEffect>() : nullptr;
        PlaceEffectAtPlayer();
    }
    if (m_LevelupEffect) m_LevelupEffect->Play(item->m_ProfileType);
}

// Copies the player's pose once and does not follow it, so SetStageLevel calls this again for an
// effect that already exists.
void GameStartPage::PlaceEffectAtPlayer() {
    AvatarScript* player = m_Host ? m_Host->Player() : nullptr;
    if (!m_LevelupEffect || !player) return;
    engine::Transform& fx = m_LevelupEffect->transform();
    fx.SetPosition(player->transform().position());
    fx.SetRotation(player->transform().rotation());
}
