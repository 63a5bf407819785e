/*
 * Turns stage numbers into looks for one page of buttons and plays the change from locked to
 * current. Load numbers the buttons from the page's range and SetStageData compares the number
 * with the furthest stage reached; during a reveal Load locks the newly reached stage again and
 * remembers it. PlayShow then fades the mask and calls PlayAvailable on that button. A button's
 * tweens use the button as their target, so starting a look first stops the one before.
 */
#include "ui/map/StageSelectGroup.h"

#include <string>

#include "core/debug/GameTestLayer.h"
#include "data/PlayerPlayedHistory.h"
#include "data/UserProfileData.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextFormat.h"

namespace {

// An unset reference is skipped, so a template may leave out parts of the look.
void Show(const engine::Ref<engine::Image>& image, bool show) {
    if (image) image->gameObject().SetActive(show);
}
void Show(const engine::Ref<engine::Text>& text, bool show) {
    if (text) text->gameObject().SetActive(show);
}

constexpr float kHaloPulseSeconds = 0.6f;  // s of one swell of the current stage's halo
constexpr float kUnlockPopSeconds = 0.25f;

}  // namespace

// ---- Stage button --------------------------------------------------------------------------------------

void StageSelectItemButton::SetStageData(const StageItemConfigData* record, int32_t index, int32_t cup,
                                         int32_t maxLevel) {
    // Pages are reused, so the marks of a former stage are cleared first; the case chosen below
    // then adds what it needs.
    stageData = record;
    stageIndex = index;
    stageCup = cup;
    m_IsCurrent = false;
    Show(playedNumber, false);
    Show(currentNumber, false);
    Show(lockedNumber, false);
    Show(playedBackground, false);
    Show(currentBackground, false);
    Show(lockedBackground, false);
    Show(halo, false);
    if (sparks) sparks->SetActive(false);
    transform().SetLocalScale(engine::Vector3(1.0f));
    if (button) button->SetInteractable(true);
    if (debugName) debugName->text = record ? record->name : std::string();

    // With a maxLevel of 12, stage 11 shows as played, 12 as current and 13 as locked.
    if (index < maxLevel) {
        if (playedNumber) {
            playedNumber->text = engine::Format("{0}", index);
            playedNumber->gameObject().SetActive(true);
        }
        Show(playedBackground, true);
        // A place of 0 or beyond 3 shows no cup and the number stands at height 12; with a cup it
        // drops to -18.
        const bool hasCup = cup >= 1 && cup <= 3;
        for (int place = 1; place <= 3; ++place) Show(cups[place - 1], place == cup);
        if (hasCup && button) button->targetGraphic = playedImage.get();
        if (engine::RectTransform* rect = playedNumberRect.get())
            rect->SetAnchoredPosition({rect->anchoredPosition().x, hasCup ? kNumberWithCup : kNumberNoCup});
    } else if (index == maxLevel) {
        for (const auto& c : cups) Show(c, false);
        if (currentNumber) {
            currentNumber->text = engine::Format("{0}", index);
            currentNumber->gameObject().SetActive(true);
        }
        Show(currentBackground, true);
        if (button) button->targetGraphic = currentImage.get();
        // SetTrigger stops the button's running tweens, so the size set after it is not
        // overwritten by a pop still under way.
        SetTrigger("current");
        transform().SetLocalScale(engine::Vector3(kCurrentScale));
        m_IsCurrent = true;
    } else {
        for (const auto& c : cups) Show(c, false);
        SetDisable();
    }
}

// Also used on a stage that is already reached, to show it locked for a moment before
// PlayAvailable. It leaves the scale as it is.
void StageSelectItemButton::SetDisable() {
    if (button) button->SetInteractable(false);
    Show(playedBackground, false);
    Show(currentBackground, false);
    Show(lockedBackground, true);
    Show(playedNumber, false);
    Show(currentNumber, false);
    Show(halo, false);
    engine::Tweens::KillAll(this);
    if (lockedNumber) {
        lockedNumber->text = engine::Format("{0}", stageIndex);
        lockedNumber->gameObject().SetActive(true);
    }
}

// Starts the change from locked to current. The locked background and number stay on until the pop
// ends, while presses are accepted from the start.
void StageSelectItemButton::PlayAvailable() {
    transform().SetLocalScale(engine::Vector3(kCurrentScale));
    Show(currentBackground, true);
    Show(lockedBackground, true);
    SetTrigger("unlock");
    if (button) button->SetInteractable(true);
}

// The two looks behind the triggers: "current" swells the halo for as long as the button is current;
// "unlock" pops the button, bursts the sparks and then turns it into the current stage, number and all.
void StageSelectItemButton::SetTrigger(const char* trigger) {
    engine::Tweens::KillAll(this);
    const std::string t = trigger;
    if (t == "current") {
        if (!halo) return;
        halo->gameObject().SetActive(true);
        halo->transform().SetLocalScale(engine::Vector3(1.0f));
        // Swings without end between 1 and 1.15, 0.6 s each way, until a KillAll on this button.
        engine::Tweens::Scale(halo->transform(), engine::Vector3(1.15f), kHaloPulseSeconds)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::PingPong)
            .SetTarget(this);
    } else if (t == "unlock") {
        // The tween may finish after the button is destroyed; the reference then reads as null and
        // the callback does nothing.
        engine::Ref<StageSelectItemButton> self(this);
        if (sparks) sparks->SetActive(true);
        // A scale tween rather than a value one, so the number's text is drawn from a few rasterised sizes.
        const float popScale = kCurrentScale * 1.15f;
        // Pops from 0.8 * 1.05 * 1.15 = 0.966 up to 1.2075, then settles at 1.05 when done.
        transform().SetLocalScale(engine::Vector3(0.8f * popScale));
        engine::Tweens::Scale(transform(), engine::Vector3(popScale), kUnlockPopSeconds)
            .SetEase(engine::Ease::OutBack)
            .SetTarget(this)
            .OnComplete([self] {
                StageSelectItemButton* b = self.get();
                if (!b) return;
                b->transform().SetLocalScale(engine::Vector3(kCurrentScale));
                Show(b->lockedBackground, false);
                Show(b->lockedNumber, false);
                if (b->sparks) b->sparks->SetActive(false);
                if (b->currentNumber) {
                    b->currentNumber->text = engine::Format("{0}", b->stageIndex);
                    b->currentNumber->gameObject().SetActive(true);
                }
                if (b->button) b->button->targetGraphic = b->currentImage.get();
                b->m_IsCurrent = true;
                b->SetTrigger("current");
            });
    }
}

void StageSelectItemButton::Start() {
    m_Started = true;
    engine::Ref<StageSelectItemButton> self(this);
    // One listener serves for the button's life. It reads OnClickAction at the press, so Load can
    // put in a new action on a refill without adding listeners.
    if (button) button->onClick.AddListener([self] {
        StageSelectItemButton* b = self.get();
        if (b && b->OnClickAction) b->OnClickAction(b);
    });
    // Stage names show in test mode unless the tester hid the test buttons.
    if (debugGroup) debugGroup->SetActive(GameTestLayer::TestButtonsShown());
}

void StageSelectItemButton::OnEnable() {
    if (m_IsCurrent) SetTrigger("current");
}

// ---- Page cell -----------------------------------------------------------------------------------------

void StageSelectGroup::Load(const StageMapPageData& page, bool inShowNewPage,
                            std::function<void(StageSelectItemButton*)> onClick, const UserProfileData& profile,
                            int32_t maxPageIndex) {
    pageData = page;
    m_ShowButton = nullptr;
    // Both ends belong to the page: stages 9 to 16 make 8, and the button at place 2 gets stage
    // 11.
    const int32_t count = page.end - page.start + 1;
    for (size_t k = 0; k < itemButtons.size(); ++k) {
        StageSelectItemButton* b = itemButtons[k].get();
        if (!b) continue;
        // A surplus button keeps the stage number of an earlier page, which is why lookups by
        // number also check that the button is active.
        if (static_cast<int32_t>(k) >= count) {
            b->gameObject().SetActive(false);
            continue;
        }
        b->gameObject().SetActive(true);
        const int32_t index = page.start + static_cast<int32_t>(k);
        const StageItemHistory* history = PlayerPlayedHistory::Instance().GetHistory(std::to_string(index));
        const StageItemConfigData* record = k < page.list.size() ? page.list[k] : nullptr;
        b->SetStageData(record, index, history ? history->winIndex : 0, profile.maxLevel);
        b->OnClickAction = onClick;
        // In a reveal the newly reached stage first appears locked; PlayShow unlocks it through
        // m_ShowButton.
        if (inShowNewPage && index == profile.maxLevel) {
            b->SetDisable();
            m_ShowButton = b;
        }
    }
    // With a maxPageIndex of 3, page 4 is covered, and page 3 only while it is being revealed.
    const bool masked = page.index > maxPageIndex || (inShowNewPage && page.index == maxPageIndex);
    if (mask) {
        mask->gameObject().SetActive(masked);
        // A fade on this cell may have left the alpha at 0; a reused page needs its full cover
        // back.
        mask->color.a = 1.0f;
    }
}

// PlayShowNewPage waits for inShow to fall, which happens when the unlock starts, not when it
// ends.
engine::Routine StageSelectGroup::PlayShow() {
    m_InShow = true;
    if (engine::Image* m = mask.get()) {
        m->gameObject().SetActive(true);
        const float a = m->color.a;
        engine::Ref<engine::Image> maskRef(m);
        engine::Tweens::Value(1.0f, 0.0f, kMaskFadeSeconds, [maskRef, a](float v) {
            if (maskRef) maskRef->color = engine::Color(1.0f, 1.0f, 1.0f, a * v);
        })
            .SetTarget(&gameObject())
            .OnComplete([maskRef] {
                if (maskRef) maskRef->gameObject().SetActive(false);
            });
    }
    // The hold outlasts the 0.6 s fade by 0.1 s, so the unlock begins on an uncovered page.
    co_await engine::WaitForSeconds(kRevealHoldSeconds);
    if (StageSelectItemButton* b = m_ShowButton.get()) b->PlayAvailable();
    m_InShow = false;
}
