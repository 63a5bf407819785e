/*
 * Shows one of two button faces depending on whether a rewarded ad is ready, and turns a click
 * into an ad request with a success or failure callback. Start wires the clicks, takes the first
 * state from the SDK and then follows the ready event of GameAds. A click waits for delayCallTime
 * before the request, and the result comes back through OnRvPlayCallBack.
 */
#include "ads/CommonRvButton.h"

#include "ads/GameAds.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/tween/Tween.h"

void CommonRvButton::Start() {
    // The faces may outlive this component (a screen that removes only the button logic).
    engine::Ref<CommonRvButton> self(this);
    if (_rvAvailable) _rvAvailable->onClick.AddListener([self] {
        if (self) self->OnRvClick();
    });
    if (_rvUnAvilable) _rvUnAvilable->onClick.AddListener([self] {
        if (self) self->PlayUnAvilableSFX();
    });
    OnRvStateChange(engine::PublisherSdk::Get().IsRewardedAdReady());
    // This handler captures a bare this, unlike the click handlers, so OnDestroy has to remove it.
    m_ReadyHandle = GameAds::ReadyEvent().Add([this](bool isReady) { OnRvStateChange(isReady); });
}

void CommonRvButton::OnDestroy() {
    OnRvCallBack = nullptr;
    GameAds::ReadyEvent().Remove(m_ReadyHandle);
    m_ReadyHandle = 0;
}

void CommonRvButton::CloseButton() {
    if (_rvAvailable) _rvAvailable->SetEnabled(false);
    if (_rvUnAvilable) _rvUnAvilable->SetEnabled(false);
}

void CommonRvButton::OnRvStateChange(bool isReady) {
    if (_rvAvailable) _rvAvailable->gameObject().SetActive(isReady);
    if (_rvUnAvilable) _rvUnAvilable->gameObject().SetActive(!isReady);
    // The callback runs on every report, even when the readiness has not changed, so it must
    // tolerate repeats.
    const std::function<void()>& callback = isReady ? RvStateCallBack : NoRvStateCallBack;
    if (callback) callback();
}

void CommonRvButton::OnRvClick() {
    if (OnRvButtonClick) OnRvButtonClick();
    engine::Ref<CommonRvButton> self(this);
    engine::Tweens::DelayedCall(&gameObject(), delayCallTime, [self] {
        if (!self) return;
        // The ad may outlive the button: then a reward has nobody to go to, while the failure path the
        // screen set still runs.
        std::function<void()> failFallback = self->OnRvFailCallBack;
        GameAds::ShowRewardedAds(self->m_Location, [self, failFallback](bool success) {
            if (self) {
                self->OnRvPlayCallBack(success);
            } else if (!success && failFallback) {
                failFallback();
            }
        });
    });
}

void CommonRvButton::PlayUnAvilableSFX() {
    if (RvUnAvilable) RvUnAvilable();
}

void CommonRvButton::OnRvPlayCallBack(bool success) {
    const std::function<void()>& callback = success ? OnRvCallBack : OnRvFailCallBack;
    if (callback) callback();
}
