// The backdrop behind the banner and the strip below the safe area, kept for the whole run, with the last
// banner height for the screens that leave room for it.
#pragma once

#include <cstdint>

#include "data/GameEvent.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/RectTransform.h"

class BackgroundController : public engine::Component {
public:
    static constexpr const char* kBannerHeightKey = "BannerHeight";

    engine::Ref<engine::GameObject> backgroundImage;
    engine::Ref<engine::RectTransform> bottomSpace;
    engine::Ref<engine::RectTransform> backgroundRect;

    // Last banner height known to the game, in screen pixels; shared by the process.
    static int32_t backgroundLastHeight();
    static void SetBackgroundLastHeight(int32_t height);
    static GameEvent<int32_t>& OnAdsHeightChangedAction();
    static BackgroundController* Instance();

    void Setup();
    void ShowBannersBackground(int32_t adHeight);

    void Awake() override;
    void OnDestroy() override;

private:
    int m_BannerHandle = 0;
};
